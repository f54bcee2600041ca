/*
 * Pins how style attributes are read from XML: keyword texts to enum numbers, typed readers that
 * fall back to a default, and two small mapping and geometry helpers. The strict keyword parsers
 * reject an empty text, while the readers treat an empty or absent attribute as not set and return
 * the default. The keyword parsers are all driven through one table of lambdas. The readers work
 * on one button element that the fixture parses anew for each test.
 */
#include "foundation/resources/style_attr_parsers.h"
#include "foundation/xml/xml_doc.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace woc {
namespace {

// The message of the exception a call raises ("" when it raises none).
std::string RaisedMessage(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// The parsers return different enum types, so each lambda casts its result to int, which lets one
// loop check them all.
struct TKeywordCase {
    const char* Kind;                                  // kind name in the error
    std::function<int(const QByteArray&)> Parse;
    std::vector<std::pair<const char*, int>> Accepted; // keyword (any case) -> value
};

TEST(StyleAttrParsers, EveryKeywordKindAcceptsItsTableIgnoringCaseAndRejectsOthers)
{
    // The numbers are written out because they are part of what is checked: reordering an enum
    // would break these cases. They are not always consecutive or in keyword order, for example
    // "clear" is 5 after "DOT" at 2, and "horizontal" is 1 while "Vertical" is 0.
    const std::vector<TKeywordCase> cases = {
        {"BackPainting", [](const QByteArray& t) { return int(StrToBackPainting(t)); },
         {{"none", 0}, {"FillColor", 1}, {"ALPHAPARENT", 2}, {"parentcolor", 3}}},
        {"Boolean", [](const QByteArray& t) { return int(StrToStyleBool(t)); }, {{"True", 1}, {"false", 0}}},
        {"BufferMethod", [](const QByteArray& t) { return int(StrToBufferMethod(t)); },
         {{"none", 0}, {"VCL", 1}, {"buffer", 2}}},
        {"CenterDrawing", [](const QByteArray& t) { return int(StrToCenterDrawing(t)); },
         {{"none", 0}, {"color", 1}, {"Image", 2}}},
        {"FillStyle", [](const QByteArray& t) { return int(StrToFillStyle(t)); }, {{"color", 0}, {"IMAGE", 1}}},
        {"", [](const QByteArray& t) { return int(StrToResizeDirection(t)); },
         {{"none", 0}, {"left", 1}, {"Right", 2}, {"up", 3}, {"DOWN", 4}}},
        {"ValueLabelMode", [](const QByteArray& t) { return int(StrToValueLabelMode(t)); },
         {{"according_to_price_marks", 0}, {"Fixed_Interval", 1}}},
        {"PenStyle", [](const QByteArray& t) { return int(StrToPenStyle(t)); },
         {{"solid", 0}, {"dash", 1}, {"DOT", 2}, {"clear", 5}}},
        {"IndivImageUsage", [](const QByteArray& t) { return int(StrToIndivImageUsage(t)); },
         {{"ignore", 0}, {"background", 1}, {"IconLeft", 2}, {"iconright", 3}, {"icontop", 4}, {"iconbottom", 5}}},
        {"FillMode", [](const QByteArray& t) { return int(StrToFillMode(t)); },
         {{"stretch", 0}, {"TileLeftTop", 1}, {"tilerightbottom", 2}}},
        {"FillSpace", [](const QByteArray& t) { return int(StrToFillSpace(t)); },
         {{"lefttop", 0}, {"RightBottom", 1}, {"stretch", 2}, {"center", 3}}},
        {"Align", [](const QByteArray& t) { return int(StrToStyleAlign(t)); },
         {{"left", 0}, {"RIGHT", 1}, {"Center", 2}}},
        {"VAlign", [](const QByteArray& t) { return int(StrToStyleVAlign(t)); },
         {{"top", 0}, {"center", 1}, {"Bottom", 2}}},
        {"UseCaption", [](const QByteArray& t) { return int(StrToUseCaption(t)); },
         {{"ascaption", 0}, {"AsHint", 1}, {"IGNORE", 2}}},
        {"SplitterPosition", [](const QByteArray& t) { return int(StrToSplitterPosition(t)); },
         {{"horizontal", 1}, {"Vertical", 0}}},
    };
    for (const TKeywordCase& c : cases) {
        for (const auto& [keyword, value] : c.Accepted)
            EXPECT_EQ(c.Parse(keyword), value) << c.Kind << " " << keyword;
        // One error form for all: two blanks after the colon, the kind, one blank, the text.
        for (const char* bad : {"bogus", " left", ""}) {
            EXPECT_EQ(RaisedMessage([&] { c.Parse(bad); }),
                      std::string("Wrong attribute content:  ") + c.Kind + " " + bad)
                << c.Kind;
        }
    }
}

TEST(StyleAttrParsers, PenStylesKeepThePlatformNumbersAndMapToQt)
{
    EXPECT_EQ(StrToPenStyle("clear"), psClear);
    EXPECT_EQ(int(psClear), 5);
    EXPECT_EQ(PenStyleToQt(psClear), Qt::NoPen);
    EXPECT_EQ(PenStyleToQt(psDash), Qt::DashLine);
    EXPECT_EQ(PenStyleToQt(psSolid), Qt::SolidLine);
}

// Holds one element whose attributes cover the cases of the readers: filled, empty, decimal,
// hexadecimal, not a number, mixed case, padded and non-ASCII.
class StyleAttrReaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_doc = TXMLDocument::Parse(R"(<button style="OK" empty="" twelve="12" hex="$FF" word="abc"
            upper="TRUE" no="False" yes="yes" blank=" x " greek="Αβγ"/>)");
        m_node = m_doc->DocumentElement();
    }
    // Declared before m_node and therefore destroyed after it, so the document outlives the node
    // taken from it.
    std::unique_ptr<TXMLDocument> m_doc;
    TXMLNode m_node;
};

