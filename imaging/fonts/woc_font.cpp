/*
 * Turns font settings into drawable Qt fonts and draws or measures text with them. A family name
 * is resolved to an installed family, then checked for the wanted face, and the outcome travels in
 * the font's Status, which drawing and measuring test before they use the font itself. Drawing
 * takes colours, shadow offsets and box shrinkage from PlanTextEffect and paints the shadow copies
 * before the text. Point sizes are converted with a screen resolution shared by the whole process
 * and held in one atomic.
 */
#include "imaging/fonts/woc_font.h"

#include "foundation/errors/woc_error.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"
#include "foundation/text/small_helpers.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QThread>

#include <atomic>
#include <cmath>
#include <cstdlib>

namespace woc {

namespace {

// 0 means not yet known. ScreenPixelsPerInch fills it once from the user-interface thread, and
// SetScreenPixelsPerInch may replace or clear it; it is atomic because other threads read it.
std::atomic<int> g_screenPixelsPerInch{0};

// A family name no installation has: what it resolves to is the default family.
const char* const kNoSuchFamily = "woc-no-such-family-3b1f";

// The faces a family really has. Qt would imitate a missing bold or italic, so the caller has to
// look here to report it as missing.
struct TFamilyStyles {
    bool Regular = false;
    bool Bold = false;
    bool Italic = false;
    bool BoldItalic = false;
    // The slanted faces are named "Oblique" (DejaVu Sans): Qt counts only "Italic" faces as
    // italic, so those are asked for by their own style.
    bool ObliqueOnly = false;
};

// Sorts the family's named styles into four faces. A family with "Book", "Bold", "Oblique" and
// "Bold Oblique" gets all four, and ObliqueOnly as well.
TFamilyStyles StylesOf(const QString& family)
{
    TFamilyStyles styles;
    bool trueItalic = false;
    bool oblique = false;
    for (const QString& style : QFontDatabase::styles(family)) {
        // Light and medium weights count as regular, so a family needs no face called "Regular".
        const bool bold = QFontDatabase::weight(family, style) >= QFont::DemiBold;
        const bool italicFace = QFontDatabase::italic(family, style);
        // The font is made only to read its slant; the 12 points have no bearing on the result.
        const bool obliqueFace = !italicFace && QFontDatabase::font(family, style, 12).style() == QFont::StyleOblique;
        const bool italic = italicFace || obliqueFace;
        trueItalic |= italicFace;
        oblique |= obliqueFace;
        styles.Regular |= !bold && !italic;
        styles.Bold |= bold && !italic;
        styles.Italic |= !bold && italic;
        styles.BoldItalic |= bold && italic;
    }
    // A single true italic face is enough to clear this, since Qt's italic request can then find
    // it.
    styles.ObliqueOnly = oblique && !trueItalic;
    return styles;
}

// The format needs a %1, which the name replaces.
void LogFont(const char* format, const QString& name)
{
    LogWide(QString::fromLatin1(format).arg(name));
}

int TextFlags(const TGPStringFormat& format)
{
    int flags = 0;
    switch (format.Alignment) {
    case TStringAlignment::Near: flags |= Qt::AlignLeft; break;   // leading: the right edge in RTL
    case TStringAlignment::Center: flags |= Qt::AlignHCenter; break;
    case TStringAlignment::Far: flags |= Qt::AlignRight; break;
    }
    switch (format.LineAlignment) {
    case TStringAlignment::Near: flags |= Qt::AlignTop; break;
    case TStringAlignment::Center: flags |= Qt::AlignVCenter; break;
    case TStringAlignment::Far: flags |= Qt::AlignBottom; break;
    }
    // Lines wrap at words unless the format forbids it.
    if (!(format.Flags & StringFormatFlagsNoWrap))
        flags |= Qt::TextWordWrap;
    // One direction is forced in either case, so that the format decides where Near and Far lie
    // and not the script of the text.
    flags |= (format.Flags & StringFormatFlagsDirectionRightToLeft) ? Qt::TextForceRightToLeft
                                                                   : Qt::TextForceLeftToRight;
    return flags;
}

} // namespace

// ---------------------------------------------------------------------------------------------

int ScreenPixelsPerInch()
{
    // A value that was set or measured earlier is returned on any thread, without touching the
    // screens.
    int value = g_screenPixelsPerInch.load();
    if (value > 0)
        return value;
    // The screens belong to the user-interface thread; elsewhere, before that thread has asked,
    // the common 96 stands in (without being kept).
    QCoreApplication* app = QCoreApplication::instance();
    // The cast gives null both when there is no application object and when it is one without a
    // user interface.
    if (!qobject_cast<QGuiApplication*>(app))
        return 96;
    if (QThread::currentThread() != app->thread())
        return 96;
    value = 96;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        value = std::max(1, RoundToInt(screen->logicalDotsPerInchY()));
    // Stores the measurement only while the value is still 0, so a value set in the meantime wins
    // and is the one returned.
    int expected = 0;
    g_screenPixelsPerInch.compare_exchange_strong(expected, value);
    return g_screenPixelsPerInch.load();
}

void SetScreenPixelsPerInch(int pixelsPerInch)
{
    // Zero or a negative number clears the value, and the next call on the user-interface thread
    // measures again.
    g_screenPixelsPerInch = pixelsPerInch > 0 ? pixelsPerInch : 0;
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // The product is taken in 64 bits so that it cannot overflow int. Halves round away from zero,
    // so negative and positive heights convert alike: 5 * 1 / 2 gives 3 and -5 * 1 / 2 gives -3.
    return int(std::llround(double(int64_t(a) * b) / c));
}

uint32_t ColorToARGBAlpha(TColor color, uint8_t alpha)
{
    // TColor keeps red in the lowest byte and the result keeps it above green and blue, so
    // 0x0000FF with alpha 255 becomes 0xFFFF0000.
    const uint32_t red = color & 0xFF;
    const uint32_t green = (color >> 8) & 0xFF;
    const uint32_t blue = (color >> 16) & 0xFF;
    return (uint32_t(alpha) << 24) | (red << 16) | (green << 8) | blue;
}

uint32_t ColorToARGB(TColor color)
{
    return ColorToARGBAlpha(color, 255);
}

QColor ColorToQColor(TColor color, uint8_t alpha)
{
    return QColor::fromRgba(ColorToARGBAlpha(color, alpha));
}

// ---------------------------------------------------------------------------------------------
// TWOCFont

void TWOCFont::SetName(const QByteArray& name)
{
    // An empty name keeps the present one and sends no notification.
    if (name.isEmpty())
        return;
    m_name = name;
    Changed();
}

void TWOCFont::SetColor(TColor color)
{
    m_color = color;
    Changed();
}

void TWOCFont::SetStyle(TFontStyles style)
{
    m_style = style;
    Changed();
}

void TWOCFont::SetHeight(int32_t height)
{
    m_height = height;
    Changed();
}

// Runs after each stored field, even when the new value equals the old one.
void TWOCFont::Changed()
{
    if (OnChange)
        OnChange(*this);
}

int TWOCFont::GetSize() const
{
    // Heights are negative pixel counts: at 96 pixels per inch, SetSize(10) stores -13, and 13 *
    // 72 / 96 = 9.75 rounds back to 10.
    return MulDiv(-m_height, 72, ScreenPixelsPerInch());
}

void TWOCFont::SetSize(int points)
{
    SetHeight(-MulDiv(points, ScreenPixelsPerInch(), 72));
}

void TWOCFont::CopyFrom(const TWOCFont& other)
{
    // Going through the setters means OnChange can run after each field, while the later ones
    // still hold their old values. The other font's OnChange is not taken over, and an empty name
    // there leaves this name alone.
    SetName(other.m_name);
    SetColor(other.m_color);
    SetStyle(other.m_style);
    SetHeight(other.m_height);
}

TGPFont TWOCFont::CreateGPFont(bool raiseOnFailure, float size) const
{
    // Uses only the name and style; the size is the argument, not the stored height.
    return GDIPlusFontFromTFont(Utf8ToWide(m_name), m_style, raiseOnFailure, size);
}

// ---------------------------------------------------------------------------------------------
// Fonts

QString ResolveFontFamily(const QString& name)
{
    if (name.trimmed().isEmpty())
        return {};
    // A direct match comes first and returns the installed spelling, so "ARIAL" gives "Arial"
    // where that is installed.
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families)
        if (family.compare(name, Qt::CaseInsensitive) == 0)
            return family;
    // Not installed under the name: fontconfig may know a metric-compatible alias for it.
    const QString resolved = QFontInfo(QFont(name)).family();
    // Qt always answers with some family, so the answer for an impossible name shows what "not
    // found" looks like here.
    const QString fallback = QFontInfo(QFont(QString::fromLatin1(kNoSuchFamily))).family();
    // A name counts as unknown when nothing was resolved, when it merely got the default family,
    // or when the family is not among the installed ones.
    if (resolved.isEmpty() || resolved.compare(fallback, Qt::CaseInsensitive) == 0
        || !families.contains(resolved, Qt::CaseInsensitive))
        return {};
    return resolved;
}

