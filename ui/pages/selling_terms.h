#pragma once
// The lab's terms and conditions, shown in a dialog window: entering the frame (1125) loads
// "HTML/Terms.html" from the design resources; Print prints all its pages. Beside it the card
// verification code's explanation (the overview's "?" beside the CVC box), the lab's
// "HTML/CVCInfo.html" in the same way. Main thread.

#include <QWidget>

namespace woc {

class TECButton;
class TECHtmlViewer;
class TECLabel;
class TECPanel;

inline constexpr char kTermsPage[] = "HTML/Terms.html";
inline constexpr char kCVCInfoPage[] = "HTML/CVCInfo.html";

// The lab's page of the design resources, empty (logged) when it cannot be read.
QString LabHtmlPage(const char* resource);

class TSellingTermsFrame : public QWidget {
    Q_OBJECT

public:
    explicit TSellingTermsFrame(QWidget* parent = nullptr);

    void PrintButtonClick();

    TECPanel* BackgroundPanel = nullptr;
    TECButton* HeaderButton = nullptr;
    TECPanel* ContentBox = nullptr;
    TECLabel* TermsCaption = nullptr;
    TECHtmlViewer* TermsHTML = nullptr;
    TECButton* CloseButton = nullptr;
    TECButton* PrintButton = nullptr;

protected:
    bool event(QEvent* event) override;
};

// Where the card verification code stands on a card, shown in a dialog window.
class TCVCInfoFrame : public QWidget {
    Q_OBJECT

public:
    explicit TCVCInfoFrame(QWidget* parent = nullptr);

    TECPanel* BackgroundPanel = nullptr;
    TECButton* HeaderButton = nullptr;
    TECHtmlViewer* InfoHTML = nullptr;
    TECButton* CloseButton = nullptr;

protected:
    bool event(QEvent* event) override;
};

} // namespace woc
