/*
 * Runs a skinned push button, turning mouse, keyboard, focus and sibling messages into clicks,
 * toggles, menus or repeated ticks. Input goes through SetMouseState and SetKeyState, which let
 * PressAction decide what a press or release does and then have UpdateState fold mouse, key, focus
 * and down into one visual state. That state picks picture and font; BuildLook measures them with
 * BuildButtonLook and may resize or move the button. A click from a press is posted back as a
 * message, which event() hands to Click. Pictures are cached by visual state, so a new style or
 * picture id must pass through ApplyStyle, which empties the cache.
 */
#include "controls/base/ec_button.h"

#include <QResizeEvent>

#include "controls/geometry/control_geometry.h"
#include "controls/styles/style_registry.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace woc {

// ---- Rules -------------------------------------------------------------------------------------

int ButtonVisualState(bool enabled, int mouseState, int keyState, bool focused, bool down)
{
    // Disabled wins over everything, the down state included, so a disabled button looks the same
    // up or down.
    if (!enabled)
        return 8;
    int state = 0;
    // A press outranks hovering, and hovering outranks the focus. Mouse state 3, a press whose
    // pointer has slid off, looks like hovering.
    if (mouseState == 2 || keyState == 1)
        state = 3;
    else if (mouseState == 1 || mouseState == 3)
        state = 2;
    else if (focused)
        state = 1;
    // The down states mirror the up ones four places higher: a hovered button that is down gives 2
    // + 4 = 6, a pressed one 3 + 4 = 7.
    return down ? state + 4 : state;
}

// Mouse states: 0 away, 1 over, 2 pressed, 3 pressed but slid off. Entering needs an opacity above
// 200 and leaving one below 50, so a soft picture edge does not make the button flicker: at
// opacity 120 a hovered button stays hovered and an unhovered one stays at 0.
int ButtonMouseStateAfterMove(int mouseState, int opacity, bool leftHeld, bool exclusive)
{
    switch (mouseState) {
    case 0:
        return opacity > 200 ? (leftHeld ? 2 : 1) : 0;
    case 1:
        return opacity < 50 ? 0 : 1;
    case 2:
        // An exclusive button has toggled on the press itself, so the next move over it drops the
        // pressed state. State 1 does not look at the held button, so the same press cannot toggle
        // it a second time.
        if (exclusive && opacity > 200)
            return 1;
        return opacity < 50 ? 3 : 2;
    // Sliding back on after a slide-off resumes the press. SetMouseState runs no action for 3 to
    // 2, so nothing is pressed twice.
    case 3:
        return opacity > 200 ? 2 : 3;
    default:
        return mouseState;
    }
}

// Maps a button coordinate to the picture pixel drawn there when the two borders keep their size
// and the middle is stretched. With borders of 10, a control of 100 and a picture of 40, position
// 5 stays 5, position 50 becomes 10 + 40 * 0.25 = 20, and position 95 becomes 40 + 95 - 100 = 35.
int MapSlicedCoordinate(int value, int border1, int border2, int controlSize, int pictureSize)
{
    if (value < border1)
        return value;
    if (value < controlSize - border2) {
        // The divisor is above zero here: the value is at least border1 and below controlSize -
        // border2, so some middle part exists.
        const double scale = double(pictureSize - border1 - border2) / double(controlSize - border1 - border2);
        return border1 + int(std::nearbyint((value - border1) * scale));
    }
    return pictureSize + value - controlSize;
}

