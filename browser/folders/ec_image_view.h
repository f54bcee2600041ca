#pragma once
// The styled picture grid: the folder view whose look comes from an "imageview" style of the skin
// (TECImageViewStyler): the style's values through the grid's setters, one wheel notch as 20
// pixels, the group headers painted from the style's header picture. Without a style name it
// takes the common thumbnail look like any other grid (SetupThumbnailImageView).

#include "app/core/app_utils.h"
#include "browser/folders/folder_image_view.h"

#include <QByteArray>

#include <memory>

namespace woc {

class TECImageViewStyler;

// The grid's focus-frame pen from a stored pen style: 0 solid, 1 dash, 2 dot, 3 dash-dot,
// 4 dash-dot-dot, 5 none; anything else dot.
Qt::PenStyle FocusFramePenFromStyle(int penStyle);

// Sets a thumbnail look on any grid through its setters, as a style would.
void ApplyThumbnailLook(TImageView& view, const TThumbnailLook& look);

// A plain grid as SetupThumbnailImageView sees it: it has no style, so it always takes the common
// look.
class TPlainThumbnailView : public IThumbnailLookView {
public:
    explicit TPlainThumbnailView(TImageView& view) : m_view(view) {}
    bool IsStyled() const override { return false; }
    void ApplyLook(const TThumbnailLook& look) override { ApplyThumbnailLook(m_view, look); }
    void SetAutomaticDrag() override { m_view.DragMode = TImageView::dmAutomatic; }
    void ScrollVerticallyBy(int pixels) override { m_view.ScrollVertBy(-pixels); }

private:
    TImageView& m_view;
};

class TECImageView : public TImageViewEx, public IThumbnailLookView {
    Q_OBJECT

public:
    explicit TECImageView(QWidget* parent = nullptr);
    ~TECImageView() override;

    const QByteArray& Style() const;
    // A changed name applies the style.
    void SetStyle(const QByteArray& name);
    void ApplyStyle();
    TECImageViewStyler& Styler() { return *m_styler; }

    // IThumbnailLookView
    bool IsStyled() const override { return !Style().isEmpty(); }
    void ApplyLook(const TThumbnailLook& look) override;
    void SetAutomaticDrag() override { DragMode = dmAutomatic; }
    void ScrollVerticallyBy(int pixels) override { ScrollVertBy(-pixels); }

protected:
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    std::unique_ptr<TECImageViewStyler> m_styler;
};

} // namespace woc
