#pragma once
// The lab's terms and conditions, shown in a dialog window: entering the frame (1125) loads
// "HTML/Terms.html" from the design resources; Print prints all its pages. Main thread.

#include <QWidget>

namespace woc {

class TECButton;
class TECHtmlViewer;
class TECLabel;
class TECPanel;

inline constexpr char kTermsPage[] = "HTML/Terms.html";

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

} // namespace woc