// Works from the measured sizes alone, without touching a widget, so PlaceContent can run it again
// with another size. It first finds the smallest size that holds the content, then places caption
// and icon inside the borders.
TButtonLook BuildButtonLook(const TButtonLookInput& in)
{
    TButtonLook out;
    int sp = in.Spacing;
    out.BgBorders = in.BgBorders;
    const int w = in.Size.width();
    const int h = in.Size.height();
    const int bl = in.BorderLeft, bt = in.BorderTop, br = in.BorderRight, bb = in.BorderBottom;
    const int cw = w - bl - br;
    const int ch = h - bt - bb;
    const TIndivImageUsage u = in.Usage;
    int tw = 0, th = 0, iw = 0, ih = 0, pw = 0, ph = 0;
    const bool asCaption = in.UseCaption == ucAsCaption && in.HasCaption;
    if (asCaption) {
        tw = in.Caption.width();
        th = in.Caption.height();
    } else if (!(in.UseCaption == ucAsHint && in.HasCaption)) {
        // The gap goes when there is no text to separate from the icon. A caption not yet set
        // keeps its gap, and so does a non-empty one used as a hint, although neither takes up
        // width.
        if (in.UseCaption == ucIgnore || (in.CaptionSetBefore && !in.HasCaption))
            sp = 0;
    }
    if (in.HasStyle) {
        if (u != iiuBackground) {
            iw = in.Icon.width();
            ih = in.Icon.height();
        }
        pw = in.Picture.width();
        ph = in.Picture.height();
    }
    int nw, nh;
    if (u == iiuIconLeft || u == iiuIconRight) {
        // Side by side, widths add up and the taller part sets the height. A caption of 40, an
        // icon of 16, a gap of 4 and borders of 6 and 6 need a width of 72.
        nw = tw + iw + sp + bl + br;
        nh = std::max(std::max(ih, th) + bt + bb, ph);
    } else if (u == iiuIconTop || u == iiuIconBottom) {
        nw = std::max(tw, iw) + bl + br;
        nh = std::max(th + ih + sp + bt + bb, ph);
    } else {
        nw = std::max(tw + bl + br, iw);
        nh = std::max(ih, th + bt + bb);
    }
    // The background picture's own size is a lower limit too, so the button does not get smaller
    // than its picture.
    const int mh = std::max({in.MinimumHeight, nh, ph});
    const int mw = std::max({in.MinimumWidth, nw, pw});
    // A style that allows maximum constraints leaves the size alone unless the caller forces it,
    // which CaptionChanged does when an already set caption gets a new text.
    const bool mayResize = !in.AllowSetMaxConstraints || in.Force;
    out.SetWidth = in.HasStyle && mw > 0 && w != mw && mayResize;
    out.SetHeight = in.HasStyle && mh > 0 && h != mh && mayResize;
    if (out.SetWidth && out.SetHeight)
        out.Face = QRect(0, 0, std::max({w, pw, mw}), std::max({h, ph, mh}));
    else
        out.Face = QRect(0, 0, std::max(pw, mw), std::max(ph, mh));
    // From here on only placing matters: an ignored icon takes no room, and without an icon beside
    // the text there is no gap to keep.
    if (u == iiuIgnore) {
        iw = ih = 0;
        sp = 0;
    } else if (u == iiuBackground) {
        sp = 0;
    }
    const bool horizontal = u == iiuIgnore || u == iiuBackground || u == iiuIconLeft || u == iiuIconRight;
    if (horizontal) {
        // Content wider than a picture without side borders would stretch the whole picture.
        // Splitting it near the middle keeps both ends intact: a picture 20 wide gets borders of 9
        // and 9, and the 2 columns between them stretch. Borders given by the style are left as
        // they are.
        if (iw + tw > pw && out.BgBorders[0] == 0 && out.BgBorders[2] == 0)
            out.BgBorders[0] = out.BgBorders[2] = pw / 2 - 1;
    } else if (ih + th > ph && out.BgBorders[1] == 0 && out.BgBorders[3] == 0) {
        out.BgBorders[1] = out.BgBorders[3] = ph / 2 - 1;
    }
    int x0 = 0, y0 = 0;
    // Both centres are relative to the area inside the borders; the border offsets are added once,
    // after the switch.
    const int centreY = (ch - std::max(th, ih)) / 2;
    const int centreX = (cw - std::max(tw, iw)) / 2;
    switch (in.FillSpace) {
    case fsLeftTop:
        x0 = horizontal ? 0 : centreX;
        y0 = horizontal ? centreY : 0;
        break;
    case fsRightBottom:
        x0 = horizontal ? cw - tw - iw - sp : centreX;
        y0 = horizontal ? centreY : ch - th - ih - sp;
        break;
    case fsStretch:
        if (horizontal) {
            x0 = u == iiuIgnore || u == iiuBackground ? centreX : 0;
            y0 = centreY;
            // The free room becomes the gap, pushing icon and caption to opposite ends: with 100
            // inside, a caption of 40 and an icon of 16 the gap is 44, so a caption right of the
            // icon starts at 60 and ends at 100. Without free room the style's gap stays.
            if (cw - tw - iw > 0)
                sp = cw - tw - iw;
        } else {
            x0 = centreX;
            y0 = 0;
            if (ch - th - ih > 0)
                sp = ch - th - ih;
        }
        break;
    default:
        // Icon, gap and caption are centred together as one block.
        x0 = horizontal ? (cw - tw - iw - sp) / 2 : centreX;
        y0 = horizontal ? centreY : (ch - th - sp - ih) / 2;
        break;
    }
    x0 += bl;
    y0 += bt;
    int cx = x0, cy = y0, ix = 0, iy = 0;
    // The taller of the two starts at y0 and the other is centred against it, an odd difference
    // rounding down the screen: an icon of 16 beside text of 13 puts the text at y0 + 2.
    auto placeSideBySide = [&] {
        if (ih > th) {
            iy = y0;
            cy = y0 + (ih - th + 1) / 2;
        } else {
            cy = y0;
            iy = y0 + (th - ih + 1) / 2;
        }
    };
    switch (u) {
    case iiuIconLeft:
        cx = x0 + iw + sp;
        ix = x0;
        placeSideBySide();
        break;
    case iiuIconRight:
        cx = x0;
        ix = x0 + tw + sp;
        placeSideBySide();
        break;
    case iiuIconTop:
        // Icon and caption share the centre line of the wider one. Each half is rounded by itself,
        // so odd widths can sit one pixel off the exact centre.
        cx = x0 + std::max(tw, iw) / 2 - tw / 2;
        ix = x0 + std::max(tw, iw) / 2 - iw / 2;
        iy = y0;
        cy = y0 + ih + sp;
        break;
    case iiuIconBottom:
        cx = x0 + std::max(tw, iw) / 2 - tw / 2;
        ix = x0 + std::max(tw, iw) / 2 - iw / 2;
        cy = y0;
        iy = y0 + th + sp;
        break;
    default:
        break;
    }
    out.MinHeight = mh;
    out.MinWidth = mw;
    // Without a visible caption the size is fixed: maximum equals minimum.
    if (!asCaption) {
        out.MaxHeight = mh;
        out.MaxWidth = mw;
    }
    if (asCaption)
        out.CaptionRect = QRect(cx, cy, tw, th);
    if (u >= iiuIconLeft && u <= iiuIconBottom)
        out.IconRect = QRect(ix, iy, iw, ih);
    // A button that sizes itself is fixed in height. Its width stays open to a form layout when it
    // shows a caption and the style ignores the individual picture.
    if (mayResize) {
        out.MaxHeight = out.MinHeight;
        if (u != iiuIgnore || in.UseCaption == ucIgnore)
            out.MaxWidth = out.MinWidth;
    }
    out.Spacing = sp;
    return out;
}

