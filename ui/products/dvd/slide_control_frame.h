#pragma once
// The control bar of the full-screen slide show: previous and next picture, automatic play with
// a time per picture in whole seconds (0 to 999), and close. The slide show makes it through the
// class slot of browser/organizer/slide_control_bar.h and hands it the show it drives.
// Main thread.

#include "browser/organizer/slide_control_bar.h"

#include <QWidget>

namespace woc {

class TECButton;
class TECEdit;
class TECLabel;
class TECPanel;

class TSlideControlFrame : public QWidget, public ISlideControlBar {
    Q_OBJECT

public:
    static constexpr int kMaxDigits = 3;

    explicit TSlideControlFrame(QWidget* parent = nullptr);

    QWidget* BarWidget() override { return this; }
    void SetSlideShow(ISlideShowControl* show) override { m_show = show; }

    void PreviousButtonClick();
    void NextButtonClick();
    void StartAutoModeButtonClick();
    void PlusButtonClick();
    void MinusButtonClick();
    // The key typed into the edit; 0 refuses it.
    void AutoPlayTimeKeyPress(char16_t& key);
    void AutoPlayTimeChange();
    void AutoPlayTimeExit();
    void CloseButtonClick();
    void BackgroundPanelResize();

    TECPanel* BackgroundPanel = nullptr;
    TECPanel* CenterPanel = nullptr;
    TECButton* CloseButton = nullptr;
    TECLabel* AutoPlayLabel = nullptr;
    TECEdit* AutoPlayTime = nullptr;
    TECButton* PlusButton = nullptr;
    TECButton* MinusButton = nullptr;
    TECLabel* SecondsLabel = nullptr;
    TECButton* StartAutoModeButton = nullptr;
    TECButton* PreviousButton = nullptr;
    TECButton* NextButton = nullptr;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int Seconds() const;
    void ArrangeControls();

    ISlideShowControl* m_show = nullptr;
};

// Fills the slide show's bar class slot with this bar.
void InstallSlideControlBar();

} // namespace woc
