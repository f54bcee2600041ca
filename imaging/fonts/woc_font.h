#pragma once
// The program's font description (TWOCFont) and its conversion to drawing fonts, the checks of
// which font families and styles are installed, text drawing with shadow effects, and the
// colour conversions for drawing.
//
// Windows family names (Arial, Times New Roman, Courier New ...) resolve through fontconfig's
// metric-compatible aliases (Liberation); a name that only falls back to the default family
// counts as not installed.

#include "imaging/files/gp_status.h"
#include "imaging/files/image_utils.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

namespace woc {

// Style bits of a font (bits 0 to 3).
using TFontStyles = uint8_t;
inline constexpr TFontStyles fsBold = 1;
inline constexpr TFontStyles fsItalic = 2;
inline constexpr TFontStyles fsUnderline = 4;
inline constexpr TFontStyles fsStrikeOut = 8;

// The screen's logical pixels per inch (vertical), read from the primary screen on the first use
// on the user-interface thread (96 without a screen, and on other threads until then). The
// start-up and the tests may set it; 0 forgets the value.
int ScreenPixelsPerInch();
void SetScreenPixelsPerInch(int pixelsPerInch);

// round(a * b / c) with halves away from zero, as the platform's integer multiply-divide.
int MulDiv(int a, int b, int c);

// ARGB value for drawing (alpha in the top byte) of a colour 0x00BBGGRR.
uint32_t ColorToARGBAlpha(TColor color, uint8_t alpha);
uint32_t ColorToARGB(TColor color);
QColor ColorToQColor(TColor color, uint8_t alpha = 255);

// A font ready for drawing and the outcome of making it; a failed font draws nothing.
struct TGPFont {
    QFont Font;
    TGPStatus Status = TGPStatus::Ok;
    float Size = 0;   // pixels
};

class TWOCFont {
public:
    using TChangeHandler = std::function<void(TWOCFont&)>;

    // The family name as marked UTF-8 text.
    const QByteArray& GetName() const { return m_name; }
    TColor GetColor() const { return m_color; }
    TFontStyles GetStyle() const { return m_style; }
    // The character height in screen pixels, negative (the class-library convention).
    int32_t GetHeight() const { return m_height; }

    // Each stores the value and calls Changed; an empty name is ignored.
    void SetName(const QByteArray& name);
    void SetColor(TColor color);
    void SetStyle(TFontStyles style);
    void SetHeight(int32_t height);
    // Calls OnChange with the font when a handler is set.
    void Changed();

    // Points from the height at ScreenPixelsPerInch, and the reverse.
    int GetSize() const;
    void SetSize(int points);
    // Takes name, colour, style and height of the other font (each fires Changed).
    void CopyFrom(const TWOCFont& other);
    // A drawing font of the name, style and size in pixels.
    TGPFont CreateGPFont(bool raiseOnFailure, float size) const;

    TChangeHandler OnChange;

private:
    QByteArray m_name;
    TColor m_color = clBlack;
    TFontStyles m_style = 0;
    int32_t m_height = 0;
};

// --- Fonts ---

// The installed family that a name stands for (itself, or its metric-compatible alias); empty
// when none is installed.
QString ResolveFontFamily(const QString& name);
// A font of the family (size in pixels, style bits). With raiseOnFailure a missing family or
// style raises code 611 "Error creating font family (GDI-Status=...)" or "Error creating font
// (GDI-Status=...)" with the tag "GDIPlusFontFromTFont"; otherwise the font carries the status.
TGPFont GDIPlusFontFromTFont(const QString& familyName, TFontStyles style, bool raiseOnFailure, float size);
// The same from a class-library font's family and style.
TGPFont MakeGPFontFromTFont(const QFont& font, bool raiseOnFailure, float size);
// True when the family is installed (under its name or a metric-compatible alias, not only as
// the default face of a generic family); otherwise logs "PBFont: FontFamily not available ...".
bool IsGPFontFamilyAvailable(const QString& name);
// True when the family is installed (as above); the outs tell which styles it has (each missing
// one is logged).
bool CheckFontStyles(const QString& name, bool& regular, bool& bold, bool& italic, bool& underline);
// The family is installed with its regular style.
bool IsFontUsable(const QString& name, bool* bold = nullptr, bool* italic = nullptr, bool* underline = nullptr);
// Clears the list and adds every installed family that has a regular style.
void ListInstalledFontFamilies(QStringList& list);

// --- Text ---

enum class TStringAlignment : uint8_t {
    Near = 0,
    Center = 1,
    Far = 2,
};

inline constexpr uint32_t StringFormatFlagsDirectionRightToLeft = 0x0001;
inline constexpr uint32_t StringFormatFlagsNoWrap = 0x1000;

// How text is placed in its layout box: near/far are the start and end of the reading direction.
struct TGPStringFormat {
    TStringAlignment Alignment = TStringAlignment::Near;
    TStringAlignment LineAlignment = TStringAlignment::Near;
    uint32_t Flags = 0;
};

// Alignment 0 left, 1 right, 2 centre, as a string alignment for the reading direction.
TStringAlignment AlignmentToStringAlignment(int alignment, bool rightToLeft);

// The shadows DrawTextWithEffect draws for an effect style 0..6 at a font size.
struct TTextEffectPlan {
    int Depth = 1;                  // |round(size / 12)|, at least 1
    std::vector<QPoint> Offsets;    // one per shadow, in drawing order
    QColor TextColor;               // opaque
    QColor ShadowColor;             // with the shadow's alpha
    int Shrink = 0;                 // the layout box loses this much in width and height
};
TTextEffectPlan PlanTextEffect(int style, TColor color, float size);

// Draws the text in the rectangle with the effect style's shadows; the status of the drawing
// (the font's status when the font failed).
TGPStatus DrawTextWithEffect(QPainter& surface, const QString& text, const TGPFont& font, bool rightToLeft, int style,
                             const TGPStringFormat* format, TColor color, int left, int top, int right, int bottom,
                             float size);
TGPStatus DrawWOCFontText(QPainter& surface, const QString& text, const TWOCFont& font, bool rightToLeft, int style,
                          const TGPStringFormat* format, TColor color, int left, int top, int right, int bottom,
                          float size);
TGPStatus DrawTFontText(QPainter& surface, const QString& text, const QFont& font, bool rightToLeft, int style,
                        const TGPStringFormat* format, TColor color, int left, int top, int right, int bottom,
                        float size);
// True when the whole text (marked UTF-8 or ANSI) laid out in the rectangle's width stays
// narrower and lower than the rectangle.
bool TextFitsRect(const QByteArray& text, const QRectF& rect, const TGPFont& font, const TGPStringFormat* format);

} // namespace woc
