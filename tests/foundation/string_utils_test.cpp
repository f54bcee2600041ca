/*
 * Pins the edge cases of the byte and wide string helpers: splitting, joining, cutting parts out
 * of texts, positions, comparisons and size formatting. The tests share no state, and most run a
 * table of inputs through one function. The expected values fix conventions that differ between
 * the helpers, such as positions counted from one, parts counted from zero, and different answers
 * for "not found".
 */
#include "foundation/text/string_utils.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace woc;

// n separators give n + 1 parts, so an empty text still gives one empty part. An empty separator
// never matches and leaves the text whole.
TEST(StringUtils, SplitKeepsTrailingAndEmptyParts)
{
    struct Case {
        QByteArray text, separator;
        TByteStringArray expected;
    };
    const Case cases[] = {
        {"a,b,", ",", {"a", "b", ""}},
        {"", ",", {""}},
        {"a<>b<>c", "<>", {"a", "b", "c"}},
        {"aaa", "aa", {"", "a"}},     // left to right, no overlap
        {"abc", "", {"abc"}},
        {",", ",", {"", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitToStringArray(c.text, c.separator), c.expected) << c.text.constData();
    // QString() compares equal to an empty string, so the last part may be null or merely empty.
    EXPECT_EQ(SplitToWideStringArray(QStringLiteral("ä|ö|"), QStringLiteral("|")),
              (QStringList{QStringLiteral("ä"), QStringLiteral("ö"), QString()}));
}

TEST(StringUtils, JoinAll)
{
    EXPECT_EQ(JoinAnsiArray({"a", "", "b"}, "-"), QByteArray("a--b"));
    EXPECT_EQ(JoinWideArray({QStringLiteral("x")}, QStringLiteral(", ")), QStringLiteral("x"));
    EXPECT_EQ(JoinWithCommas({"a", "b", "c"}), QByteArray("a, b, c"));
    // Joining no items with commas is an error, unlike the other joins, which give an empty text
    // when nothing is left.
    EXPECT_THROW(JoinWithCommas({}), std::out_of_range);
}

// Items are trimmed, and blank ones drop out before the separators are chosen. The first separator
// then stands between the first two remaining items, the last one before the final item, and the
// ordinary one elsewhere: four items with F and L give 1F2,3L4. An empty first or last separator
// means the ordinary one is used in its place.
TEST(StringUtils, JoinNonEmpty)
{
    struct Case {
        QStringList items;
        QString separator, first, last, expected;
    };
    const QString br = QStringLiteral("<br>");
    const Case cases[] = {
        {{" ", " a ", "\tb "}, " ", {}, {}, "a b"},
        {{"1", "2", "3"}, br, "<br><br>", {}, "1<br><br>2<br>3"},
        {{"1", "", "2"}, br, "<br><br>", {}, "1<br><br>2"},
        {{"1", "2", "3", "4"}, ",", "F", "L", "1F2,3L4"},
        {{"1", "2"}, ",", "F", "L", "1L2"},   // two items: the last separator wins
        {{"1", "2"}, ",", "F", {}, "1F2"},
        {{"only"}, ",", "F", "L", "only"},
        {{" ", ""}, ",", {}, {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinNonEmptyWide(c.items, c.separator, c.first, c.last), c.expected) << c.expected.toStdString();

    EXPECT_EQ(JoinNonEmptyWithBlank({" ", " a ", " b "}), QStringLiteral("a b"));
    EXPECT_EQ(JoinNonEmptyWithLineBreaks({"a", "b", "c"}), QStringLiteral("a\r\nb\r\nc"));
    EXPECT_EQ(JoinNonEmptyWithBreaks({"a", "b", "c"}), QStringLiteral("a<br><br>b<br>c"));
    EXPECT_EQ(JoinNonEmptyAnsiWithLineBreaks({"a", " ", "b", "c"}), QByteArray("a\r\n\r\nb\r\nc"));
}

// Parts count from zero, and a number outside the range gives an empty text. A text without the
// separator is the exception: it comes back whole even for part 5.
TEST(StringUtils, DelimitedPart)
{
    struct Case {
        QByteArray text;
        int number;
        QByteArray expected;
    };
    const Case cases[] = {
        {"a;b;c", 0, "a"}, {"a;b;c", 1, "b"}, {"a;b;c", 2, "c"}, {"a;b;c", 3, ""}, {"a;b;c", -1, ""},
        {"abc", 0, "abc"}, {"abc", 5, "abc"}, {";x", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDelimitedPart(c.text, ";", c.number), c.expected) << c.text.constData() << " " << c.number;
}

// A missing end marker lets the result run to the end of the text, whereas a missing or empty
// start marker gives nothing, even when the markers are to be included.
TEST(StringUtils, TextBetween)
{
    struct Case {
        QByteArray text, start, end;
        bool include;
        QByteArray expected;
    };
    const Case cases[] = {
        {"x<a>body</a>y", "<a>", "</a>", false, "body"},
        {"x<a>body</a>y", "<a>", "</a>", true, "<a>body</a>"},
        {"x<a>body", "<a>", "</a>", false, "body"},
        {"x<a>body", "<a>", "</a>", true, "<a>body"},
        {"</a>x<a>b</a>", "<a>", "</a>", false, "b"},   // the end marker after the start
        {"no markers", "<a>", "</a>", false, ""},       // missing start: empty, no overrun
        {"no markers", "", "</a>", true, ""},
        {"[]", "[", "]", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractTextBetween(c.text, c.start, c.end, c.include), c.expected) << c.text.constData();
}

TEST(StringUtils, UrlParts)
{
    EXPECT_EQ(ExtractUrlHost("https://lab.example.com:8443/order/send?x=1"), QByteArray("lab.example.com:8443"));
    // The host ends at whichever of slash and question mark comes first. Searching for the slash
    // alone would take part of the query along.
    EXPECT_EQ(ExtractUrlHost("lab.example.com?x=/y"), QByteArray("lab.example.com"));
    EXPECT_EQ(ExtractUrlHost("http://host"), QByteArray("host"));
    EXPECT_EQ(ExtractLastUrlSegment("http://h/a/b/file.zip"), QByteArray("file.zip"));
    EXPECT_EQ(ExtractLastUrlSegment("file.zip"), QByteArray("file.zip"));
    EXPECT_EQ(ExtractLastUrlSegment("http://h/a/"), QByteArray(""));
}

TEST(StringUtils, LastCharPosIsOneBased)
{
    EXPECT_EQ(LastCharPos('a', "abca"), 4);
    EXPECT_EQ(LastCharPos('a', "a"), 1);
    // Not found is -1 although the positions start at 1, so a test against 0 would not detect it.
    EXPECT_EQ(LastCharPos('z', "abc"), -1);
    EXPECT_EQ(LastCharPos('z', ""), -1);
    EXPECT_EQ(LastWideCharPos(u'ä', QStringLiteral("äbä")), 3);
    EXPECT_EQ(LastWideCharPos(u'x', QStringLiteral("abc")), -1);
}

// Trailing white space is ignored before the line is divided at its last blank. Without both a
// blank and a digit the whole line is the street and the number stays empty, so no text is lost.
TEST(StringUtils, StreetAndHouseNumber)
{
    struct Case {
        QByteArray line, street, number;
    };
    const Case cases[] = {
        {"Hauptstrasse 12a  ", "Hauptstrasse", "12a"},
        {"Am Alten Markt 3\t", "Am Alten Markt", "3"},
        {"Marktplatz", "Marktplatz", ""},          // no blank
        {"Am Markt", "Am Markt", ""},              // no digit
        {"B52", "B52", ""},                        // digit but no blank
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractStreetName(c.line), c.street) << c.line.constData();
        EXPECT_EQ(ExtractHouseNumber(c.line), c.number) << c.line.constData();
    }
}

TEST(StringUtils, Comparisons)
{
    EXPECT_TRUE(SameBytes("abc", "abc"));
    EXPECT_FALSE(SameBytes("abc", "ABC"));
    // The embedded zero byte makes the lengths 4 and 3. A comparison that stops at a terminator
    // would call them equal.
    EXPECT_FALSE(SameBytes("abc", QByteArray("abc\0", 4)));

    // The result is the one-based position of the first mismatch, and 0 means that text starts
    // with the whole prefix. A text that ends early differs at its first missing byte, so "ab"
    // against "abc" gives 3.
    struct Case {
        QByteArray prefix, text;
        int expected;
    };
    const Case cases[] = {
        {"abc", "ab", 3}, {"abc", "abcdef", 0}, {"abc", "abc", 0}, {"abc", "axc", 2},
        {"abc", "", 1},   {"", "abc", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindFirstDifference(c.prefix, c.text), c.expected) << c.prefix.constData() << "/" << c.text.constData();

    for (const char* t : {"true", "TRUE", "Yes", "1"})
        EXPECT_TRUE(IsTrueText(t)) << t;
    // The text is not trimmed, and a lone "y" is not a short form of yes.
    for (const char* t : {"false", "0", "", " true", "y"})
        EXPECT_FALSE(IsTrueText(t)) << t;
}

TEST(StringUtils, ByteSize)
{
    struct Case {
        int64_t count;
        const char* expected;
    };
    // The number of decimals shrinks as the value grows, keeping three significant digits: 1.50,
    // 15.0, 150. A unit changes only at 1024, so 1023 is still shown in bytes with four digits. MB
    // is used even for 5 * 1024 = 5120 of them.
    const Case cases[] = {
        {0, "0.00 Byte"},
        {5, "5.00 Byte"},
        {1023, "1023 Byte"},
        {1024, "1.00 kB"},
        {1536, "1.50 kB"},
        {15 * 1024, "15.0 kB"},
        {150 * 1024, "150 kB"},
        {5LL * 1024 * 1024 * 1024, "5120 MB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatByteSize(c.count), QByteArray(c.expected)) << c.count;
}
