#include "controls/base/ec_panel.h"

#include "controls/styles/style_registry.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/message_numbers.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

// One axis: the outer edges 0 and size, the borders, and the fixed centre between them.
template <size_t N>
void AxisEdges(std::array<int, N>& out, int size, int near, int far, int center)
{
    out[0] = 0;
    out[N - 1] = size;
    const int first = near < size ? near : size;
    const int last = size < near + far ? first : size - far;
    out[1] = first;
    out[N - 2] = last;
    if constexpr (N == 6) {
        if (center <= 0) {
            out[2] = out[3] = last;
        } else if (center < last - first) {
            out[2] = first + int(std::nearbyint((last - first - center) / 2.0));
            out[3] = out[2] + center;
        } else {
            out[2] = first;
            out[3] = last;
        }
    }
}

} // namespace

TSliceEdges ComputeSliceEdges(QSize picture, QSize panel, int left, int top, int right, int bottom, int centerWidth)
{
    int center = centerWidth;
    if (centerWidth > 0 && panel.width() < left + right + centerWidth)
        center = std::max(panel.width() - left - right, 0);
    TSliceEdges edges;
    AxisEdges(edges.S, picture.width(), left, right, center);
    AxisEdges(edges.D, panel.width(), left, right, center);
    AxisEdges(edges.R, picture.height(), top, bottom, 0);
    AxisEdges(edges.E, panel.height(), top, bottom, 0);
    return edges;
}

std::vector<std::pair<int, int>> FillTiles(TFillMode mode, int d0, int d1, int sourceSize)
{
    std::vector<std::pair<int, int>> tiles;
    if (sourceSize <= 0 || d1 <= d0)
        return tiles;
    switch (mode) {
    case fmTileLeftTop:
        for (int t = d0; t < d1; t += sourceSize)
            tiles.emplace_back(t, t + sourceSize);
        break;
    case fmTileRightBottom:
        for (int t = d1; t > d0; t -= sourceSize)
            tiles.emplace_back(t - sourceSize, t);
        break;
    default:
        tiles.emplace_back(d0, d1);
        break;
    }
    return tiles;
}

TFillMode MirroredFillMode(TFillMode mode)
{
    if (mode == fmTileLeftTop)
        return fmTileRightBottom;
    if (mode == fmTileRightBottom)
        return fmTileLeftTop;
    return mode;
}

// ---- TECPanel --------------------------------------------------------------------------------

TECPanel::TECPanel(QWidget* parent) : TECControl(parent), m_style(&DefaultStyleData<TPanelStyle>())
{
    resize(50, 50);
    ApplyStyle();
}

TECPanel::~TECPanel()
{
    m_animator.reset();
    ReleaseSkinPictures();
}

void TECPanel::SetStyle(const QByteArray& name)
{
    ChangeStyleName(m_styleName, name, [this] { ApplyStyle(); });
}

void TECPanel::SetFillCenter(bool value)
{
    if (value == m_fillCenter)
        return;
    m_fillCenter = value;
    ApplyStyle();
}

void TECPanel::ApplyStyle()
{
    m_style = GetStyleDataOrDefault<TPanelStyle>("panel", m_styleName);
    ReleaseSkinPictures();
    LoadSkinPictures();
    SetBackPainting(m_style->BackPainting);
    SetBufferMethod(m_style->BufferMethod);
    if (m_style->ParentColor || m_style->Color == kParentColorValue)
        SetParentColor(true);
    else
        SetColor(m_style->Color);
    setFocusPolicy(m_style->TabStop ? Qt::TabFocus : Qt::NoFocus);
    setAttribute(Qt::WA_AlwaysShowToolTips, m_style->ShowHint);
    SetHasAlphaPicture(PictureHasAlpha(m_normal));
    RefreshAll();
    Realign(this);
    update();
    if (!m_current)
        m_current = isEnabled() || !m_disabled ? m_normal : m_disabled;
}

