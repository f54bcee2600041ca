#pragma once
// The introduction window: the tour page "{Data}\Tour\Tour.html" and the choice whether it
// shows at start (registry value ShowTour). Only the Close button writes the choice; closing
// the window another way keeps the stored one. Main thread.

#include "controls/base/ec_html.h"
#include "controls/base/unicode_form.h"
#include "ui/shell/page_services.h"

namespace woc {

class TECButton;
class TECCheckBox;
class TECLabel;
class TECPanel;

inline constexpr char kTourPage[] = "{Data}\\Tour\\Tour.html";

class TAppTourForm : public TUnicodeForm {
    Q_OBJECT

public:
    explicit TAppTourForm(TPageServices services, QWidget* parent = nullptr);

    void CloseButtonClick();

    TECPanel* BackgroundPanel = nullptr;
    TECButton* HeaderButton = nullptr;
    TECHtmlViewer* Browser = nullptr;
    TECCheckBox* ShowIntroOnStartCheck = nullptr;
    TECLabel* ShowIntroOnStartLabel = nullptr;
    TECButton* CloseButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPageServices m_services;
};

} // namespace woc
