/*
 * Pins the text layer that carries Unicode in byte strings: plain ASCII stays unmarked, other text
 * starts with the bytes EF BB BF, and unmarked bytes are read as Windows-1252. Many tests encode
 * with WideToUtf8, pass the bytes through a helper and decode with Utf8ToWide to compare. The
 * second half covers placeholder formatting, number parsing, hex dumps and measuring or drawing
 * text. Formatting depends on process-wide separators, which the fixture sets back to their
 * defaults before each test.
 */
#include "foundation/text/date_format.h"
#include "foundation/text/utf8_text.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace woc {
namespace {

// Takes ints because values such as 0xEF would not fit a signed char in a braced list.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

const QString kGrinning = QString::fromUcs4(U"\U0001F600"); // beyond U+FFFF: two surrogates

// Formatting reads the process-wide separators: fix them, never the host's.
class TextTest : public ::testing::Test {
protected:
    // Runs before each test, so the changed separators in FormatUsesTheProcessSeparators do not
    // reach the next TextTest.
    void SetUp() override { SetDefaultFormatSettings(TFormatSettings()); }
};

struct EncodeCase {
    const char* name;
    QString wide;
    QByteArray bytes;
};

// Each case is checked in both directions. Surrogates are encoded separately, so U+1F600 becomes
// D83D and DE00, then ED A0 BD and ED B8 80, six bytes where standard UTF-8 has four.
TEST_F(TextTest, WideToUtf8MarksOnlyTextThatNeedsIt)
{
    const EncodeCase cases[] = {
        {"ascii", QStringLiteral("abc"), "abc"},
        {"empty", QString(), QByteArray()},
        {"umlaut", QStringLiteral("ä"), Bytes({0xEF, 0xBB, 0xBF, 0xC3, 0xA4})},
        {"mixed", QStringLiteral("aä€"), Bytes({0xEF, 0xBB, 0xBF, 0x61, 0xC3, 0xA4, 0xE2, 0x82, 0xAC})},
        // Each surrogate on its own, three bytes each.
        {"beyond BMP", kGrinning, Bytes({0xEF, 0xBB, 0xBF, 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WideToUtf8(c.wide), c.bytes);
        EXPECT_EQ(Utf8ToWide(c.bytes), c.wide);
    }
}

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    bool raw;
    QString wide;
};

// The mark counts only at the very start. After it the bytes must be valid to the end: a cut or
// stray sequence turns the whole result into DECERR and not just the bad character. With raw set,
// the same bytes, mark included, are read through the code page instead. The standard four-byte
// form is accepted as well, although the encoder does not write it.
TEST_F(TextTest, Utf8ToWideDecodesMarkedAndAnsiText)
{
    const DecodeCase cases[] = {
        {"bare mark", Bytes({0xEF, 0xBB, 0xBF}), false, QString()},
        {"undecodable", Bytes({0xEF, 0xBB, 0xBF, 0xFF}), false, QStringLiteral("DECERR")},
        {"undecodable raw", Bytes({0xEF, 0xBB, 0xBF, 0xFF}), true, QStringLiteral("ï»¿ÿ")},
        {"ends inside a sequence", Bytes({0xEF, 0xBB, 0xBF, 0x61, 0xC3}), false, QStringLiteral("DECERR")},
        {"bad continuation", Bytes({0xEF, 0xBB, 0xBF, 0xE2, 0x82, 0x41}), false, QStringLiteral("DECERR")},
        {"stray continuation", Bytes({0xEF, 0xBB, 0xBF, 0x80}), false, QStringLiteral("DECERR")},
        {"standard 4-byte form", Bytes({0xEF, 0xBB, 0xBF, 0xF0, 0x9F, 0x98, 0x80}), false, kGrinning},
        {"ANSI E4", Bytes({0xE4}), false, QStringLiteral("ä")},
        {"ANSI 80 is the euro sign", Bytes({0x80, 0x9F}), false, QStringLiteral("€Ÿ")},
        {"unmarked ascii", "abc", false, QStringLiteral("abc")},
        {"mark not at the start", Bytes({0x41, 0xEF, 0xBB, 0xBF}), false, QStringLiteral("Aï»¿")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToWide(c.bytes, c.raw), c.wide);
    }
}

// A lone surrogate survives because surrogates are encoded one by one. A standard UTF-8 converter
// would replace it. U+07FF is the last character that fits two bytes.
TEST_F(TextTest, RoundTripsEveryText)
{
    const QString texts[] = {
        QStringLiteral("abc"), QStringLiteral("Größe 10 €"), kGrinning + QStringLiteral("x"),
        QString(QChar(0xD800)) /* a lone surrogate */, QStringLiteral("\u200F\u05D0"), QString(QChar(0x7FF)),
    };
    for (const QString& t : texts)
        EXPECT_EQ(Utf8ToWide(WideToUtf8(t)), t) << t.toStdString();
}

TEST_F(TextTest, MarkHelpers)
{
    const QByteArray mark = Bytes({0xEF, 0xBB, 0xBF});
    EXPECT_TRUE(HasUtf8Bom(mark + "x"));
    EXPECT_FALSE(HasUtf8Bom("x" + mark));
    EXPECT_FALSE(HasUtf8Bom(Bytes({0xEF, 0xBB})));
    EXPECT_EQ(AddUtf8Bom(mark + "x"), mark + "x");
    // The second argument skips the check for an existing mark, so the text ends up with two.
    EXPECT_EQ(AddUtf8Bom(mark + "x", true), mark + mark + "x");
    EXPECT_EQ(AddUtf8Bom("x"), mark + "x");
    EXPECT_EQ(StripUtf8Bom("abcd"), "abcd");
    // Forced stripping cuts three bytes without looking at them, so it is only for text known to
    // be marked.
    EXPECT_EQ(StripUtf8Bom("abcd", true), "d");
    EXPECT_EQ(StripUtf8Bom(mark + "x"), "x");
}

// A character without a byte in the code page becomes a question mark, and IsAnsiCodePageText
// tells beforehand whether that would happen.
TEST_F(TextTest, AnsiCodePage)
{
    EXPECT_EQ(WideToAnsi(QStringLiteral("€äŸ")), Bytes({0x80, 0xE4, 0x9F}));
    EXPECT_EQ(WideToAnsi(QStringLiteral("aĀb")), "a?b");
    EXPECT_TRUE(IsAnsiCodePageText(QStringLiteral("Größe €")));
    EXPECT_FALSE(IsAnsiCodePageText(QStringLiteral("Ā")));
    EXPECT_FALSE(IsAnsiCodePageText(QString(QChar(0x80)))); // U+0080 has no byte in 1252
    EXPECT_TRUE(HasNonAsciiChars(QStringLiteral("aä")));
    EXPECT_FALSE(HasNonAsciiChars(QStringLiteral("a~")));
    // Key material: byte n is character n, no code page.
    EXPECT_EQ(AnsiBytesToWide(Bytes({0x80})), QString(QChar(0x80)));
    // Only the low byte of each character is kept, so 0x1280 gives 0x80. The two conversions are
    // inverse to each other only for characters up to U+00FF.
    EXPECT_EQ(WideLowBytesToAnsi(QString(QChar(0x1280))), Bytes({0x80}));
    EXPECT_EQ(WideFromPWideChar(u"abc"), QStringLiteral("abc"));
    EXPECT_EQ(WideFromPWideChar(nullptr), QString());
}

// Byte texts, wide texts and single characters may be mixed, and the result is marked only if it
// needs it. Numbers and booleans are refused rather than converted, even when usable arguments
// come before them.
TEST_F(TextTest, ConcatArgsRejectsArgumentsWithoutText)
{
    const QByteArray marked = WideToUtf8(QStringLiteral("ä"));
    EXPECT_EQ(Utf8ToWide(ConcatArgsToUtf8({marked, 'b', QChar(u'ç'), "d", QStringLiteral("é")})),
              QStringLiteral("äbçdé"));
    EXPECT_EQ(ConcatArgsToUtf8({"a", QByteArray("b")}), "ab");
    try {
        ConcatArgsToUtf8({QByteArray("x"), 'c', 5});
        FAIL() << "an integer has no text form";
    } catch (const EConcatArgError& e) {
        EXPECT_STREQ(e.what(), "CCU8-NWS");
    }
    EXPECT_THROW(ConcatArgsToWide({1.5}), EConcatArgError);
    EXPECT_THROW(ConcatArgsToWide({true}), EConcatArgError);
}

TEST_F(TextTest, FormatUtf8MarksOnlyWhenNeeded)
{
    // The forced mark on pure ASCII makes a text that WideToUtf8 would not produce. The formatted
    // result is encoded afresh and loses it.
    const QByteArray forcedMark = AddUtf8Bom("abc", true);
    EXPECT_EQ(FormatUtf8("%s", {forcedMark}), "abc");
    const QByteArray umlaut = WideToUtf8(QStringLiteral("Größe"));
    EXPECT_EQ(FormatUtf8("%s", {umlaut}), umlaut);
    EXPECT_EQ(Utf8ToWide(FormatUtf8(WideToUtf8(QStringLiteral("ä %s")), {"x"})), QStringLiteral("ä x"));
}

struct FormatCase {
    const char* format;
    TVarRecArray args;
    QString expected;
};

// Width pads on the left, or on the right with a minus sign, and precision means something
// different per type: minimum digits for %d and %x, decimals for %f and %n, significant digits for
// %e, maximum length for %s. An explicit index also moves the running position, so after %1:s and
// %0:s a bare %s takes argument 1 again. A star takes the width from the argument list ahead of
// the value. Surplus arguments are ignored.
TEST_F(TextTest, FormatPlaceholders)
{
    int marker = 0;
    // Ties such as 2.5, 0.25 and 0.125 are exact in binary and round away from zero. 2.675 is
    // stored slightly too low and rounds down. Rounding comes before grouping, so -999.5 without
    // decimals becomes -1,000. An int of -1 is taken as 32 bits, giving FFFFFFFF and 4294967295.
    const FormatCase cases[] = {
        {"%d", {42}, QStringLiteral("42")},
        {"%d", {int64_t(-9000000000)}, QStringLiteral("-9000000000")},
        {"[%5d]", {42}, QStringLiteral("[   42]")},
        {"[%-5d]", {42}, QStringLiteral("[42   ]")},
        {"%.3d", {-7}, QStringLiteral("-007")},
        {"%x", {255}, QStringLiteral("FF")},
        {"%.4x", {255}, QStringLiteral("00FF")},
        {"%x", {-1}, QStringLiteral("FFFFFFFF")},
        {"%u", {-1}, QStringLiteral("4294967295")},
        {"%.2f", {2.5}, QStringLiteral("2.50")},
        {"%f", {1.0 / 3}, QStringLiteral("0.33")},
        {"%.0f", {2.5}, QStringLiteral("3")},    // half away from zero
        {"%.1f", {0.25}, QStringLiteral("0.3")},
        {"%.1f", {-0.25}, QStringLiteral("-0.3")},
        {"%.2f", {0.125}, QStringLiteral("0.13")},
        {"%.2f", {2.675}, QStringLiteral("2.67")}, // the double lies below the tie
        {"%.2f", {9.999}, QStringLiteral("10.00")},
        {"%e", {1234.5}, QStringLiteral("1.23450000000000E+003")},
        {"%.3e", {-0.00123}, QStringLiteral("-1.23E-003")},
        {"%g", {0.5}, QStringLiteral("0.5")},
        {"%g", {1e20}, QStringLiteral("1E020")},
        {"%n", {1234567.891}, QStringLiteral("1,234,567.89")},
        {"%.0n", {-999.5}, QStringLiteral("-1,000")},
        {"%m", {TVarRec::Currency(-12.5)}, QStringLiteral("($12.50)")},
        {"%m", {TVarRec::Currency(1234)}, QStringLiteral("$1,234.00")},
        {"%s|%s", {"a", QStringLiteral("b")}, QStringLiteral("a|b")},
        {"%.2s", {"abcdef"}, QStringLiteral("ab")},
        {"[%4s]", {"ab"}, QStringLiteral("[  ab]")},
        {"%1:s %0:s %s", {"a", "b"}, QStringLiteral("b a b")},
        {"[%*d]", {4, 7}, QStringLiteral("[   7]")},
        {"100%%", {}, QStringLiteral("100%")},
        {"%s", {"x", "surplus", 3}, QStringLiteral("x")},
        {"%s", {'c'}, QStringLiteral("c")},
        {"%s", {TVarRec::Variant(QVariant(12))}, QStringLiteral("12")},
        {"%p", {static_cast<const void*>(&marker)}, QStringLiteral("%1").arg(reinterpret_cast<quintptr>(&marker), 16, 16, QChar(u'0')).toUpper()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatUtf8ToWide(c.format, c.args), c.expected);
    }
}

// The argument type must suit the placeholder: an integer is not widened for %f, and text is not
// parsed for %d. The remaining cases are a missing argument, a percent sign at the end, an unknown
// letter, and index 2 with only one argument.
TEST_F(TextTest, FormatErrors)
{
    EXPECT_THROW(FormatUtf8("%d", {"text"}), EFormatError);
    EXPECT_THROW(FormatUtf8("%s", {}), EFormatError);
    EXPECT_THROW(FormatUtf8("%f", {3}), EFormatError);
    EXPECT_THROW(FormatUtf8("%s %", {"a"}), EFormatError);
    EXPECT_THROW(FormatUtf8("%q", {1}), EFormatError);
    EXPECT_THROW(FormatUtf8("%2:s", {"a"}), EFormatError);
}

TEST_F(TextTest, FormatUsesTheProcessSeparators)
{
    TFormatSettings fs;
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = '.';
    fs.CurrencyString = WideToUtf8(QStringLiteral("€"));
    // Format 3 puts the symbol after the amount with a blank between them, and negative format 8
    // does the same with a leading minus.
    fs.CurrencyFormat = 3;
    fs.NegCurrFormat = 8;
    SetDefaultFormatSettings(fs);
    EXPECT_EQ(FormatUtf8ToWide("%.2f", {1.5}), QStringLiteral("1,50"));
    EXPECT_EQ(FormatUtf8ToWide("%n", {1234.5}), QStringLiteral("1.234,50"));
    EXPECT_EQ(FormatUtf8ToWide("%m", {TVarRec::Currency(1234.5)}), QStringLiteral("1.234,50 €"));
    EXPECT_EQ(FormatUtf8ToWide("%m", {TVarRec::Currency(-1.5)}), QStringLiteral("-1,50 €"));
}

TEST_F(TextTest, GeneralNumberFormat)
{
    const struct {
        double value;
        int precision;
        QString expected;
    } cases[] = {
        {1.5, 4, QStringLiteral("1.5")},        {1234.5678, 4, QStringLiteral("1235")},
        {12345.6, 4, QStringLiteral("1.235E4")}, {0.0000125, 4, QStringLiteral("0.0000125")},
        {0.00000125, 4, QStringLiteral("1.25E-6")}, {-2.0, 4, QStringLiteral("-2")},
        {0.0, 4, QStringLiteral("0")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToWideGeneral(c.value, c.precision), c.expected) << c.value;
}

TEST_F(TextTest, HelpersOnMarkedText)
{
    const QByteArray groesse = WideToUtf8(QStringLiteral("  Größe\t "));
    EXPECT_EQ(TrimUtf8ToWide(groesse), QStringLiteral("Größe"));
    EXPECT_EQ(TrimRightUtf8ToWide(groesse), QStringLiteral("  Größe"));
    EXPECT_EQ(TrimUtf8(" abc "), "abc");
    EXPECT_EQ(Utf8ToWide(UpperCaseUtf8(WideToUtf8(QStringLiteral("grün ä")))), QStringLiteral("GRÜN Ä"));
    EXPECT_EQ(UpperCaseUtf8("abc"), "ABC");
    // Length counts UTF-16 units and not visible characters or bytes: two surrogates and one
    // umlaut make 3, and the mark is not counted.
    EXPECT_EQ(Utf8Length(WideToUtf8(kGrinning + QStringLiteral("ä"))), 3);
    // With trimming the length is 2, which is below 3. Without it the blanks make it 4.
    EXPECT_TRUE(IsUtf8ShorterThan(" ab ", true, 3));
    EXPECT_FALSE(IsUtf8ShorterThan(" ab ", false, 3));
    // Containment ignores case beyond ASCII too, so Ö finds ö. An empty search text is never
    // contained.
    EXPECT_TRUE(ContainsUtf8Text(WideToUtf8(QStringLiteral("Größe")), WideToUtf8(QStringLiteral("RÖß"))));
    EXPECT_FALSE(ContainsUtf8Text("abc", ""));
    EXPECT_TRUE(SameUtf8Text(WideToUtf8(QStringLiteral("ÄBC")), WideToUtf8(QStringLiteral("äbc"))));
    EXPECT_FALSE(SameUtf8Text("abc", "abd"));
    EXPECT_TRUE(MatchesRegExprUtf8("^[0-9]{5}$", "12345"));
    EXPECT_TRUE(MatchesRegExprUtf8(WideToUtf8(QStringLiteral("ö")), WideToUtf8(QStringLiteral("Köln"))));
    EXPECT_FALSE(MatchesRegExprUtf8("^[0-9]{5}$", "1234"));
    // A malformed pattern counts as no match and does not throw. The pattern is the first
    // argument, and without anchors it may match anywhere in the text.
    EXPECT_FALSE(MatchesRegExprUtf8("([", "x"));
    EXPECT_TRUE(SameWideStr(QStringLiteral("a"), QStringLiteral("a")));
    EXPECT_FALSE(SameWideStr(QStringLiteral("a"), QStringLiteral("A")));
    EXPECT_EQ(IntToWide(-12), QStringLiteral("-12"));
    // The cast comes before the shift because 1 << 40 would overflow an int.
    EXPECT_EQ(IntToAnsiStr(int64_t(1) << 40), "1099511627776");
    EXPECT_EQ(WideLength(kGrinning), 2);
}

// The text has 5 characters in 10 bytes including the mark, so counting bytes would fail here.
// Index 0 behaves like 1, a count past the end is cut off, and a zero or negative count or a start
// behind the last character gives an empty text.
TEST_F(TextTest, CopyCountsCharactersFromOne)
{
    const QByteArray text = WideToUtf8(QStringLiteral("äbcdé"));
    const struct {
        int index, count;
        QString expected;
    } cases[] = {
        {1, 2, QStringLiteral("äb")}, {0, 2, QStringLiteral("äb")}, {4, 10, QStringLiteral("dé")},
        {5, 1, QStringLiteral("é")},  {6, 1, QString()},            {2, 0, QString()},
        {2, -1, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CopyUtf8ToWide(text, c.index, c.count), c.expected) << c.index << "," << c.count;
    EXPECT_EQ(CopyUtf8(text, 2, 3), "bcd");
}

// The default -1 differs from each valid expected value, so a rejected text is recognisable.
// Leading blanks, a mark and the $ prefix are accepted, but a trailing blank is not. 2147483648 is
// one above the int range and gives the default, while -2147483648 just fits.
TEST_F(TextTest, Utf8ToIntDef)
{
    const struct {
        QByteArray text;
        int expected;
    } cases[] = {
        {AddUtf8Bom("42", true), 42}, {"4x", -1},          {" 7", 7},
        {"-12", -12},                 {"$1F", 31},         {"", -1},
        {"2147483648", -1},           {"-2147483648", INT32_MIN}, {"7 ", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToIntDef(c.text, -1), c.expected) << c.text.toStdString();
}

TEST_F(TextTest, DirectionMarksAndDumps)
{
    EXPECT_EQ(AppendDirMark(QStringLiteral("x"), true), QStringLiteral("x\u200F"));
    EXPECT_EQ(AppendDirMark(QStringLiteral("x"), false), QStringLiteral("x"));
    // The mark goes before each parenthesis, not around the whole text, so both take the
    // right-to-left direction.
    EXPECT_EQ(ParenthesizeWithDirMark(QStringLiteral("x"), true), QStringLiteral("\u200F(x\u200F)"));
    EXPECT_EQ(ParenthesizeWithDirMark(QStringLiteral("x"), false), QStringLiteral("(x)"));
    EXPECT_EQ(AnsiToHexDump("AB"), "41(A) 42(B)");
    EXPECT_EQ(AnsiToHexDump(""), "");
    EXPECT_EQ(WideToHexDump(QStringLiteral("a")), "0061(a)");
    // The dump repeats each character in parentheses, so a non-ASCII one makes the dump itself
    // marked UTF-8 and it has to be decoded before comparing.
    EXPECT_EQ(Utf8ToWide(WideToHexDump(QStringLiteral("aä"))), QStringLiteral("0061(a) 00E4(ä)"));
}

// Expected widths come from the same QFontMetrics as the results, so the test does not depend on
// which font is really installed.
TEST_F(TextTest, CanvasHelpers)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    const QFontMetrics fm(font);
    const QString lines[] = {QStringLiteral("a"), QStringLiteral("bbbb"), QStringLiteral("cc"),
                             QStringLiteral("dddddddd"), QStringLiteral("e")};
    int widest = 0;
    for (const QString& l : lines)
        widest = std::max(widest, fm.horizontalAdvance(l));
    // Breaks of every kind, at odd and even positions.
    EXPECT_EQ(MaxLineTextWidth(fm, QStringLiteral("a\r\nbbbb\rcc\ndddddddd\n\ne")), widest);
    EXPECT_EQ(MaxLineTextWidth(fm, QStringLiteral("\ndddddddd")), fm.horizontalAdvance(QStringLiteral("dddddddd")));
    EXPECT_EQ(MaxLineTextWidth(fm, QString()), 0);

    EXPECT_EQ(Utf8TextWidth(fm, WideToUtf8(QStringLiteral("Größe"))), fm.horizontalAdvance(QStringLiteral("Größe")));
    // Unmarked bytes go through the code page. The literal is split because the letter e is a hex
    // digit and would be read as part of the \xDF escape.
    EXPECT_EQ(Utf8TextWidth(fm, QByteArray("Gr\xF6\xDF" "e")), fm.horizontalAdvance(QStringLiteral("Größe")));

    QImage image(80, 30, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the background must be filled before a changed pixel
    // can prove anything.
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        Utf8TextOut(p, 2, 2, WideToUtf8(QStringLiteral("Ä")));
    }
    // Only the presence of some non-white pixel is checked, as the exact shape depends on the font
    // and its rendering.
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; ++y)
        for (int x = 0; x < image.width() && !drawn; ++x)
            drawn = image.pixel(x, y) != QColor(Qt::white).rgb();
    EXPECT_TRUE(drawn);
}

} // namespace
} // namespace woc
