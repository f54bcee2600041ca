/*
 * Checks the functions that translate between action names, action numbers and call texts such as
 * "Browse(x)". The path runs from looking up a name, through splitting and quoting arguments, to
 * parsing a whole call text and composing one from a number. The tests share no state; those that
 * need a table build the standard one themselves. Output variables are preset to marker values, so
 * the tests also fix what a failing call does to them.
 */
#include "app/core/action_table.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

TEST(ActionTableTest, NamesFindTheirNumbersIgnoringCase)
{
    const TActionTable table = MakeStandardActionTable();
    // Fails when an entry is added or dropped, as a reminder to look at the names listed below.
    EXPECT_EQ(table.Count(), 31);
    struct Case {
        const char* name;
        int32_t number;
    };
    // Several names may share a number: "XMLInfo", "Browse" and "ImportXNF" all give 2, which
    // matters when a number is turned back into a name.
    const Case cases[] = {
        {"Back", -1},          {"Nothing", 0},       {"XMLInfo", 2},           {"Browse", 2},
        {"ImportXNF", 2},      {"openphotobook", 6}, {"OPENPHOTOBOOK", 6},     {"NewPhotobook", 5},
        {"EditPhotobook", 7},  {"StartPhotobookWizard", 51}, {"IncludePhotobook", 67}, {"Prices", 11},
        {"OrderMain", 12},     {"ShowAppTour", 40},  {"OpenWebsiteInBrowser", 59}, {"OpenKandrosaInBrowser", 65},
        {"Close", 66},         {"LoadCartFile", 69}, {"ProductsDatViewer", 56}, {"UpdateApplication", 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No listed action has the number 1000, so a lookup that forgets to write its result is
        // noticed.
        int32_t number = 1000;
        ASSERT_TRUE(table.Find(QString::fromLatin1(c.name), number));
        EXPECT_EQ(number, c.number);
    }
    int32_t number = 1000;
    // Names are compared whole and untrimmed: a blank at either end or a missing last letter makes
    // them unknown.
    for (const char* unknown : {"", " Browse", "Browse ", "Brows", "StorePhotobook"}) {
        SCOPED_TRACE(unknown);
        EXPECT_FALSE(table.Find(QString::fromLatin1(unknown), number));
    }
    // Still the marker after five failed lookups, so a miss must not touch the output.
    EXPECT_EQ(number, 1000);
}

TEST(ActionTableTest, ArgumentListsSplitAtSemicolonsAndBlanksOutsideQuotes)
{
    struct Case {
        const char* text;
        QStringList items;
    };
    // A bar at the start of an item opens a quoted part in which a doubled bar stands for one bar:
    // "||||" is an opening bar, one literal bar and a closing bar. Blanks around a semicolon
    // belong to that one separator, but two semicolons enclose an empty item. An empty text gives
    // no item, while "a;" gives two. A missing closing bar lets the item run to the end.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"x", {"x"}},
        {"|C:\\Fotos;Urlaub\\book.pbf|", {"C:\\Fotos;Urlaub\\book.pbf"}},
        {"a;b", {"a", "b"}},
        {"  a ;  b  ", {"a", "b"}},
        {"a b;c", {"a", "b", "c"}},
        {"|a b|;c", {"a b", "c"}},
        {"a;", {"a", ""}},
        {"a;;b", {"a", "", "b"}},
        {";", {"", ""}},
        {"|a||b|", {"a|b"}},
        {"||||", {"|"}},
        {"|unclosed; rest", {"unclosed; rest"}},
        {"|a|b", {"a", "b"}},
        {"|/home/me/pic.jpg|;|200|;|200|", {"/home/me/pic.jpg", "200", "200"}},
        {"a\tb", {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitActionArguments(QString::fromLatin1(c.text)), c.items);
    }
}

TEST(ActionTableTest, AQuotedArgumentComesBackWhole)
{
    for (const char* argument : {"plain", "with blank", "semi;colon", "bar|in|it", "|", "", "end|"}) {
        SCOPED_TRACE(argument);
        const QString text = QString::fromLatin1(argument);
        // The second argument shows that the quoted one is closed properly: if the bar in "end|"
        // were not doubled, the following text would be split wrongly. The empty argument has to
        // come back as an empty item and not vanish.
        EXPECT_EQ(SplitActionArguments(QuoteActionArgument(text) + QStringLiteral(";|200|")),
                  (QStringList{text, QStringLiteral("200")}));
    }
}

TEST(ActionTableTest, CallTextsParseIntoNumberAndTrimmedArguments)
{
    const TActionTable table = MakeStandardActionTable();
    struct Case {
        const char* text;
        bool found;
        int32_t number;
        const char* arguments;
    };
    // The name ends at the first bracket and is not trimmed, so "Browse (x)" is unknown. The
    // closing bracket has to be the very last character, so "Browse(x) " fails too. Only the outer
    // pair is removed: "Browse((inner))" keeps "(inner)".
    const Case cases[] = {
        {"Browse( x )", true, 2, "x"},
        {"OrderMain", true, 12, ""},
        {"OrderMain()", true, 12, ""},
        {"openphotobook(x)", true, 6, "x"},
        {"OpenPhotobook(|C:\\My book.pbf|)", true, 6, "|C:\\My book.pbf|"},
        {"Browse((inner))", true, 2, "(inner)"},
        {" Browse", false, 0, ""},
        {"Browse (x)", false, 0, ""},
        {"OpenPhotobook(|a;b|", false, 0, ""},
        {"Browse(x) ", false, 0, ""},
        {"Unknown(x)", false, 0, ""},
        {"()", false, 0, ""},
        {"", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t number = -99;
        QString arguments = QStringLiteral("untouched");
        EXPECT_EQ(ParseActionText(table, QString::fromLatin1(c.text), number, arguments), c.found);
        if (c.found) {
            EXPECT_EQ(number, c.number);
            EXPECT_EQ(arguments, QString::fromLatin1(c.arguments));
        } else {
            // A failed parse leaves both outputs alone, even when the name was known and only the
            // closing bracket was absent.
            EXPECT_EQ(number, -99);
            EXPECT_EQ(arguments, QStringLiteral("untouched"));
        }
    }
}

TEST(ActionTableTest, ComposingTakesTheAlphabeticallyFirstName)
{
    const TActionTable table = MakeStandardActionTable();
    struct Case {
        int32_t number;
        const char* arguments;
        bool done;
        const char* text;
    };
    // Number 2 belongs to three names, of which "Browse" sorts first. The arguments are trimmed
    // and their slashes turned round, so " a/b " becomes "a\b".
    const Case cases[] = {
        {12, "", true, "OrderMain()"},
        {2, " a/b ", true, "Browse(a\\b)"},
        {2, "{Data}/Overview.xnf", true, "Browse({Data}\\Overview.xnf)"},
        {6, "|x|", true, "OpenPhotobook(|x|)"},
        {8, "", false, ""},
        {1000, "x", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Unlike parsing, a failed composition empties its output: "old" must be gone for the
        // numbers 8 and 1000.
        QString text = QStringLiteral("old");
        EXPECT_EQ(ComposeActionText(table, c.number, QString::fromLatin1(c.arguments), text), c.done);
        EXPECT_EQ(text, QString::fromLatin1(c.text));
    }
}

TEST(ActionTableTest, AddressesAreRecognisedByTheSchemeSeparatorNearTheStart)
{
    struct Case {
        const char* text;
        bool address;
    };
    // Positions count from 1. Six is the last one accepted, so "https" still fits and a scheme of
    // six letters does not.
    const Case cases[] = {
        {"http://www.example.com", true},   // position 5
        {"https://www.example.com", true},  // position 6
        {"ab://x", true},                   // position 3
        {"://x", true},                     // position 1
        {"abcdef://x", false},              // position 7
        {"Browse(http://x)", false},
        {"mailto:someone@example.com", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LooksLikeAddress(QString::fromLatin1(c.text)), c.address);
    }
}

} // namespace
} // namespace woc
