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

void TECImageView::ApplyLook(const TThumbnailLook& look)
{
    SetSelectionFrameColor(look.SelectionFrameColor);
    SetSelectionFrameWidth(look.SelectionFrameWidth);
    SetFocusFrameColor(look.FocusFrameColor);
    SetFocusFrameWidth(look.FocusFrameWidth);
    SetFocusFramePenStyle(FocusFramePenFromStyle(look.FocusFramePenStyle));
    SetFrameEnabled(look.FrameEnabled);
    SetFrameColor(look.FrameColor);
    SetFrameWidth(look.FrameWidth);
    SetColumnCount(look.ImageColumns);
    SetArrangement(uint8_t(look.Arrangement));
    SetImageSpacingX(look.SpacingX);
    SetImageSpacingY(look.SpacingY);
    SetShowCaptions(look.ShowCaptions);
    SetShadowEnabled(look.ShadowEnabled);
    SetShadowOffsetX(float(look.ShadowOffsetX));
    SetShadowOffsetY(float(look.ShadowOffsetY));
    SetShadowBlur(float(look.ShadowBlur));
    SetShadowColor(look.ShadowColor);
    ShowHint = look.ShowHint;
    for (TGraphScrollBar* bar : {&HorzScrollBar(), &VertScrollBar()}) {
        bar->Smooth = look.SmoothScrolling;
        bar->Tracking = look.SmoothScrolling;
    }
    if (look.ImageSize) {
        SetImageSize(*look.ImageSize);
        SetCellHeight(*look.ImageSize);
    }
    if (look.BgColor)
        SetColor(*look.BgColor);
    if (look.SelectionRectFillColor)
        SelectionRectFillColor = *look.SelectionRectFillColor;
    if (look.SelectionRectBorderColor)
        SelectionRectBorderColor = *look.SelectionRectBorderColor;
    update();
}

bool TECImageView::event(QEvent* event)
{
    return StyledControlEvent(
        event, "TECImageView", [this] { ApplyStyle(); }, [&] { return TImageViewEx::event(event); });
}

void TECImageView::wheelEvent(QWheelEvent* event)
{
    try {
        m_styler->WheelEvent(event->angleDelta().y());
        event->accept();
    } catch (...) {
        ReportHandlerException("TECImageView.wheelEvent");
    }
}

} // namespace woc
