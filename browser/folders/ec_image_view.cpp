/*
 * Binds a folder view to a skin styler and puts a stored thumbnail look onto a grid. The style
 * name, its application and wheel movement go to the styler, which also paints the group headers
 * through a callback set on the grouping engine. That callback lives from the constructor to the
 * destructor. A look can also come in directly, through ApplyLook, and then runs through the same
 * plain function that serves grids without a styler.
 */
#include "browser/folders/ec_image_view.h"

#include "browser/folders/group_images_engine.h"
#include "controls/base/ec_control.h"
#include "controls/base/ec_image_view_style.h"

#include <QWheelEvent>

namespace woc {

Qt::PenStyle FocusFramePenFromStyle(int penStyle)
{
    switch (penStyle) {
    case 0:
        return Qt::SolidLine;
    case 1:
        return Qt::DashLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    case 5:
        return Qt::NoPen;
    // Style 2 has no case of its own and lands here together with unknown numbers, so a bad stored
    // value still gives a visible focus frame.
    default:
        return Qt::DotLine;
    }
}

TECImageView::TECImageView(QWidget* parent)
    : TImageViewEx(parent), m_styler(std::make_unique<TECImageViewStyler>(this, this))
{
    SetBorderStyle(0);
    // The skin paints the group headers.
    Engine().OnDrawGroupHeader = [this](QPainter& painter, const QRect& rect, int group) {
        m_styler->PaintGroupHeader(painter, rect, Engine().GetGroupCaption(group), Engine().GroupCriterion());
    };
}

TECImageView::~TECImageView()
{
    // The styler, a member, is destroyed before the base class part, and the callback reaches it
    // through this. Clearing the callback first keeps a late header paint from calling into a
    // destroyed styler.
    Engine().OnDrawGroupHeader = nullptr;
}

const QByteArray& TECImageView::Style() const
{
    return m_styler->Style();
}

void TECImageView::SetStyle(const QByteArray& name)
{
    m_styler->SetStyle(name);
}

void TECImageView::ApplyStyle()
{
    m_styler->ApplyStyle();
}

void ApplyThumbnailLook(TImageView& view, const TThumbnailLook& look)
{
    view.SetSelectionFrameColor(look.SelectionFrameColor);
    view.SetSelectionFrameWidth(look.SelectionFrameWidth);
    view.SetFocusFrameColor(look.FocusFrameColor);
    view.SetFocusFrameWidth(look.FocusFrameWidth);
    view.SetFocusFramePenStyle(FocusFramePenFromStyle(look.FocusFramePenStyle));
    view.SetFrameEnabled(look.FrameEnabled);
    view.SetFrameColor(look.FrameColor);
    view.SetFrameWidth(look.FrameWidth);
    view.SetColumnCount(look.ImageColumns);
    view.SetArrangement(uint8_t(look.Arrangement));
    view.SetImageSpacingX(look.SpacingX);
    view.SetImageSpacingY(look.SpacingY);
    view.SetShowCaptions(look.ShowCaptions);
    view.SetShadowEnabled(look.ShadowEnabled);
    view.SetShadowOffsetX(float(look.ShadowOffsetX));
    view.SetShadowOffsetY(float(look.ShadowOffsetY));
    view.SetShadowBlur(float(look.ShadowBlur));
    view.SetShadowColor(look.ShadowColor);
    view.ShowHint = look.ShowHint;
    for (TGraphScrollBar* bar : {&view.HorzScrollBar(), &view.VertScrollBar()}) {
        bar->Smooth = look.SmoothScrolling;
        bar->Tracking = look.SmoothScrolling;
    }
    // The optional values touch the grid only when the look holds them; otherwise the grid keeps
    // what it had. One number sets both image size and cell height.
    if (look.ImageSize) {
        view.SetImageSize(*look.ImageSize);
        view.SetCellHeight(*look.ImageSize);
    }
    if (look.BgColor)
        view.SetColor(*look.BgColor);
    if (look.SelectionRectFillColor)
        view.SelectionRectFillColor = *look.SelectionRectFillColor;
    if (look.SelectionRectBorderColor)
        view.SelectionRectBorderColor = *look.SelectionRectBorderColor;
    view.update();
}

void TECImageView::ApplyLook(const TThumbnailLook& look)
{
    ApplyThumbnailLook(*this, look);
}

bool TECImageView::event(QEvent* event)
{
    return StyledControlEvent(
        event, "TECImageView", [this] { ApplyStyle(); }, [&] { return TImageViewEx::event(event); });
}

void TECImageView::wheelEvent(QWheelEvent* event)
{
    try {
        // Qt reports the turn in eighths of a degree, 120 for one notch of a common wheel; the
        // styler turns that into pixels.
        m_styler->WheelEvent(event->angleDelta().y());
        event->accept();
    } catch (...) {
        ReportHandlerException("TECImageView.wheelEvent");
    }
}

} // namespace woc