// ---- The button --------------------------------------------------------------------------------

TECButton::TECButton(QWidget* parent) : TBorderedECControl(parent), m_style(&DefaultStyleData<TButtonStyle>())
{
    // The timer backs up the leave event: while the button is in a state other than 0, HoverTick
    // checks where the pointer really is.
    m_hoverTimer = new QTimer(this);
    m_hoverTimer->setInterval(125);
    connect(m_hoverTimer, &QTimer::timeout, this, [this] {
        // Qt does not support exceptions thrown through its signal delivery, so they are caught
        // and reported inside the slot.
        try {
            HoverTick();
        } catch (...) {
            ReportHandlerException("TECButton.HoverTick");
        }
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget*) { FocusChanged(); });
    resize(80, 24);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves would arrive only while a button is held, and hovering is decided
    // from moves.
    setMouseTracking(true);
    UpdateState();
    ApplyStyle();
}

TECButton::~TECButton()
{
    ReleaseSkinPictures();
}

void TECButton::SetStyle(const QByteArray& name)
{
    if (name == m_styleName)
        return;
    m_rightEdge = x() + width();
    m_styleName = name;
    m_current = nullptr;
    BuildLook(false);
    ApplyStyle();
}

void TECButton::SetIndivImageID(const QByteArray& id)
{
    if (id == m_indivImageId)
        return;
    // The cached pictures were named with the old id. ApplyStyle releases them, otherwise
    // LoadStatePicture would find its slots filled and keep showing them.
    m_indivImageId = id;
    BuildLook(false);
    ApplyStyle();
}

void TECButton::SetCaption(const QByteArray& caption)
{
    const bool changed = caption != m_caption;
    m_caption = caption;
    // The first call goes through even with an empty caption equal to the initial one, because it
    // has to set m_captionSetOnce, from which BuildButtonLook learns that the caption is empty on
    // purpose.
    if (changed || !m_captionSetOnce)
        CaptionChanged();
}

// Gives the caption's bytes as hex dumps before and after a trip through wide text. Comparing the
// first dump with the last shows whether the conversion changed them.
QStringList TECButton::TrustedGetCaption() const
{
    const QString wide = Utf8ToWide(m_caption);
    return {QStringLiteral("Text from TrustedGetCaption: ") + QString::fromLatin1(AnsiToHexDump(m_caption)),
            QStringLiteral("Original Text from inherited Caption: ") + QString::fromLatin1(AnsiToHexDump(m_caption)),
            QStringLiteral("Text converted to Wide: ") + QString::fromLatin1(WideToHexDump(wide)),
            QStringLiteral("UTF-8 encoded Wide Text: ") + QString::fromLatin1(AnsiToHexDump(wide.toUtf8()))};
}

void TECButton::CaptionChanged()
{
    // The first caption does not count as a change, so it does not force a size on a style that
    // leaves the size to others.
    const bool captionChanged = m_captionSetOnce && m_previousCaption != m_caption;
    if (captionChanged) {
        // The right edge must be noted before BuildLook resizes. A button at 100 with width 80 has
        // its edge at 180; if the new caption needs 110, BuildLook moves it to 70. The flag is
        // dropped again below so that later builds do not move the button.
        m_keepRightEdge = ButtonStyle().DynResizeDirection == rdLeft;
        m_rightEdge = x() + width();
    }
    BuildLook(captionChanged);
    m_previousCaption = m_caption;
    RefreshAll();
    m_keepRightEdge = false;
    m_captionSetOnce = true;
    // The accelerator: the marked letter of the caption.
    for (QShortcut* old : findChildren<QShortcut*>(Qt::FindDirectChildrenOnly))
        delete old;
    // A caption such as "&Save" gives Alt+S; one without a marked letter gives an empty sequence
    // and no shortcut.
    const QKeySequence mnemonic = QKeySequence::mnemonic(Utf8ToWide(m_caption));
    if (!mnemonic.isEmpty()) {
        auto* shortcut = new QShortcut(mnemonic, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus)
                Click();
        });
    }
    setToolTip(ButtonStyle().UseCaption == ucAsHint ? Utf8ToWide(m_caption) : QString());
}