namespace {

// The installed family a name stands for, as ResolveFontFamily, but not a generic family's default
// face: fontconfig files a font it does not have under serif, sans-serif or monospace and draws it
// in that family's default ("Georgia" in DejaVu Serif). Drawing may use that face; the font itself
// is not installed.
QString InstalledFamily(const QString& name)
{
    const QString family = ResolveFontFamily(name);
    // A name that is installed itself is accepted before the generic check; otherwise DejaVu Serif
    // would be refused wherever it is the serif default.
    if (family.isEmpty() || QFontDatabase::families().contains(name.trimmed(), Qt::CaseInsensitive))
        return family;
    // Reached only for substitutes: one that equals the default face of a generic family says
    // nothing about the name asked for.
    for (const char* generic : {"serif", "sans-serif", "monospace", "cursive", "fantasy"})
        if (family.compare(QFontInfo(QFont(QString::fromLatin1(generic))).family(), Qt::CaseInsensitive) == 0)
            return {};
    return family;
}

} // namespace

// Builds the font in the order family, size, face, and stops at the first failure. That failure is
// thrown when raiseOnFailure is set, else returned in Status with Font left unset. The size is in
// pixels.
TGPFont GDIPlusFontFromTFont(const QString& familyName, TFontStyles style, bool raiseOnFailure, float size)
{
    const QByteArray tag = "GDIPlusFontFromTFont";
    TGPFont font;
    font.Size = size;
    const QString family = ResolveFontFamily(familyName);
    if (family.isEmpty()) {
        font.Status = TGPStatus::FontFamilyNotFound;
        if (raiseOnFailure)
            throw EWOCException::CreateCode(kErrorGraphics, tag, "Error creating font family (GDI-Status="
                                                          + GPStatusToText(int(font.Status)) + ")");
        return font;
    }
    const TFamilyStyles styles = StylesOf(family);
    const bool bold = style & fsBold;
    const bool italic = style & fsItalic;
    // Only bold and italic choose a face; underline and strikeout are drawn by Qt and need none.
    const bool available = bold ? (italic ? styles.BoldItalic : styles.Bold) : (italic ? styles.Italic : styles.Regular);
    // The negated comparison also turns away NaN.
    if (!(size > 0))
        font.Status = TGPStatus::InvalidParameter;
    else if (!available)
        font.Status = TGPStatus::FontStyleNotFound;
    if (font.Status != TGPStatus::Ok) {
        if (raiseOnFailure)
            throw EWOCException::CreateCode(kErrorGraphics, tag,
                                            "Error creating font (GDI-Status=" + GPStatusToText(int(font.Status)) + ")");
        return font;
    }
    font.Font = QFont(family);
    // Qt takes whole pixel sizes above 0, so a size of 0.3 is raised to 1.
    font.Font.setPixelSize(std::max(1, RoundToInt(size)));
    font.Font.setBold(bold);
    if (italic && styles.ObliqueOnly)
        font.Font.setStyle(QFont::StyleOblique);
    else
        font.Font.setItalic(italic);
    font.Font.setUnderline(style & fsUnderline);
    font.Font.setStrikeOut(style & fsStrikeOut);
    return font;
}