void TECPanel::LoadSkinPictures()
{
    if (!m_style->BackImageId.isEmpty())
        m_normal = TakeSkinPicture(m_style->BackImageId);
    if (!m_style->DisBackImageId.isEmpty())
        m_disabled = TakeSkinPicture(m_style->DisBackImageId);
}

void TECPanel::ReleaseSkinPictures()
{
    ReleaseSkinPicture(m_normal);
    ReleaseSkinPicture(m_disabled);
    m_current = nullptr;
}

void TECPanel::AdjustClientRect(QRect& rect) const
{
    rect.adjust(m_style->ClientBorderLeft, m_style->ClientBorderTop, -m_style->ClientBorderRight,
                -m_style->ClientBorderBottom);
}

bool TECPanel::event(QEvent* event)
{
    try {
        if (event->type() == QEvent::Type(kDesignChangedMessage)) {
            ApplyStyle();
            return true;
        }
        if (event->type() == QEvent::EnabledChange) {
            m_current = isEnabled() || !m_disabled ? m_normal : m_disabled;
            RefreshAll();
        }
    } catch (...) {
        ReportHandlerException(metaObject()->className());
        return true;
    }
    return TECControl::event(event);
}

void TECPanel::FillPiece(QPainter& painter, const QImage& bitmap, const QRect& source, const QRect& target,
                         TFillMode modeX, TFillMode modeY)
{
    if (source.width() <= 0 || source.height() <= 0)
        return;
    painter.save();
    painter.setClipRect(target, Qt::IntersectClip);
    for (const auto& [y0, y1] : FillTiles(modeY, target.top(), target.top() + target.height(), source.height()))
        for (const auto& [x0, x1] : FillTiles(modeX, target.left(), target.left() + target.width(), source.width()))
            painter.drawImage(QRect(x0, y0, x1 - x0, y1 - y0), bitmap, source);
    painter.restore();
}

void TECPanel::PaintBackground(QPainter& painter)
{
    TECControl::PaintBackground(painter);
    if (m_current && !m_current->Picture.IsEmpty()) {
        const TPanelStyle& style = *m_style;
        const QImage& bitmap = m_current->GetBitmap(style.TransparentColor, false);
        m_edges = ComputeSliceEdges(bitmap.size(), size(), style.BorderLeft, style.BorderTop, style.BorderRight,
                                    style.BorderBottom, style.CenterWidth);
        const TSliceEdges& e = m_edges;
        const TPNGObjectEx* png = m_current->Picture.PNG();
        const bool blended = HasAlphaPicture() && png && png->TransparencyMode() == TPNGTransparency::Partial;
        const QColor color = SkinColor(style.Color);
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 5; ++i) {
                const QRect target(e.D[i], e.E[j], e.D[i + 1] - e.D[i], e.E[j + 1] - e.E[j]);
                if (target.width() <= 0 || target.height() <= 0)
                    continue;
                const QRect source(e.S[i], e.R[j], e.S[i + 1] - e.S[i], e.R[j + 1] - e.R[j]);
                const bool fixedPiece = (i == 0 || i == 2 || i == 4) && (j == 0 || j == 2);
                if (fixedPiece) {
                    if (blended)
                        png->DrawBlended(painter, target, source.top(), source.left());
                    else
                        painter.drawImage(target.topLeft(), bitmap, QRect(source.topLeft(), target.size()));
                } else if (j == 1 && i >= 1 && i <= 3) {
                    if (!m_fillCenter)
                        continue;
                    if (style.FillStyle)
                        FillPiece(painter, bitmap, source, target, i == 3 ? MirroredFillMode(style.FillModeX) : style.FillModeX,
                                  style.FillModeY);
                    else if (color.isValid())
                        painter.fillRect(target, color);
                } else {
                    FillPiece(painter, bitmap, source, target, i == 3 ? MirroredFillMode(style.FillModeX) : style.FillModeX,
                              style.FillModeY);
                }
            }
        }
    }
    if (OnPaintBackGnd)
        OnPaintBackGnd(this, painter);
}

