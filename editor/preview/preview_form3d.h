#pragma once
// The borderless full-screen window of the 3D preview: shows the current page of its preview
// and closes (result 1) on a click, on its "Close" button or on releasing the space bar or
// Escape. Enter does nothing.

#include "editor/preview/pb_preview.h"

#include <QDialog>

#include <memory>

namespace woc {

class TECButton;

class TPreviewForm3D : public QDialog {
    Q_OBJECT

public:
    // The preview is made here with the form as host; settings as TPBPreviewBase takes them.
    explicit TPreviewForm3D(QWidget* parent = nullptr, TPreviewSettingReader settings = {});
    ~TPreviewForm3D() override;

    TPBPreviewBase& Preview() const { return *m_preview; }
    QWidget* PaintBox() const { return m_paintBox; }
    TECButton* CloseButton() const { return m_closeButton; }
    // Full screen and modal; returns the modal result.
    int ShowFullScreen();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // At the top right corner, over the picture.
    void PlaceCloseButton();

    QWidget* m_paintBox;
    TECButton* m_closeButton;
    std::unique_ptr<TPBPreviewBase> m_preview;
};

} // namespace woc