// Carries over the family and style flags but not the font's own size. Qt reports an oblique font
// as italic too, so it asks for the italic face.
TGPFont MakeGPFontFromTFont(const QFont& font, bool raiseOnFailure, float size)
{
    TFontStyles style = 0;
    if (font.bold())
        style |= fsBold;
    if (font.italic())
        style |= fsItalic;
    if (font.underline())
        style |= fsUnderline;
    if (font.strikeOut())
        style |= fsStrikeOut;
    return GDIPlusFontFromTFont(font.family(), style, raiseOnFailure, size);
}

bool IsGPFontFamilyAvailable(const QString& name)
{
    // Stricter than drawing: a name that would be drawn in a generic default face is reported as
    // not available.
    if (!InstalledFamily(name).isEmpty())
        return true;
    LogFont("PBFont: FontFamily not available for Font \"%1\".", name);
    return false;
}

bool CheckFontStyles(const QString& name, bool& regular, bool& bold, bool& italic, bool& underline)
{
    // Cleared first, so that a false return leaves no flag set.
    regular = bold = italic = underline = false;
    const QString family = InstalledFamily(name);
    if (family.isEmpty()) {
        LogFont("PBFont: FontFamily not available for Font \"%1\".", name);
        return false;
    }
    const TFamilyStyles styles = StylesOf(family);
    regular = styles.Regular;
    bold = styles.Bold;
    italic = styles.Italic;
    // Underlining is drawn over the regular face.
    underline = styles.Regular;
    // A missing face is only logged; the return value tells whether the family was found.
    if (!regular)
        LogFont("PBFont: FontStyle \"Regular\" not available for Font \"%1\".", name);
    if (!bold)
        LogFont("PBFont: FontStyle \"Bold\" not available for Font \"%1\".", name);
    if (!italic)
        LogFont("PBFont: FontStyle \"Italic\" not available for Font \"%1\".", name);
    if (!underline)
        LogFont("PBFont: FontStyle \"Underline\" not available for Font \"%1\".", name);
    return true;
}