void TECButton::SetDown(bool value)
{
    // Letting a button up is refused unless its group may have all buttons up. Callers that need
    // to know must look at m_down afterwards, as PressAction does.
    if (value == m_down || (!value && !m_allowAllUp))
        return;
    m_down = value;
    if (m_tabGroup > 0) {
        // The picture is chosen as if the pointer were over the button, then the mouse state is
        // cleared without another update, so that look stays until the next UpdateState. In a
        // press, SetMouseState stores the real state afterwards.
        m_mouseState = 1;
        UpdateState();
        m_mouseState = 0;
    } else {
        UpdateState();
    }
    if (m_down)
        BroadcastTabGroup();
}

void TECButton::BroadcastTabGroup()
{
    QWidget* parent = parentWidget();
    if (m_tabGroup == 0 || !parent)
        return;
    // A group spans the buttons of one parent. Buttons of other groups get the message too and
    // drop it by comparing the group number; the sender's pointer travels along, so it must still
    // exist when the message is handled.
    for (QObject* child : parent->children())
        if (child != this && qobject_cast<TECButton*>(child))
            SendWOCMessage(child, kButtonPressedMessage, m_tabGroup, reinterpret_cast<intptr_t>(this));
}

void TECButton::SetDefault(bool value)
{
    m_default = value;
    FocusChanged();
}

void TECButton::FocusChanged()
{
    QWidget* focused = QApplication::focusWidget();
    // While a button of this window has the focus, it takes over the default mark; otherwise the
    // mark returns to the button set as default.
    if (focused && qobject_cast<TECButton*>(focused) && focused->window() == window())
        m_defaultNow = focused == this;
    else
        m_defaultNow = m_default;
    UpdateState();
}

// A button that grows to the left reports where its left edge would be at the initial width of 80,
// so its layout position does not depend on the caption. At 70 with width 110 this is 70 + 110 -
// 80 = 100, and SetLayoutLeft(100) puts it back at 70.
int TECButton::GetLayoutLeft() const
{
    if (ButtonStyle().DynResizeDirection == rdLeft)
        return x() + width() - 80;
    return x();
}

void TECButton::SetLayoutLeft(int left)
{
    if (ButtonStyle().DynResizeDirection == rdLeft)
        move(left + 80 - width(), y());
    else
        move(left, y());
    m_rightEdge = x() + width();
}

// ---- Style and pictures ------------------------------------------------------------------------

void TECButton::ApplyStyle()
{
    // The style data comes first, since the steps below and the picture loading read it.
    m_style = GetStyleDataOrDefault<TButtonStyle>("button", m_styleName);
    SetBackPainting(m_style->BackPainting);
    SetBufferMethod(m_style->BufferMethod);
    SetColor(m_style->Color);
    SetTransparentColor(m_style->TransparentColor);
    setFocusPolicy(m_style->TabStop ? Qt::StrongFocus : Qt::NoFocus);
    if (m_current)
        SetHasAlphaPicture(PictureHasAlpha(m_current));
    setCursor(m_style->Cursor);
    // Release comes before load: LoadStatePicture fills only empty slots and would otherwise keep
    // the old style's pictures.
    ReleaseSkinPictures();
    LoadSkinPictures();
    SetHasAlphaPicture(PictureHasAlpha(m_current));
    RefreshAll();
    update();
}

void TECButton::LoadSkinPictures()
{
    LoadStatePicture();
}

void TECButton::ReleaseSkinPictures()
{
    for (auto* slots : {&m_statePictures, &m_indivPictures})
        for (TECPictureResource*& picture : *slots)
            ReleaseSkinPicture(picture);
    // m_current merely points at a picture held in one of the slots, so it must not outlive their
    // release.
    m_current = nullptr;
}

void TECButton::LoadStatePicture()
{
    if (m_styleName.isEmpty())
        return;
    const TButtonStyle& style = ButtonStyle();
    const int state = std::clamp(m_visualState, 0, kButtonStateCount - 1);
    const QByteArray stateName = GetButtonStateName(state);
    // A slot keeps its picture until the style is applied again, so a missing picture warns once.
    if (!style.ImageIdMask.isEmpty()) {
        if (!m_statePictures[size_t(state)])
            m_statePictures[size_t(state)] = TakeSkinPicture(FormatUtf8(style.ImageIdMask, {stateName}));
        // The state picture is the default background; a style that uses the individual picture as
        // background replaces it further down.
        m_current = m_statePictures[size_t(state)];
    }
    if (style.IndivImageUsage != iiuIgnore && !m_indivImageId.isEmpty()) {
        if (!m_indivPictures[size_t(state)])
            m_indivPictures[size_t(state)] = TakeSkinPicture(FormatUtf8(style.IndivPath, {m_indivImageId, stateName}));
    } else {
        ReleaseSkinPicture(m_indivPictures[size_t(state)]);
    }
    if (style.IndivImageUsage == iiuBackground)
        m_current = m_indivPictures[size_t(state)];
    // Pictures of different states may differ in size, so the look is measured again after each
    // load.
    BuildLook(false);
}

