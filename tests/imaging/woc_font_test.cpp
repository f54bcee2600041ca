// The font description, font availability through fontconfig, and text drawing with shadows.
// Only the fonts the project installs are relied on: DejaVu (core) and Liberation, which stands
// in for Arial.

#include "imaging/fonts/woc_font.h"

#include "foundation/errors/woc_error.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <functional>

namespace woc {
namespace {

// Runs the call and hands back a copy of the exception, so a test can check its code, tag and
// detail after the catch. ADD_FAILURE is non-fatal and therefore allowed in a function that
// returns a value; the test goes on with an exception built from 0 and its later checks fail as
// well. Exceptions of other types pass through.
EWOCException CatchWoc(const std::function<void()>& call)
{
    try {
        call();
    } catch (const EWOCException& e) {
        return e;
    }
    ADD_FAILURE() << "no EWOCException";
    return EWOCException(MakeWOCError(0, {}));
}

// The pixels-per-inch setting outlives the font objects, so each test starts from a pinned 96
// instead of the machine's own value. TearDown sets 0 so that neither the 96 nor the 120 that one
// test switches to carries over.
class Fonts : public ::testing::Test {
protected:
    void SetUp() override { SetScreenPixelsPerInch(96); }
    void TearDown() override { SetScreenPixelsPerInch(0); }
};

// ---------------------------------------------------------------------------------------------
// TWOCFont

TEST_F(Fonts, SizeArithmeticAt96PixelsPerInch)
{
    TWOCFont font;
    int changes = 0;
    // The handler holds the counter by reference, so the counter has to live at least as long as
    // the font can fire.
    font.OnChange = [&changes](TWOCFont&) { ++changes; };
    font.SetSize(12);
    // The height is the negated size times pixels per inch over 72: 12 * 96 / 72 = 16, stored as
    // -16.
    EXPECT_EQ(font.GetHeight(), -16);
    EXPECT_EQ(font.GetSize(), 12);
    EXPECT_EQ(changes, 1);

    // Both directions round to the nearest whole number. 8 pt is 10.67 px and becomes -11, which
    // reads back as 8.25 pt and so 8; 11 pt is 14.67 px, becomes -15 and reads back as 11.25, so
    // 11.
    const struct {
        int Points, Height, SizeBack;
    } cases[] = {{8, -11, 8}, {9, -12, 9}, {10, -13, 10}, {11, -15, 11}, {72, -96, 72}, {0, 0, 0}};
    for (const auto& c : cases) {
        font.SetSize(c.Points);
        EXPECT_EQ(font.GetHeight(), c.Height) << c.Points;
        EXPECT_EQ(font.GetSize(), c.SizeBack) << c.Points;
    }
    // Halves go away from zero, as the platform's multiply-divide rounds: 6 px = 4.5 pt.
    font.SetHeight(-6);
    EXPECT_EQ(font.GetSize(), 5);
    // The font was built at 96, yet the next SetSize uses the new value: 12 * 120 / 72 = 20. The
    // resolution is therefore looked up at the call and not kept from construction.
    SetScreenPixelsPerInch(120);
    font.SetSize(12);
    EXPECT_EQ(font.GetHeight(), -20);
}

TEST_F(Fonts, SettersFireChangesAndEmptyNamesAreIgnored)
{
    TWOCFont font;
    std::vector<QByteArray> seen;
    font.OnChange = [&seen](TWOCFont& f) { seen.push_back(f.GetName()); };
    font.SetName("Arial");
    // An empty name neither replaces "Arial" nor fires OnChange, which is why only one entry has
    // been recorded below.
    font.SetName("");
    EXPECT_EQ(font.GetName(), QByteArray("Arial"));
    ASSERT_EQ(seen.size(), 1u);
    font.SetColor(0x0000FF);
    font.SetStyle(fsBold | fsItalic);
    font.SetHeight(-20);
    // One entry from the accepted name, then one each from the colour, the style and the height.
    EXPECT_EQ(seen.size(), 4u);

    TWOCFont copy;
    int copies = 0;
    copy.OnChange = [&copies](TWOCFont&) { ++copies; };
    copy.CopyFrom(font);
    // CopyFrom notifies four times, as often as there are properties checked below, and not once
    // for the whole copy. A handler may therefore run while the copy is still incomplete.
    EXPECT_EQ(copies, 4);
    EXPECT_EQ(copy.GetName(), QByteArray("Arial"));
    EXPECT_EQ(copy.GetColor(), 0x0000FFu);
    EXPECT_EQ(copy.GetStyle(), fsBold | fsItalic);
    EXPECT_EQ(copy.GetHeight(), -20);
    font.OnChange = nullptr;
    font.Changed();   // no handler: nothing happens
}

TEST(ColourConversion, ArgbFromProgramColours)
{
    // Program colours keep red in the lowest byte and ARGB keeps blue there, so the outer two
    // bytes swap: red 0x11, green 0x22 and blue 0x33 become 112233 behind an opaque FF.
    EXPECT_EQ(ColorToARGB(0x00332211), 0xFF112233u);
    EXPECT_EQ(ColorToARGBAlpha(0x00332211, 0x80), 0x80112233u);
    EXPECT_EQ(ColorToQColor(0x000000FF, 10), QColor(255, 0, 0, 10));
}

// ---------------------------------------------------------------------------------------------
// Families and styles

TEST_F(Fonts, WindowsNamesResolveToTheirMetricAliases)
{
    EXPECT_EQ(ResolveFontFamily(QStringLiteral("DejaVu Sans")), QStringLiteral("DejaVu Sans"));
    // The lookup ignores case but answers with the installed spelling, so the result can be
    // compared with family names exactly.
    EXPECT_EQ(ResolveFontFamily(QStringLiteral("dejavu sans")), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(ResolveFontFamily(QStringLiteral("Arial")), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(ResolveFontFamily(QStringLiteral("Times New Roman")), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(ResolveFontFamily(QStringLiteral("Courier New")), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(ResolveFontFamily(QStringLiteral("No Such Family 4711")), QString());
    // An empty request gives an empty answer, the same as an unknown family, and is not replaced
    // by a default font.
    EXPECT_EQ(ResolveFontFamily(QString()), QString());

    EXPECT_TRUE(IsGPFontFamilyAvailable(QStringLiteral("Arial")));
    EXPECT_FALSE(IsGPFontFamilyAvailable(QStringLiteral("No Such Family 4711")));

    bool regular = false, bold = false, italic = false, underline = false;
    EXPECT_TRUE(CheckFontStyles(QStringLiteral("Arial"), regular, bold, italic, underline));
    EXPECT_TRUE(regular && bold && italic && underline);
    EXPECT_TRUE(CheckFontStyles(QStringLiteral("DejaVu Sans"), regular, bold, italic, underline));
    // Italic is left out here; the test for oblique faces below checks it for this family.
    EXPECT_TRUE(regular && bold && underline);
    EXPECT_FALSE(CheckFontStyles(QStringLiteral("No Such Family 4711"), regular, bold, italic, underline));
    // The flags were still set by the successful call before, so this shows that a failed check
    // clears them and does not leave old values behind.
    EXPECT_FALSE(regular || bold || italic || underline);

    bool usableBold = false;
    EXPECT_TRUE(IsFontUsable(QStringLiteral("Courier New"), &usableBold));
    EXPECT_TRUE(usableBold);
    EXPECT_FALSE(IsFontUsable(QStringLiteral("No Such Family 4711")));

    // The list starts with a foreign entry to show that the call replaces the contents and does
    // not append to them.
    QStringList families{QStringLiteral("left over")};
    ListInstalledFontFamilies(families);
    EXPECT_FALSE(families.contains(QStringLiteral("left over")));
    EXPECT_TRUE(families.contains(QStringLiteral("DejaVu Sans")));
    EXPECT_TRUE(families.contains(QStringLiteral("Liberation Sans")));
}

// A font fontconfig only files under a generic family is drawn in that family's default face,
// nothing like it: it counts as missing (the editor then offers a substitute), though a text in
// it still draws.
TEST_F(Fonts, AFontKnownOnlyAsAGenericFamilyIsNotInstalled)
{
    for (const char* name : {"Georgia", "Garamond"}) {
        SCOPED_TRACE(name);
        if (QFontDatabase::families().contains(QLatin1String(name), Qt::CaseInsensitive))
            continue; // this machine has it
        EXPECT_FALSE(IsGPFontFamilyAvailable(QLatin1String(name)));
        EXPECT_FALSE(IsFontUsable(QLatin1String(name)));
        // Resolving is more lenient than the two checks above: it still names a face to draw with.
        // A non-empty result is thus no proof that the font is installed; ask
        // IsGPFontFamilyAvailable for that.
        EXPECT_FALSE(ResolveFontFamily(QLatin1String(name)).isEmpty());
    }
    // The generic families' own faces and the metric twins count as installed.
    for (const char* name : {"DejaVu Serif", "DejaVu Sans", "Times New Roman", "Arial"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(IsGPFontFamilyAvailable(QLatin1String(name)));
    }
}

TEST_F(Fonts, DrawingFontsAndTheirFailures)
{
    // The third argument chooses how failure is reported: true throws, false returns the status in
    // the result. QFont takes whole pixel sizes, so 24.4 ends up as 24.
    const TGPFont font = GDIPlusFontFromTFont(QStringLiteral("Arial"), fsBold | fsUnderline, true, 24.4f);
    EXPECT_EQ(font.Status, TGPStatus::Ok);
    EXPECT_EQ(font.Font.family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(font.Font.pixelSize(), 24);
    EXPECT_TRUE(font.Font.bold());
    EXPECT_FALSE(font.Font.italic());
    EXPECT_TRUE(font.Font.underline());

    const TGPFont missing = GDIPlusFontFromTFont(QStringLiteral("No Such Family 4711"), 0, false, 12);
    EXPECT_EQ(missing.Status, TGPStatus::FontFamilyNotFound);
    EWOCException e = CatchWoc([] { GDIPlusFontFromTFont(QStringLiteral("No Such Family 4711"), 0, true, 12); });
    EXPECT_EQ(e.Code(), 611);
    EXPECT_EQ(e.Error().SourceTag, QByteArray("GDIPlusFontFromTFont"));
    EXPECT_TRUE(e.Error().Detail.contains("Error creating font family (GDI-Status=FontFamilyNotFound)"));
    // The family exists this time and only the size of 0 is wrong, so the failure comes from
    // creating the font and carries a different text and status than a missing family.
    e = CatchWoc([] { GDIPlusFontFromTFont(QStringLiteral("Arial"), 0, true, 0); });
    EXPECT_TRUE(e.Error().Detail.contains("Error creating font (GDI-Status=InvalidParameter)"));

    TWOCFont wocFont;
    // The literal is split on purpose: a hex escape takes in every hex digit that follows, so
    // without the break the D of "DejaVu" would become part of \xBF. The mark must not reach the
    // family lookup, or the name would not be found.
    wocFont.SetName("\xEF\xBB\xBF" "DejaVu Sans");   // marked UTF-8
    wocFont.SetStyle(fsBold);
    const TGPFont made = wocFont.CreateGPFont(true, 30);
    EXPECT_EQ(made.Font.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(made.Font.bold());

    // A plain QFont goes through the same alias lookup as a name does, and its italic flag has to
    // survive the conversion.
    QFont classic(QStringLiteral("Times New Roman"));
    classic.setItalic(true);
    const TGPFont converted = MakeGPFontFromTFont(classic, true, 16);
    EXPECT_EQ(converted.Font.family(), QStringLiteral("Liberation Serif"));
    EXPECT_TRUE(converted.Font.italic());
}

TEST_F(Fonts, SlantedFacesNamedObliqueCountAsItalicAndDrawSlanted)
{
    // DejaVu Sans names its slanted faces "Oblique", Liberation Sans "Italic": both are italic.
    for (const char* family : {"DejaVu Sans", "Arial"}) {
        SCOPED_TRACE(family);
        bool regular = false, bold = false, italic = false, underline = false;
        ASSERT_TRUE(CheckFontStyles(QString::fromLatin1(family), regular, bold, italic, underline));
        EXPECT_TRUE(italic);
        // The outputs for the single styles are optional, so null may be passed for all three.
        EXPECT_TRUE(IsFontUsable(QString::fromLatin1(family), nullptr, nullptr, nullptr));
        for (TFontStyles style : {TFontStyles(fsItalic), TFontStyles(fsItalic | fsBold)}) {
            const TGPFont slanted = GDIPlusFontFromTFont(QString::fromLatin1(family), style, false, 40);
            EXPECT_EQ(slanted.Status, TGPStatus::Ok) << int(style);
            // Only the italic bit is removed. Bold italic is compared with bold, so a difference
            // in the pixels comes from the slant and not from the weight.
            const TGPFont upright = GDIPlusFontFromTFont(QString::fromLatin1(family), style & ~fsItalic, false, 40);
            // The slanted face is really drawn: the pixels of "l" differ from the upright ones.
            auto draw = [](const QFont& font) {
                // A new QImage has undefined contents. Without the fill the comparison below could
                // find differences that have nothing to do with the text.
                QImage image(60, 60, QImage::Format_RGB32);
                image.fill(Qt::white);
                QPainter painter(&image);
                painter.setFont(font);
                painter.setPen(Qt::black);
                painter.drawText(QRect(0, 0, 60, 60), Qt::AlignCenter, QStringLiteral("l"));
                return image;
            };
            EXPECT_NE(draw(slanted.Font), draw(upright.Font)) << int(style);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Text drawing

TEST(TextEffects, ShadowPlanForTheEffectStyles)
{
    const TColor red = 0x000000C8;   // (200, 0, 0)
    // The depth is the font size over 12, here 36 / 12 = 3. It gives one shadow per pixel of
    // offset, listed from the farthest to the nearest, and an alpha of 200 / 3 = 66, cut to a
    // whole number.
    TTextEffectPlan plan = PlanTextEffect(4, red, 36);
    EXPECT_EQ(plan.Depth, 3);
    EXPECT_EQ(plan.Offsets, std::vector<QPoint>({{3, 3}, {2, 2}, {1, 1}}));
    EXPECT_EQ(plan.ShadowColor, QColor(200, 0, 0, 66));
    EXPECT_EQ(plan.TextColor, QColor(200, 0, 0, 255));
    EXPECT_EQ(plan.Shrink, 3);

    plan = PlanTextEffect(4, red, 30);   // 2.5 rounds to even
    EXPECT_EQ(plan.Depth, 2);
    EXPECT_EQ(plan.Offsets, std::vector<QPoint>({{2, 2}, {1, 1}}));
    EXPECT_EQ(plan.ShadowColor.alpha(), 100);

    // 5 / 12 would round to 0. The depth is held at 1 or more, which keeps one shadow and also
    // keeps the division for the alpha valid.
    plan = PlanTextEffect(4, red, 5);
    EXPECT_EQ(plan.Depth, 1);
    EXPECT_EQ(plan.Offsets, std::vector<QPoint>({{1, 1}}));
    EXPECT_EQ(plan.ShadowColor.alpha(), 200);

    // Size 24 gives a depth of 2. Style 0 still reports a shadow colour with alpha 135, so whether
    // there is a shadow has to be read from Offsets and not from the colour.
    const struct {
        int Style;
        size_t Shadows;
        int Alpha;
        bool Black;
        int Shrink;
    } styles[] = {
        {0, 0, 135, false, 0}, {1, 1, 135, true, 2}, {2, 1, 135, false, 2}, {3, 2, 100, true, 2},
        {5, 2, 255, true, 2},  {6, 2, 255, false, 2},
    };
    for (const auto& s : styles) {
        plan = PlanTextEffect(s.Style, red, 24);
        EXPECT_EQ(plan.Offsets.size(), s.Shadows) << s.Style;
        EXPECT_EQ(plan.ShadowColor.alpha(), s.Alpha) << s.Style;
        // QColor::rgb() reports full opacity whatever the alpha is, as qRgb does, so only the
        // three colour channels are compared here.
        EXPECT_EQ(plan.ShadowColor.rgb() == qRgb(0, 0, 0), s.Black) << s.Style;
        EXPECT_EQ(plan.Shrink, s.Shrink) << s.Style;
    }
    // Style 6: the text colour with its lightness moved by 80 (up when below 176).
    plan = PlanTextEffect(6, red, 24);
    uint8_t h, s, l;
    TImageUtils::RGBToHSLBytes(uint8_t(plan.ShadowColor.red()), uint8_t(plan.ShadowColor.green()),
                               uint8_t(plan.ShadowColor.blue()), h, s, l);
    // Lightness runs from 0 to 255, and (200, 0, 0) has (200 + 0) / 2 = 100. The tolerance of 2
    // absorbs rounding in the conversion to HSL bytes and back.
    EXPECT_NEAR(l, 100 + 80, 2);
    plan = PlanTextEffect(6, 0x00F0F0F0, 24);
    TImageUtils::RGBToHSLBytes(uint8_t(plan.ShadowColor.red()), uint8_t(plan.ShadowColor.green()),
                               uint8_t(plan.ShadowColor.blue()), h, s, l);
    // Grey 240 is above the limit and moves down to 160. The limit keeps the result within a byte:
    // 175 + 80 is exactly 255.
    EXPECT_NEAR(l, 240 - 80, 2);
}

TEST(TextEffects, AlignmentForTheReadingDirection)
{
    // Near is the side where reading starts, so it swaps edges with the direction. Value 0 maps to
    // Near or Far such that the text stays at the left in both directions, value 1 such that it
    // stays at the right.
    EXPECT_EQ(AlignmentToStringAlignment(0, false), TStringAlignment::Near);
    EXPECT_EQ(AlignmentToStringAlignment(0, true), TStringAlignment::Far);
    EXPECT_EQ(AlignmentToStringAlignment(1, false), TStringAlignment::Far);
    EXPECT_EQ(AlignmentToStringAlignment(1, true), TStringAlignment::Near);
    EXPECT_EQ(AlignmentToStringAlignment(2, false), TStringAlignment::Center);
    EXPECT_EQ(AlignmentToStringAlignment(2, true), TStringAlignment::Center);
}

// The columns that hold pixels of the colour.
std::pair<int, int> ColumnsOf(const QImage& image, const std::function<bool(QRgb)>& match)
{
    // These start values survive when nothing matches, so a last column of -1 means that the
    // colour is absent. Callers test for that before they trust the first column.
    int first = image.width();
    int last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(image.pixel(x, y))) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

TEST_F(Fonts, DrawsTextAndShadowsWhereTheFormatSays)
{
    const TGPFont font = GDIPlusFontFromTFont(QStringLiteral("DejaVu Sans"), fsBold, true, 20);
    // White fails on green and black fails on red, so background and shadow are both excluded.
    // Blended edge pixels may be missed, which is why the position checks leave some room.
    const auto isText = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 60; };
    // This needs an opaque black shadow, as style 5 has. At alpha 135 black over white would give
    // about 120 and go unnoticed.
    const auto isShadow = [](QRgb p) { return qRed(p) < 40 && qGreen(p) < 40 && qBlue(p) < 40; };

    QImage canvas(300, 60, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The inner block ends the painter before the canvas is read or filled again.
        QPainter painter(&canvas);
        EXPECT_EQ(DrawTextWithEffect(painter, QStringLiteral("Hi"), font, false, 5, nullptr, 0x000000FF, 0, 0, 300, 60,
                                     20),
                  TGPStatus::Ok);
    }
    const auto text = ColumnsOf(canvas, isText);
    const auto shadow = ColumnsOf(canvas, isShadow);
    ASSERT_GE(text.second, 0);
    ASSERT_GE(shadow.second, 0);
    EXPECT_LT(text.first, 20);            // near: at the left
    EXPECT_GT(shadow.second, text.second);   // the shadow lies to the lower right

    // Right to left turns near into the right edge.
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        DrawTextWithEffect(painter, QStringLiteral("Hi"), font, true, 0, nullptr, 0x000000FF, 0, 0, 300, 60, 20);
    }
    // The canvas is 300 wide, so the whole text lies in its last 49 columns.
    EXPECT_GT(ColumnsOf(canvas, isText).first, 250);
    EXPECT_EQ(ColumnsOf(canvas, isShadow).second, -1);   // style 0 has no shadow

    TGPStringFormat centred;
    centred.Alignment = TStringAlignment::Center;
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        DrawTextWithEffect(painter, QStringLiteral("Hi"), font, false, 0, &centred, 0x000000FF, 0, 0, 300, 60, 20);
    }
    const auto middle = ColumnsOf(canvas, isText);
    EXPECT_NEAR((middle.first + middle.second) / 2, 150, 6);

    // A failed font draws nothing and says why; so does a surface that is not open.
    canvas.fill(Qt::white);
    const TGPFont missing = GDIPlusFontFromTFont(QStringLiteral("No Such Family 4711"), 0, false, 20);
    {
        QPainter painter(&canvas);
        // The font's own status comes back unchanged. Style 5 would leave black pixels, so their
        // absence below shows that the shadow was not drawn either.
        EXPECT_EQ(DrawTextWithEffect(painter, QStringLiteral("Hi"), missing, false, 5, nullptr, 0x000000FF, 0, 0, 300,
                                     60, 20),
                  TGPStatus::FontFamilyNotFound);
    }
    EXPECT_EQ(ColumnsOf(canvas, isShadow).second, -1);
    // A QPainter built without a device is not active until begin() is called.
    QPainter closed;
    EXPECT_EQ(DrawTextWithEffect(closed, QStringLiteral("Hi"), font, false, 0, nullptr, 0, 0, 0, 10, 10, 20),
              TGPStatus::WrongState);

    TWOCFont wocFont;
    wocFont.SetName("Arial");
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        EXPECT_EQ(DrawWOCFontText(painter, QStringLiteral("Hi"), wocFont, false, 0, nullptr, 0x000000FF, 0, 0, 300,
                                  60, 20),
                  TGPStatus::Ok);
        // The unknown family is reported through the status and not by an exception, and the text
        // drawn just before stays on the canvas, as the last check shows.
        EXPECT_EQ(DrawTFontText(painter, QStringLiteral("Hi"), QFont(QStringLiteral("No Such Family 4711")), false, 0,
                                nullptr, 0x000000FF, 0, 0, 300, 60, 20),
                  TGPStatus::FontFamilyNotFound);
    }
    EXPECT_GE(ColumnsOf(canvas, isText).second, 0);
}

TEST_F(Fonts, TextFitsRect)
{
    const TGPFont font = GDIPlusFontFromTFont(QStringLiteral("DejaVu Sans"), 0, true, 16);
    EXPECT_TRUE(TextFitsRect("Hello", QRectF(0, 0, 200, 40), font, nullptr));
    // Text and height are the same as above, so only the width of 20 can change the answer.
    EXPECT_FALSE(TextFitsRect("Hello", QRectF(0, 0, 20, 40), font, nullptr));
    // Wrapped onto more lines than the height holds.
    EXPECT_FALSE(TextFitsRect("one two three four five six", QRectF(0, 0, 60, 30), font, nullptr));
    // The same text and width with more height now fits, which shows that the height alone made
    // the previous call fail.
    EXPECT_TRUE(TextFitsRect("one two three four five six", QRectF(0, 0, 60, 400), font, nullptr));
    // Marked UTF-8.
    EXPECT_TRUE(TextFitsRect("\xEF\xBB\xBF\xC3\xA4\xC3\xB6", QRectF(0, 0, 200, 40), font, nullptr));
    // The rectangle is ample and the text is one letter, so the refusal comes from the failed
    // status of the font.
    EXPECT_FALSE(TextFitsRect("x", QRectF(0, 0, 200, 40), TGPFont{QFont(), TGPStatus::FontFamilyNotFound, 16},
                              nullptr));
}

} // namespace
} // namespace woc
