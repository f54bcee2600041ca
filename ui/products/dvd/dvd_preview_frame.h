#pragma once
// The frame the photo book page shows over the editor for a DVD show's preview: a television
// set whose screen is the black preview panel the slide-show renderer's pictures are painted in,
// a title and "Back". Made once by the page and kept. Main thread.

#include <QImage>
#include <QWidget>

#include <functional>

namespace woc {

class TECButton;
class TECImage;
class TECLabel;
class TECPanel;

class TDVDPreviewFrame : public QWidget {
public:
    // The preview panel's size and its place on the television picture's screen.
    static constexpr int kPanelWidth = 386;
    static constexpr int kPanelHeight = 281;
    static constexpr int kScreenLeft = 47;
    static constexpr int kScreenTop = 40;

    explicit TDVDPreviewFrame(QWidget* parent = nullptr);

    // Once after the page made the frame: the spacer panel centred, and Back in it.
    void LayOut();
    // On every resize and on message 1162 (the stored form layout was applied): the content
    // area's visible children centred as one block, the panel on the screen, then the page
    // places the renderer's picture again.
    void Reposition();
    void BackButtonClick();
    // The renderer's latest picture; the panel shows from the first one on.
    void ShowPicture(const QImage& picture);
    // Back to the black, hidden panel of a new preview.
    void ClearPicture();
    const QImage& Picture() const { return m_picture; }

    // The photo book page's: placing the renderer's picture, closing the preview.
    std::function<void()> PlaceRendererWindow;
    std::function<void()> HidePreview;

    TECPanel* BackgroundPanel = nullptr;
    QWidget* SpacerPanel = nullptr;
    TECButton* BackButton = nullptr;
    QWidget* ContentArea = nullptr;
    TECPanel* ContentPanel = nullptr;
    TECLabel* TitleLabel = nullptr;
    TECImage* DVDPreviewImage = nullptr;
    QWidget* PreviewPanel = nullptr;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QImage m_picture;
};

} // namespace woc