// Falls back from the state's font to the normal one and then to the widget's own. The colour is
// optional, as measuring needs the font alone.
QFont TECButton::StateFont(QColor* color) const
{
    const TButtonStyle& style = ButtonStyle();
    const int slot = ButtonStateToFontSlot(std::max(m_visualState, 0));
    const TStyleSheetFontStyle* fontStyle = style.Fonts[size_t(slot)].Style;
    if (!fontStyle)
        fontStyle = style.Fonts[TButtonStyle::fsNormal].Style;
    if (!fontStyle) {
        if (color)
            *color = palette().color(QPalette::ButtonText);
        return font();
    }
    if (color) {
        *color = SkinColor(fontStyle->Font.GetColor());
        if (!color->isValid())
            *color = Qt::black;
    }
    return fontStyle->ToQFont();
}

// Measures the current content, stores input and result for PlaceContent, and applies the size.
// With `force` the button is resized even if its style leaves the size to others.
void TECButton::BuildLook(bool force)
{
    // Resizing and moving below can call moveEvent, which calls this method again; the flag ends
    // that loop, and the guard object clears it on every way out, exceptions included.
    if (m_building)
        return;
    m_building = true;
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset{m_building};
    const TButtonStyle& style = ButtonStyle();
    if (m_styleName.isEmpty())
        m_current = nullptr;
    TButtonLookInput in;
    in.HasStyle = !m_styleName.isEmpty();
    in.Size = size();
    in.BorderLeft = style.BorderLeft;
    in.BorderTop = style.BorderTop;
    in.BorderRight = style.BorderRight;
    in.BorderBottom = style.BorderBottom;
    in.Spacing = style.InnerSpacing;
    in.BgBorders = {style.BgBorderLeft, style.BgBorderTop, style.BgBorderRight, style.BgBorderBottom};
    in.Usage = style.IndivImageUsage;
    in.UseCaption = style.UseCaption;
    in.FillSpace = style.FillSpace;
    in.HasCaption = !m_caption.isEmpty();
    in.CaptionSetBefore = m_captionSetOnce;
    if (in.HasCaption && style.UseCaption == ucAsCaption) {
        const QFontMetrics metrics(StateFont(nullptr));
        // The press offset is added to the measured text so that the caption still has room when
        // it shifts in the pressed state.
        int tw = metrics.horizontalAdvance(Utf8ToWide(m_caption)) + std::abs(style.PressOffsetX);
        if (m_caption.startsWith('W'))
            tw += metrics.horizontalAdvance(QLatin1Char(' '));
        // The height comes from a fixed sample with a tall and a deep letter, so buttons in one
        // font get the same height whatever their captions say.
        in.Caption = QSize(tw, metrics.boundingRect(QStringLiteral("Wg")).height() + std::abs(style.PressOffsetY));
    }
    const int state = std::clamp(m_visualState, 0, kButtonStateCount - 1);
    if (const TECPictureResource* icon = m_indivPictures[size_t(state)]; icon && !icon->Picture.IsEmpty())
        in.Icon = QSize(icon->Picture.Width(), icon->Picture.Height());
    if (m_current && !m_current->Picture.IsEmpty())
        in.Picture = QSize(m_current->Picture.Width(), m_current->Picture.Height());
    in.MinimumWidth = style.MinimumWidth;
    in.MinimumHeight = style.MinimumHeight;
    in.AllowSetMaxConstraints = style.AllowSetMaxConstraints;
    in.Force = force;
    m_lookInput = in;
    m_look = BuildButtonLook(in);
    // An unstyled button keeps the size it was given; its look is used only for placing and hit
    // tests.
    if (!in.HasStyle)
        return;
    const int heightBefore = height();
    // The limits go first, because Qt clamps a resize to the limits in force and the old ones
    // could cut the new size.
    SetConstraints(this, TSizeConstraints{m_look.MinWidth, m_look.MinHeight, m_look.MaxWidth, m_look.MaxHeight});
    if (m_look.SetWidth || m_look.SetHeight)
        resize(m_look.SetWidth ? m_look.MinWidth : width(), m_look.SetHeight ? m_look.MinHeight : height());
    // The look was measured at the size the button had: sized to its caption now, the caption
    // and the icon go where that size puts them, not where the old one did.
    if (size() != in.Size)
        PlaceContent();
    // The bottom edge is held as well as the right one: growing from 24 to 30 in height moves the
    // button up by 6.
    if (m_keepRightEdge)
        move(m_rightEdge - width(), y() + heightBefore - height());
    Borders().SetRect(m_look.BgBorders[0], m_look.BgBorders[1], m_look.BgBorders[2], m_look.BgBorders[3]);
}