// Only an empty or absent value gives the default. Text that is present but not a number throws
// instead of being replaced. A leading $ marks hexadecimal, so $FF is 15 * 16 + 15 = 255.
TEST_F(StyleAttrReaders, IntegersTreatEmptyAndAbsentAsNotSet)
{
    EXPECT_EQ(ReadStyleAttrInt(m_node, "empty", 7), 7);
    EXPECT_EQ(ReadStyleAttrInt(m_node, "absent", -3), -3);
    EXPECT_EQ(ReadStyleAttrInt(m_node, "twelve", 0), 12);
    EXPECT_EQ(ReadStyleAttrInt(m_node, "hex", 0), 255);
    EXPECT_THROW(ReadStyleAttrInt(m_node, "word", 0), EConvertError);
}

TEST_F(StyleAttrReaders, BooleansAcceptTrueAndFalseInAnyCaseOnly)
{
    EXPECT_TRUE(ReadStyleAttrBool(m_node, "upper", false));
    EXPECT_FALSE(ReadStyleAttrBool(m_node, "no", true));
    // The empty text has to be caught before parsing, since the strict Boolean parser throws on
    // it.
    EXPECT_TRUE(ReadStyleAttrBool(m_node, "empty", true));
    EXPECT_FALSE(ReadStyleAttrBool(m_node, "absent", false));
    EXPECT_EQ(RaisedMessage([&] { ReadStyleAttrBool(m_node, "yes", false); }),
              "Wrong attribute content:  Boolean yes");
}

TEST_F(StyleAttrReaders, TextsAreUsedAsTheyStand)
{
    EXPECT_TRUE(StyleAttrIsSet(m_node, "style"));
    EXPECT_FALSE(StyleAttrIsSet(m_node, "empty"));
    EXPECT_FALSE(StyleAttrIsSet(m_node, "absent"));
    // A default-constructed node has no attributes to offer and simply answers false.
    EXPECT_FALSE(StyleAttrIsSet(TXMLNode(), "style"));
    EXPECT_EQ(ReadStyleAttrStr(m_node, "blank", "d"), " x ");
    EXPECT_EQ(ReadStyleAttrStr(m_node, "empty", "d"), "d");
    // Without a default argument, absent and empty cannot be told apart: both come back as an
    // empty text.
    EXPECT_EQ(ReadStyleAttr(m_node, "absent"), "");
    EXPECT_EQ(ReadStyleAttr(m_node, "empty"), "");
    // Text above ASCII comes back as marked UTF-8.
    EXPECT_EQ(ReadStyleAttr(m_node, "greek"), QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("Αβγ").toUtf8());
}

// Several states share a slot: 3 to 7 all give 1. Numbers outside 0 to 8 give slot 5, the same as
// state 0, instead of failing.
TEST(StyleAttrParsers, ButtonStatesMapToFontSlots)
{
    const std::vector<std::pair<int, int>> table = {{0, 5}, {1, 2}, {2, 3}, {3, 1}, {4, 1}, {5, 1}, {6, 1},
                                                    {7, 1}, {8, 0}, {9, 5}, {-1, 5}};
    for (const auto& [state, slot] : table)
        EXPECT_EQ(ButtonStateToFontSlot(state), slot) << state;
}

// A point must lie strictly between the edges, and both coordinates must be above zero. The far
// edge is left + width, here 10, and not QRect::right(), which is 9, so 9 still counts as inside.
TEST(StyleAttrParsers, PointsOnTheBorderOrAtZeroAreOutside)
{
    const QRect rect(0, 0, 10, 10); // right and bottom edges at 10
    EXPECT_TRUE(IsPointInsideRect(5, 5, rect));
    EXPECT_TRUE(IsPointInsideRect(9, 9, rect));
    EXPECT_FALSE(IsPointInsideRect(10, 5, rect));
    EXPECT_FALSE(IsPointInsideRect(5, 10, rect));
    EXPECT_FALSE(IsPointInsideRect(0, 5, rect));
    // This rectangle spans -10 to 20, so 0 is well within it. The refusal here can only come from
    // the rule about zero, not from the border.
    const QRect shifted(-10, -10, 30, 30);
    EXPECT_FALSE(IsPointInsideRect(0, 5, shifted));
    EXPECT_FALSE(IsPointInsideRect(5, -1, shifted));
    EXPECT_TRUE(IsPointInsideRect(1, 1, shifted));
    const QRect offset(20, 20, 5, 5);
    EXPECT_FALSE(IsPointInsideRect(20, 22, offset));
    EXPECT_TRUE(IsPointInsideRect(21, 22, offset));
}

} // namespace
} // namespace woc