// ---- Pages -----------------------------------------------------------------------------------

TECPage* TECPanel::ActivePage() const
{
    return m_activePage;
}

namespace {

int SlideDistance(const QWidget* page, const TControlMove& move)
{
    if (move.MovePixel != 0)
        return move.MovePixel;
    return move.MoveDirection == mdTopDown || move.MoveDirection == mdDownTop ? page->height() : page->width();
}

} // namespace

void TECPanel::StartSlide(QWidget* page, const TControlMove& move, int tag)
{
    auto animator = std::make_unique<TControlMoveAnimator>(page);
    if (CompanionPage)
        animator->AddControl(CompanionPage);
    if (move.MovePixelPerMilliSecond > 0)
        animator->Factor = move.MovePixelPerMilliSecond;
    animator->OnFinished = [this](TControlMoveAnimator* finished, int finishedTag) {
        SlideFinished(finished, finishedTag);
    };
    TControlMoveAnimator* started = animator.get();
    // A slide still running is replaced; its page keeps where it got to.
    m_animator = std::move(animator);
    started->Start(tag, int(move.MoveDirection), SlideDistance(page, move));
}

void TECPanel::SetActivePage(TECPage* page)
{
    if (page == m_activePage || (page && page->parentWidget() != this))
        return;
    TECPage* old = m_activePage;
    if (old && !m_loading && m_animatePages && old->ControlMoveOnDisabling.IsActive()) {
        SetAlign(old, alNone);
        m_pendingPage = page;
        StartSlide(old, old->ControlMoveOnDisabling, 1);
        return;
    }
    SwitchToPage(page);
}

void TECPanel::SwitchToPage(TECPage* page)
{
    TECPage* show = page;
    const QList<TECPage*> pages = findChildren<TECPage*>(Qt::FindDirectChildrenOnly);
    if (!show && !pages.isEmpty())
        show = pages.last();
    for (TECPage* other : pages)
        if (other != m_activePage && other != show)
            other->hide();
    if (show && show->ControlMoveOnEnabling.IsActive() && !m_loading && m_animatePages) {
        const TControlMove& move = show->ControlMoveOnEnabling;
        if (m_activePage && m_activePage != show)
            m_activePage->hide();
        m_activePage = show;
        SetAlign(show, alNone);
        show->raise();
        const int distance = SlideDistance(show, move);
        QRect bounds = show->geometry();
        switch (move.MoveDirection) {
        case mdTopDown: bounds.moveTop(-distance); break;
        case mdDownTop: bounds.moveTop(distance); break;
        case mdLeftRight: bounds.moveLeft(-distance); break;
        default: bounds.moveLeft(distance); break;
        }
        SetBounds(show, bounds);
        show->show();
        StartSlide(show, move, 2);
        return;
    }
    if (m_activePage && m_activePage != show)
        m_activePage->hide();
    m_activePage = show;
    if (show) {
        show->show();
        SetAlign(show, alClient);
        show->setEnabled(true);
        show->raise();
    }
}

void TECPanel::SlideFinished(TControlMoveAnimator* animator, int tag)
{
    // The finished animator goes when this callback ends (the animator allows that); a slide
    // started in here has replaced it and runs on.
    std::unique_ptr<TControlMoveAnimator> finished;
    if (m_animator.get() == animator)
        finished = std::move(m_animator);
    try {
        if (tag == 1) {
            SwitchToPage(m_pendingPage);
        } else if (m_activePage) {
            SetAlign(m_activePage, alClient);
            m_activePage->setEnabled(true);
        }
    } catch (...) {
        ReportHandlerException("TECPanel.SlideFinished");
    }
}

TECPage::TECPage(QWidget* parent) : TECPanel(parent)
{
    hide();
}

void TECPage::showEvent(QShowEvent* event)
{
    TECPanel::showEvent(event);
    if (auto* panel = qobject_cast<TECPanel*>(parentWidget()))
        panel->SetActivePage(this);
}

} // namespace woc