// Replays the stored measurement at the present size and takes over only the positions and the
// gap. Limits and size are left alone, so it cannot set off another resize.
void TECButton::PlaceContent()
{
    // Nothing measured yet, or measured at this size.
    if (!m_lookInput.Size.isValid() || m_lookInput.Size == size())
        return;
    m_lookInput.Size = size();
    const TButtonLook placed = BuildButtonLook(m_lookInput);
    m_look.CaptionRect = placed.CaptionRect;
    m_look.IconRect = placed.IconRect;
    m_look.Spacing = placed.Spacing;
}

void TECButton::resizeEvent(QResizeEvent* event)
{
    TBorderedECControl::resizeEvent(event);
    // A size given from outside (a form layout, a page's placing) centres the caption anew.
    if (!m_building)
        PlaceContent();
}

// ---- States --------------------------------------------------------------------------------------

void TECButton::UpdateState()
{
    const int state = ButtonVisualState(isEnabled(), m_mouseState, m_keyState, hasFocus(), m_down);
    if (state == m_visualState)
        return;
    // The state is stored before loading, since LoadStatePicture and the font choice read it.
    m_visualState = state;
    LoadStatePicture();
    RefreshAll();
}

void TECButton::SetMouseState(int state)
{
    if (state == m_mouseState || !isEnabled())
        return;
    const int old = m_mouseState;
    // Focus is taken on a real press, before the action runs, so the field left behind gets its
    // focus-out first.
    if (old == 1 && state == 2 && !hasFocus() && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    // Only 1 to 2 is a press and 2 to 1 a release over the button. Sliding off and letting go
    // passes 3 to 0 and does nothing; while Space is held the mouse does not act at all.
    if (m_keyState == 0 && ((old == 1 && state == 2) || (old == 2 && state == 1)))
        PressAction(old == 1);
    // Stored after the action, because SetDown on a button of a tab group leaves 0 in
    // m_mouseState.
    m_mouseState = state;
    UpdateState();
    if (state != 0)
        m_hoverTimer->start();
}

void TECButton::SetKeyState(int state)
{
    if (state == m_keyState || !isEnabled())
        return;
    // The mirror of the rule in SetMouseState: while the mouse holds the button down, Space does
    // not act, so one hold does not give two actions.
    if (m_mouseState != 2)
        PressAction(m_keyState != 1);
    m_keyState = state;
    UpdateState();
}

void TECButton::PressAction(bool pressing)
{
    const bool exclusive = ButtonStyle().Exclusive;
    // A plain button clicks on release, so a press can still be called off by sliding away. The
    // other kinds act on the press, and exclusive goes before the menu, the menu before the tab
    // group.
    if (m_tabGroup == 0 && !exclusive && !m_popupMenu) {
        if (!pressing)
            PostWOCMessage(this, kButtonClickMessage);
        return;
    }
    if (exclusive) {
        if (pressing) {
            SetDown(!m_down);
            PostWOCMessage(this, kButtonClickMessage);
        }
        return;
    }
    if (m_popupMenu) {
        // The position is in the parent's coordinates, hence the parent is needed to map it to the
        // screen. The menu opens below the button, from its right edge in right-to-left layouts.
        if (pressing && parentWidget()) {
            const QPoint at = layoutDirection() == Qt::LeftToRight ? QPoint(x(), y() + height())
                                                                   : QPoint(x() + width(), y() + height());
            // The release of this press goes to the menu: once the menu closes, the button is
            // up again (hovered while the pointer is over it), so the next press opens it anew.
            connect(
                m_popupMenu, &QMenu::aboutToHide, this,
                [this] {
                    m_mouseHeld = false;
                    SetMouseState(rect().contains(mapFromGlobal(QCursor::pos())) ? 1 : 0);
                },
                Qt::SingleShotConnection);
            m_popupMenu->popup(parentWidget()->mapToGlobal(at));
        }
        return;
    }
    // A tab group acts on the press: an up button goes down, a down one up when all may be up.
    if (!pressing)
        return;
    if (!m_down) {
        SetDown(true);
        if (m_down)
            PostWOCMessage(this, kButtonClickMessage);
    } else {
        // In a group that must keep one button down, SetDown refuses, m_down stays set and no
        // click is posted.
        SetDown(false);
        if (!m_down)
            PostWOCMessage(this, kButtonClickMessage);
    }
}

void TECButton::Click()
{
    // A handler may run its own event loop, in which a shortcut or another message could click
    // again; the nested click is dropped.
    if (m_inClick)
        return;
    m_inClick = true;
    // The click may end the button's page (the photo book page's cart button leaves the page,
    // which goes with its controls): only a button still there is reset.
    QPointer<TECButton> self(this);
    struct TReset {
        QPointer<TECButton>& button;
        ~TReset()
        {
            if (button)
                button->m_inClick = false;
        }
    } reset{self};
    if (auto* form = qobject_cast<TUnicodeForm*>(window()))
        form->SetModalResult(m_modalResult);
    // A click from a shortcut or from code has not passed through PressAction, so it puts the
    // group's button down here.
    if (m_tabGroup > 0 && !m_clickFromPress)
        SetDown(true);
    if (self && OnClick)
        OnClick(this);
}

void TECButton::DialogKeyClick()
{
    // While Space is held the click is refused, since releasing Space will bring one of its own.
    if (isEnabled() && focusPolicy() != Qt::NoFocus && m_keyState == 0)
        Click();
}

void TECButton::RepeatTick()
{
    if (!m_repeatTimer)
        return;
    if (!m_repeatStarted) {
        // The first interval only waits; from the second on every tick clicks.
        m_repeatStarted = true;
        m_repeatTimer->setInterval(ButtonStyle().AutoUpDown);
        return;
    }
    // The handler gets the timer as its sender, not the button, and Click with its modal result is
    // bypassed. With AutoUpDown at 100 and a plain button held for 350 ms, the tick at 100 waits,
    // those at 200 and 300 call the handler, and the release adds an ordinary click.
    if (OnClick)
        OnClick(m_repeatTimer);
}

void TECButton::MouseLeft()
{
    if (m_repeatTimer)
        m_repeatTimer->stop();
    // Going straight to 0 is not a release for SetMouseState, so leaving a pressed button does not
    // click.
    SetMouseState(0);
    RefreshAll();
}

void TECButton::HoverTick()
{
    if (QApplication::widgetAt(QCursor::pos()) == this)
        return;
    MouseLeft();
    m_hoverTimer->stop();
}

// Tells how solid the button is at a point, from 0 to 255; the mouse handlers compare the result
// with their thresholds. Points outside the look give 0, and a background without alpha gives 255
// throughout.
int TECButton::HitOpacity(int x, int y)
{
    const TButtonLook& look = m_look;
    // A rectangle that was not filled in has right() and bottom() of -1, so both sums are 0.
    const bool iconEmpty = look.IconRect.right() + 1 == 0 && look.IconRect.bottom() + 1 == 0;
    bool inside = IsPointInsideRect(x, y, look.CaptionRect) || IsPointInsideRect(x, y, look.IconRect);
    if (!inside)
        inside = look.Face.contains(x, y) && (ButtonStyle().IndivImageUsage != iiuIgnore || iconEmpty);
    if (!inside)
        inside = look.CaptionRect.isEmpty() && look.Face.contains(x, y);
    if (!inside)
        return 0;
    if (!PictureHasAlpha(m_current))
        return 255;
    const QImage& image = m_current->Picture.PNG()->Image();
    // The point is mapped the way the background is stretched, so the test reads the pixel that is
    // seen there, corners included.
    const int px = MapSlicedCoordinate(x, Borders().Left(), Borders().Right(), width(), image.width());
    const int py = MapSlicedCoordinate(y, Borders().Top(), Borders().Bottom(), height(), image.height());
    if (!image.valid(px, py))
        return 0;
    const QRgb pixel = image.pixel(px, py);
    // A pixel in the style's transparent colour counts as a hole even if its alpha is full.
    if (TransparentColor() != kNoColor && SkinColorValue(QColor(pixel).toRgb()) == TransparentColor())
        return 0;
    return qAlpha(pixel);
}

// ---- Painting ----------------------------------------------------------------------------------

void TECButton::PaintBackground(QPainter& painter)
{
    PlaceContent(); // a size set while hidden is told only on showing
    TECControl::PaintBackground(painter);
    const TButtonStyle& style = ButtonStyle();
    QColor textColor;
    const QFont font = StateFont(&textColor);
    if (m_styleName.isEmpty()) {
        m_current = nullptr;
    } else {
        Borders().SetRect(m_look.BgBorders[0], m_look.BgBorders[1], m_look.BgBorders[2], m_look.BgBorders[3]);
        DrawSkinPicture(painter, QRect(0, 0, width(), height()), m_current);
    }
    // States 4 to 7 belong to a button that is down, so its content stays shifted like that of a
    // pressed one; 8, disabled, is not shifted.
    const bool pressed = m_visualState >= 3 && m_visualState <= 7;
    const QPoint offset = pressed ? QPoint(style.PressOffsetX, style.PressOffsetY) : QPoint();
    const int state = std::clamp(m_visualState, 0, kButtonStateCount - 1);
    if (!m_styleName.isEmpty() && style.IndivImageUsage >= iiuIconLeft && style.IndivImageUsage <= iiuIconBottom)
        if (const TECPictureResource* icon = m_indivPictures[size_t(state)])
            icon->Picture.Draw(painter, m_look.IconRect.x() + offset.x(), m_look.IconRect.y() + offset.y());
    if (style.UseCaption == ucAsCaption && !m_look.CaptionRect.isEmpty()) {
        painter.save();
        painter.setFont(font);
        painter.setPen(textColor);
        painter.setLayoutDirection(layoutDirection());
        painter.drawText(m_look.CaptionRect.translated(offset), Qt::AlignCenter, Utf8ToWide(m_caption));
        painter.restore();
    }
    if (style.MessageAfterPaint && parentWidget())
        PostWOCMessage(window(), kButtonPaintedMessage);
}

// ---- Events ------------------------------------------------------------------------------------

bool TECButton::event(QEvent* event)
{
    try {
        if (TWOCMessage* message = AsWOCMessage(event)) {
            switch (message->Msg()) {
            case kButtonClickMessage:
                // The press has already set the down state; a click from there must not undo a
                // tab-group button that was let go up.
                m_clickFromPress = true;
                {
                    // The handler may delete the button, and m_clickFromPress must not be written
                    // after that.
                    const QPointer<TECButton> self(this);
                    Click();
                    if (!self)
                        return true;
                }
                m_clickFromPress = false;
                return true;
            case kButtonPressedMessage: {
                auto* other = reinterpret_cast<TECButton*>(message->LParam);
                if (message->WParam == m_tabGroup && other != this && other && other->Down() && m_down) {
                    // Written directly instead of through SetDown, which would refuse to let the
                    // button up in a group that must keep one down; here the sender has already
                    // taken that place.
                    m_down = false;
                    UpdateState();
                }
                return true;
            }
            case kDesignChangedMessage:
                if (!m_styleName.isEmpty())
                    ApplyStyle();
                return true;
            default:
                break;
            }
        }
        switch (event->type()) {
        case QEvent::EnabledChange: {
            const bool handled = TBorderedECControl::event(event);
            // SetMouseState does nothing on a disabled button, so the state is cleared by hand;
            // otherwise a button disabled under the pointer would come back hovered or pressed.
            m_mouseState = 0;
            UpdateState();
            return handled;
        }
        case QEvent::FontChange:
            RefreshAll();
            break;
        case QEvent::FocusOut:
            // Losing the focus ends a press without its action.
            m_keyState = 0;
            if (m_mouseState == 2)
                m_mouseState = 1;
            else if (m_mouseState == 3)
                m_mouseState = 0;
            UpdateState();
            break;
        default:
            break;
        }
    } catch (...) {
        ReportHandlerException(metaObject()->className());
        return true;
    }
    return TBorderedECControl::event(event);
}

void TECButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        TBorderedECControl::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    // Going through 1 first matters: SetMouseState runs the press action only for 1 to 2, not for
    // a jump from 0.
    if (m_mouseState == 0 && HitOpacity(at.x(), at.y()) > 200)
        SetMouseState(1); // a press without a move before it
    if (m_mouseState == 1)
        SetMouseState(2);
    m_mouseHeld = true;
    if (ButtonStyle().AutoUpDown > 0) {
        if (!m_repeatTimer) {
            m_repeatTimer = new QTimer(this);
            connect(m_repeatTimer, &QTimer::timeout, this, [this] {
                try {
                    RepeatTick();
                } catch (...) {
                    ReportHandlerException("TECButton.RepeatTick");
                }
            });
        }
        // The repeat handler receives the timer as sender, so the timer carries the button's tag.
        SetControlTag(m_repeatTimer, GetControlTag(this));
        m_repeatStarted = false;
        m_repeatTimer->setInterval(ButtonStyle().AutoUpDown);
        m_repeatTimer->start();
    }
    event->accept();
}