bool IsFontUsable(const QString& name, bool* bold, bool* italic, bool* underline)
{
    // CheckFontStyles needs real variables, while callers here may pass null for the flags they do
    // not want.
    bool regular = false;
    bool hasBold = false;
    bool hasItalic = false;
    bool hasUnderline = false;
    const bool available = CheckFontStyles(name, regular, hasBold, hasItalic, hasUnderline);
    if (bold)
        *bold = hasBold;
    if (italic)
        *italic = hasItalic;
    if (underline)
        *underline = hasUnderline;
    // A family without a regular face is not usable, even if it has a bold one.
    return available && regular;
}

void ListInstalledFontFamilies(QStringList& list)
{
    list.clear();
    // Applies the same regular-face condition as IsFontUsable, so bold-only families are not
    // offered.
    for (const QString& family : QFontDatabase::families())
        if (StylesOf(family).Regular)
            list << family;
}

// ---------------------------------------------------------------------------------------------
// Text

TStringAlignment AlignmentToStringAlignment(int alignment, bool rightToLeft)
{
    // Near is the leading edge, which is on the right in right-to-left text. Swapping the two
    // there keeps 0 on the left and 1 on the right of the screen in both directions.
    switch (alignment) {
    case 0: return rightToLeft ? TStringAlignment::Far : TStringAlignment::Near;
    case 1: return rightToLeft ? TStringAlignment::Near : TStringAlignment::Far;
    default: return TStringAlignment::Center;
    }
}

// Styles 1 and 2 cast one translucent shadow, 3 and 4 a stack of faint ones, 5 and 6 a solid
// stack; 0 has none. Styles 1, 3 and 5 are black, 2 and 4 use the text's colour, and 6 a lighter
// or darker shade of it.
TTextEffectPlan PlanTextEffect(int style, TColor color, float size)
{
    TTextEffectPlan plan;
    // Size 36 gives depth 3; size 5 rounds to 0 and is raised to 1, which also keeps the division
    // by n below valid.
    plan.Depth = std::max(1, std::abs(RoundToInt(double(size) / 12.0)));
    const int n = plan.Depth;
    plan.TextColor = ColorToQColor(color, 255);

    TColor shadow = color;
    if (style == 1 || style == 3 || style == 5) {
        shadow = clBlack;
    } else if (style == 6) {
        uint8_t hue;
        uint8_t saturation;
        uint8_t lightness;
        TImageUtils::RGBToHSLBytes(uint8_t(color & 0xFF), uint8_t((color >> 8) & 0xFF), uint8_t((color >> 16) & 0xFF),
                                   hue, saturation, lightness);
        // The split at 176 keeps the result within a byte: 175 becomes 255 and 176 becomes 96.
        lightness = lightness < 176 ? uint8_t(lightness + 80) : uint8_t(lightness - 80);
        uint8_t red;
        uint8_t green;
        uint8_t blue;
        TImageUtils::HSLBytesToRGBBytes(hue, saturation, lightness, red, green, blue);
        shadow = TColor(red) | (TColor(green) << 8) | (TColor(blue) << 16);
    }
    int alpha = 135;
    // The n copies overlap, so they share the opacity: depth 4 gives 50 each.
    if (style == 3 || style == 4)
        alpha = 200 / n;
    else if (style == 5 || style == 6)
        alpha = 255;
    plan.ShadowColor = ColorToQColor(shadow, uint8_t(alpha));

    // The stack runs from the farthest copy to the nearest, for depth 3 (3, 3), (2, 2), (1, 1), so
    // nearer copies are painted over farther ones.
    if (style == 1 || style == 2)
        plan.Offsets.emplace_back(n, n);
    else if (style >= 3 && style <= 6)
        for (int d = n; d >= 1; --d)
            plan.Offsets.emplace_back(d, d);
    // Makes room for the farthest copy: with depth 3 a box from 0 to 100 is laid out to 97, and
    // the shifted one ends at 100.
    plan.Shrink = style == 0 ? 0 : n;
    return plan;
}

