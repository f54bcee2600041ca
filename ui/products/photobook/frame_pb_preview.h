#pragma once
// The flat preview of the edited product inside the photo book page: one page at a time drawn
// by the product preview, previous and next (disabled at the ends, although the preview itself
// wraps), zoom, the page's warnings, and "Back", which marks the frame as closing and posts
// message 1166 to the photo book page. Main thread.

#include "editor/preview/pb_preview.h"

#include <QWidget>

#include <memory>

class QComboBox;

namespace woc {

class TECButton;
class TECComboBox;
class TECImage;
class TECLabel;
class TECPanel;

// The zoom controller the frame makes by default: the zoom combo driving the zoom panel.
TPreviewZoomFactory PreviewZoomMachineFactory();

class TFramePBPreview : public QWidget {
    Q_OBJECT

public:
    // Settings and renderers as TPBPreviewBase takes them (the application's settings and the
    // render engines when none are given).
    explicit TFramePBPreview(QWidget* parent = nullptr, TPreviewSettingReader settings = {},
                             TPreviewRenderers renderers = {});
    ~TFramePBPreview() override;

    TPBPreviewBase& Preview() const { return *m_preview; }

    void SetHeaderText(const QString& text);
    // After each preparation of the preview: buttons, zoom controller and help context.
    void LayOut();
    // The preview's page-changed event.
    void UpdatePageControls();

    void NextButtonClick();
    void PreviousButtonClick();
    void BackButtonClick();
    void FrameResize();

    // Where Back's message goes (the photo book page).
    QObject* MessageTarget = nullptr;
    // Read and cleared by the photo book page.
    bool Closing = false;
    // Makes the zoom controller in LayOut (PreviewZoomMachineFactory unless replaced); without one
    // the page keeps filling the panel.
    TPreviewZoomFactory ZoomFactory = PreviewZoomMachineFactory();

    TECPanel* BackgroundPanel = nullptr;
    TECLabel* ECLabel1 = nullptr;
    TECLabel* Label1 = nullptr;
    QWidget* ScrollBox = nullptr;
    QWidget* ZoomPanel = nullptr;
    QWidget* PaintBox = nullptr;
    QWidget* SpacerPanel = nullptr;
    TECButton* PreviousButton = nullptr;
    TECButton* NextButton = nullptr;
    TECButton* BackButton = nullptr;
    TECComboBox* ZoomCB = nullptr;
    TECImage* WarningImage = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PaintBoxPaint();

    std::unique_ptr<TPBPreviewBase> m_preview;
};

} // namespace woc