void TECButton::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int opacity = HitOpacity(at.x(), at.y());
    // The held flag tells a press that began on this button from a left button that was already
    // down when the pointer arrived.
    const bool leftHeld = event->buttons() == Qt::LeftButton && m_mouseHeld;
    const int next = ButtonMouseStateAfterMove(m_mouseState, opacity, leftHeld, ButtonStyle().Exclusive);
    // The pointer came back with the button still held, so the ticks stopped by MouseLeft go on.
    // If the waiting interval was already over, the first new tick calls the handler.
    if (m_mouseState == 0 && next == 2 && m_repeatTimer)
        m_repeatTimer->start();
    SetMouseState(next);
    TBorderedECControl::mouseMoveEvent(event);
}

void TECButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        TBorderedECControl::mouseReleaseEvent(event);
        return;
    }
    // Letting go over the button passes 2 to 1 and so performs the release action; after sliding
    // off it goes to 0 without one.
    if (m_mouseState == 2)
        SetMouseState(1);
    else if (m_mouseState == 3)
        SetMouseState(0);
    if (ButtonStyle().AutoUpDown > 0 && m_repeatTimer) {
        delete m_repeatTimer;
        m_repeatTimer = nullptr;
    }
    m_mouseHeld = false;
    event->accept();
}

void TECButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        SetKeyState(1);
        event->accept();
        return;
    }
    TBorderedECControl::keyPressEvent(event);
}

void TECButton::keyReleaseEvent(QKeyEvent* event)
{
    // A held key can send repeated release events, which must not click. The state check drops a
    // release whose press went to another control or was ended by losing the focus.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && m_keyState == 1) {
        SetKeyState(0);
        event->accept();
        return;
    }
    TBorderedECControl::keyReleaseEvent(event);
}

void TECButton::leaveEvent(QEvent* event)
{
    MouseLeft();
    TBorderedECControl::leaveEvent(event);
}

void TECButton::moveEvent(QMoveEvent* event)
{
    TBorderedECControl::moveEvent(event);
    BuildLook(false);
}

} // namespace woc