// The glyph size is already fixed in the font; size here only sets the depth of the effect, and
// the two wrappers below pass the same value for both.
TGPStatus DrawTextWithEffect(QPainter& surface, const QString& text, const TGPFont& font, bool rightToLeft, int style,
                             const TGPStringFormat* format, TColor color, int left, int top, int right, int bottom,
                             float size)
{
    if (font.Status != TGPStatus::Ok)
        return font.Status;
    if (!surface.isActive())
        return TGPStatus::WrongState;
    const TTextEffectPlan plan = PlanTextEffect(style, color, size);
    // Works on a copy, so the direction flag added below does not reach the caller's format. A
    // format that already asks for right-to-left keeps it when rightToLeft is false.
    TGPStringFormat layout = format ? *format : TGPStringFormat{};
    if (rightToLeft)
        layout.Flags |= StringFormatFlagsDirectionRightToLeft;
    const int flags = TextFlags(layout);
    const QRectF box(left, top, right - left - plan.Shrink, bottom - top - plan.Shrink);

    // Saved and restored so that the caller's pen, font and render hints survive.
    surface.save();
    surface.setRenderHint(QPainter::Antialiasing, true);
    surface.setRenderHint(QPainter::TextAntialiasing, true);
    surface.setFont(font.Font);
    surface.setPen(plan.ShadowColor);
    for (const QPoint& offset : plan.Offsets)
        surface.drawText(box.translated(offset), flags, text);
    // The text itself comes last, so that it lies on top of its shadows.
    surface.setPen(plan.TextColor);
    surface.drawText(box, flags, text);
    const TGPStatus status = surface.isActive() ? TGPStatus::Ok : TGPStatus::WrongState;
    surface.restore();
    return status;
}

TGPStatus DrawWOCFontText(QPainter& surface, const QString& text, const TWOCFont& font, bool rightToLeft, int style,
                          const TGPStringFormat* format, TColor color, int left, int top, int right, int bottom,
                          float size)
{
    // Created without raising, so a missing family or face comes back as the status.
    return DrawTextWithEffect(surface, text, font.CreateGPFont(false, size), rightToLeft, style, format, color, left,
                              top, right, bottom, size);
}

TGPStatus DrawTFontText(QPainter& surface, const QString& text, const QFont& font, bool rightToLeft, int style,
                        const TGPStringFormat* format, TColor color, int left, int top, int right, int bottom,
                        float size)
{
    return DrawTextWithEffect(surface, text, MakeGPFontFromTFont(font, false, size), rightToLeft, style, format, color,
                              left, top, right, bottom, size);
}

// Measures the text wrapped to the rectangle's width. Vertical alignment is masked out, because
// centred or bottom text would be placed far down in the huge layout height.
bool TextFitsRect(const QByteArray& text, const QRectF& rect, const TGPFont& font, const TGPStringFormat* format)
{
    if (font.Status != TGPStatus::Ok || rect.width() <= 0 || rect.height() <= 0)
        return false;
    const TGPStringFormat layout = format ? *format : TGPStringFormat{};
    const QFontMetricsF metrics(font.Font);
    // Laid out in the rectangle's width with unlimited height, so that every character is placed.
    const QRectF measured = metrics.boundingRect(QRectF(0, 0, rect.width(), 1e7),
                                                 TextFlags(layout) & ~Qt::AlignVertical_Mask, Utf8ToWide(text));
    // Both comparisons are strict: text exactly as wide or as high as the rectangle does not fit.
    // A single word too long to wrap makes the measured width exceed the rectangle and fails as
    // well.
    return measured.width() < rect.width() && measured.height() < rect.height();
}

} // namespace woc
