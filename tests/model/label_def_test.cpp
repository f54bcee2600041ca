// Text labels: the line count, line breaking with a fixed-advance measurer, character clean-up,
// automatic texts, alignment defaults and the XML forms (versions 1.0 and 1.1, word wrap).

#include "foundation/text/utf8_string_list.h"
#include "foundation/xml/xml_dom.h"
#include "imaging/fonts/woc_font.h"
#include "model/elements/label_def.h"

#include <gtest/gtest.h>

#include <QDate>

#include <cmath>

namespace woc {
namespace {

// Every character is `advance` millimetres wide.
class TFixedAdvanceMeasurer : public TLabelTextMeasurer {
public:
    explicit TFixedAdvanceMeasurer(double advance) : m_advance(advance) {}
    int FitCount(const QString& text, const TWOCFont&, double, double width) const override
    {
        // The tiny addition keeps a width that is an exact multiple of the advance from losing a
        // character to rounding. The text's own length caps the result, so a short text fits
        // whole.
        return std::min(int(text.size()), int(std::floor(width / m_advance + 1e-9)));
    }
    double Baseline(const TWOCFont&, double fontHeight) const override { return fontHeight * 0.9; }

private:
    double m_advance;
};

class LabelDefTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings and the measurer are global, so each test starts from the defaults and
        // TearDown puts them back.
        SetLabelSettings(TLabelSettings{});
        // 50 mm wide labels fit 0.98 x 50 / 4 = 12 characters per line.
        SetLabelTextMeasurer(std::make_shared<TFixedAdvanceMeasurer>(4.0));
    }
    void TearDown() override
    {
        SetLabelTextMeasurer(nullptr);
        SetLabelSettings(TLabelSettings{});
    }

    // Builds a label that is already laid out. Sizes and paragraphs are set first and UpdateLines
    // comes last, because the lines are computed from both.
    static std::unique_ptr<TLabelDef> Label(double width, double height, const QStringList& paragraphs)
    {
        auto label = std::make_unique<TLabelDef>(nullptr);
        label->HSize = width;
        label->VSize = height;
        for (const QString& paragraph : paragraphs)
            label->Text->AddWide(paragraph);
        label->UpdateLines();
        return label;
    }

    static QStringList LinesOf(const TLabelDef& label)
    {
        QStringList lines;
        for (int i = 0; i < label.Lines->Count(); ++i)
            lines << label.Lines->GetWide(i);
        return lines;
    }
};

TEST_F(LabelDefTest, NewLabelDefaults)
{
    TLabelDef label(nullptr);
    EXPECT_EQ(label.Font->GetName(), "Arial");
    EXPECT_EQ(label.Font->GetSize(), 12);
    EXPECT_EQ(label.Alignment, 0);
    EXPECT_TRUE(label.WordWrap);
    EXPECT_TRUE(label.MultiLine);
    EXPECT_DOUBLE_EQ(label.OverlapFraction, 0);
    // The smallest size is computed on demand, so it is checked only after this call.
    label.ComputeSizeLimits();
    EXPECT_DOUBLE_EQ(label.MinHSize, 25);
    EXPECT_DOUBLE_EQ(label.MinVSize, 5);
}

TEST_F(LabelDefTest, TenMillimetresHoldTwoLinesOfTwelvePoints)
{
    TLabelDef label(nullptr);
    label.VSize = 10;
    EXPECT_NEAR(label.GetFontHeight(), 4.2328, 1e-4);
    EXPECT_NEAR(label.GetLineHeight(), 4.7619, 1e-4);
    // Two lines take 9.52 of the 10 mm, and the remaining 0.48 is less than a font height of 4.23,
    // so there is no third line.
    EXPECT_EQ(label.GetMaxLineCount(), 2);
    // Here the rest after two lines is 4.24, just above the font height, so a third line fits
    // although a full line height does not.
    label.VSize = 4.7619 * 2 + 4.24;
    EXPECT_EQ(label.GetMaxLineCount(), 3) << "a rest of a font height holds one more";
}

TEST_F(LabelDefTest, BreaksAtBlanksAndBeforeHyphens)
{
    struct Case {
        const char* name;
        QString text;
        bool wordWrap;
        QStringList lines;
        bool overflow;
    };
    // Twelve characters fit on a line. "Hello wonder" breaks inside a word, so the line goes back
    // to the blank and keeps "Hello"; a hyphen moves down to the next line with what follows it; a
    // word with neither is cut at twelve. With wrapping off there is a single line, and the lost
    // rest counts as overflow. A tab is dropped, not turned into a blank, so "Hi" and "there"
    // join.
    const std::vector<Case> cases = {
        {"blanks", "Hello wonderful world", true, {"Hello", "wonderful", "world"}, false},
        {"hyphen", "abcdefghij-klmnop", true, {"abcdefghij", "-klmnop"}, false},
        {"no blank to go back to", "abcdefghijklmnopq", true, {"abcdefghijkl", "mnopq"}, false},
        {"without word wrap", "Hello wonderful world", false, {"Hello wonder"}, true},
        {"trimmed, control characters dropped", "  Hi\tthere\x01  ", true, {"Hithere"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto label = std::make_unique<TLabelDef>(nullptr);
        label->HSize = 50;
        // At 40 mm there is room for eight lines, so an overflow in these cases comes from the
        // missing word wrap and not from the height.
        label->VSize = 40;
        label->WordWrap = c.wordWrap;
        label->Text->AddWide(c.text);
        label->UpdateLines();
        EXPECT_EQ(LinesOf(*label), c.lines);
        EXPECT_EQ(label->TextOverflow, c.overflow);
    }
}

TEST_F(LabelDefTest, OverflowWhenTheLinesRunOutOrTheTextIsTooLong)
{
    // The text needs four lines ("one two", "three four", "five six", "seven"), but 10 mm hold
    // two.
    const auto short_ = Label(50, 10, {"one two three four five six seven"});
    EXPECT_EQ(LinesOf(*short_).size(), 2);
    EXPECT_TRUE(short_->TextOverflow);
    EXPECT_EQ(short_->FindElementWithWarning(1), short_.get());

    TLabelSettings settings;
    // The limit counts the characters that reach the lines, not the blank lost at the break:
    // "Hello" and "won" make 5 + 3 = 8. The label is high enough for the whole text, so the
    // overflow comes from the limit alone.
    settings.MaxTextLength = 8;
    SetLabelSettings(settings);
    const auto long_ = Label(50, 40, {"Hello wonderful world"});
    EXPECT_EQ(LinesOf(*long_), (QStringList{"Hello", "won"}));
    EXPECT_TRUE(long_->TextOverflow) << "a cut text is reported, not printed silently shortened";
}

TEST_F(LabelDefTest, Cp1252ControlRangeKeptOnlyWhenEnabled)
{
    // With the setting off only 0x85 goes; 0x80 stays in both cases, and so does the no-break
    // space at the end, which the trimming must not take for an ordinary blank.
    const QString text = QString("a") + QChar(0x85) + "b" + QChar(0x80) + QChar(0xA0).unicode();
    EXPECT_EQ(LinesOf(*Label(50, 40, {text})).value(0), QString("ab") + QChar(0x80) + QChar(0xA0));
    TLabelSettings settings;
    settings.EnableCp1252Charset = true;
    SetLabelSettings(settings);
    EXPECT_EQ(LinesOf(*Label(50, 40, {text})).value(0), text);
}

TEST_F(LabelDefTest, AutomaticTexts)
{
    struct Case {
        uint8_t kind;
        QDate date;
        QString expected;
    };
    // Kind 2 gives a pair of years for the date in March but a single one for the end of January,
    // kind 3 gives the plain year, and kind 1 writes the date in AutoTextFormat.
    for (const Case& c : {Case{2, QDate(2008, 3, 14), "2008 / 2009"}, Case{2, QDate(2008, 1, 31), "2008"},
                          Case{3, QDate(2008, 3, 14), "2008"}, Case{1, QDate(2008, 3, 4), "04.03.2008"}}) {
        SCOPED_TRACE(c.expected.toStdString());
        TLabelDef label(nullptr);
        // The automatic text must replace this paragraph, not join it, hence the count of 1 below.
        label.Text->AddWide("old");
        label.AutoText = c.kind;
        label.AutoTextFormat = "dd.MM.yyyy";
        label.UpdateAutoText(c.date);
        ASSERT_EQ(label.Text->Count(), 1);
        EXPECT_EQ(label.Text->GetWide(0), c.expected);
        EXPECT_FALSE(label.HasContent()) << "automatic texts are not the customer's content";
    }
}

TEST_F(LabelDefTest, ReadsAlignmentDefaultsAndBothTextVersions)
{
    // Being a raw string, it holds a backslash and an n, not a line break. In version 1.0 each
    // text element is one paragraph, and that ending is removed when it is read.
    auto doc = TXMLDocument::Parse(R"(<label_def client_h_size="50" client_v_size="20" v_alignment="3">
        <font name="Times New Roman" size="10" style="3"/>
        <text value="first line\n"/><text value="second"/></label_def>)");
    TLabelDef old(nullptr);
    int64_t version = 10000;
    old.ReadXML(doc->DocumentElement(), version);
    EXPECT_EQ(old.Alignment, 2) << "no alignment in the font element reads as centred";
    // The file counts alignments from 1 and the label from 0, so 3 in the file becomes 2 here,
    // just as 2 becomes 1 in the newer form below.
    EXPECT_EQ(old.VAlignment, 2);
    EXPECT_EQ(old.Font->GetName(), "Times New Roman");
    EXPECT_EQ(old.Font->GetStyle(), fsBold | fsItalic);
    ASSERT_EQ(old.Text->Count(), 2);
    EXPECT_EQ(old.Text->GetWide(0), "first line");

    auto doc11 = TXMLDocument::Parse(R"(<label_def client_h_size="50" client_v_size="20">
        <font alignment="2"/><text><paragraph value="Hello"/><paragraph value="x\n"/></text></label_def>)");
    TLabelDef current(nullptr);
    version = 11000;
    current.ReadXML(doc11->DocumentElement(), version);
    EXPECT_EQ(current.Alignment, 1);
    ASSERT_EQ(current.Text->Count(), 2);
    EXPECT_EQ(current.Text->GetWide(1), "x\\n") << "version 1.1 keeps the text as written";
    EXPECT_EQ(LinesOf(current), (QStringList{"Hello", "x\\n"})) << "laid out after reading";
}

TEST_F(LabelDefTest, WordWrapOffSurvivesSaveAndLoad)
{
    auto label = Label(50, 20, {"Hello wonderful world"});
    // Changed after the label was laid out in three lines; the single line found in the XML below
    // shows that the written layout follows the new setting.
    label->SetWordWrap(false);
    label->Font->SetColor(0x0000FF);
    auto doc = TXMLDocument::Parse("<root/>");
    const TXMLNode node = doc->DocumentElement().AddChild("label_def");
    label->WriteXML(node, false);
    const TXMLNode font = node.FindChild("font");
    EXPECT_EQ(font.GetAttribute("wordwrap"), "false");
    EXPECT_EQ(font.GetAttribute("color"), "$0000FF");
    // The label's 0 is written as 1 and comes back as 0, so both directions have to shift by the
    // same step.
    EXPECT_EQ(font.GetAttribute("alignment"), "1");
    EXPECT_EQ(node.FindChild("lines").ChildCount(), 1);
    EXPECT_EQ(node.GetAttribute("multi_line"), "true");

    TLabelDef back(nullptr);
    int64_t version = 11000;
    back.ReadXML(node, version);
    EXPECT_FALSE(back.WordWrap);
    EXPECT_EQ(back.Alignment, 0);
    EXPECT_EQ(back.Font->GetColor(), 0x0000FFu);
    // The whole text is saved, but without wrapping the layout again shows only its first twelve
    // characters.
    EXPECT_EQ(LinesOf(back), (QStringList{"Hello wonder"}));

    // Older files carry the flag on the label element.
    auto older = TXMLDocument::Parse("<label_def wordwrap=\"false\"><font/></label_def>");
    TLabelDef fromOlder(nullptr);
    fromOlder.ReadXML(older->DocumentElement(), version);
    EXPECT_FALSE(fromOlder.WordWrap);
}

// The lab prints the written lines: they are those of the text as written, also when the text
// was changed without a new layout (emptied, or set by a calendar's year).
TEST_F(LabelDefTest, TheWrittenLinesAreThoseOfTheTextAsItIsNow)
{
    const struct {
        const char* Name;
        QStringList Text;
        QStringList Lines;
    } cases[] = {
        {"emptied", {}, {}},
        {"given another text", {"Summer 2027"}, {"Summer 2027"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto label = Label(50, 20, {"The harbour at first light"});
        // Makes sure there are old lines to get rid of; otherwise the emptied case would pass
        // without proving anything.
        ASSERT_FALSE(label->IsLinesEmpty());
        // The text is changed directly and UpdateLines is not called, so Lines still holds the old
        // layout until WriteXML has to bring it up to date.
        label->Text->Clear();
        for (const QString& paragraph : c.Text)
            label->Text->AddWide(paragraph);
        auto doc = TXMLDocument::Parse("<root/>");
        const TXMLNode node = doc->DocumentElement().AddChild("label_def");
        label->WriteXML(node, false);
        QStringList written;
        for (const TXMLNode& line : node.FindChild("lines").ChildNodes())
            written << line.GetAttribute("value");
        EXPECT_EQ(written, c.Lines);
    }
}

TEST_F(LabelDefTest, LineOriginsFollowTheAlignment)
{
    auto label = Label(50, 20, {"Hello wonderful world"});
    const double lineHeight = label->GetLineHeight();
    EXPECT_DOUBLE_EQ(label->GetLineOrigin(1).y(), lineHeight);
    // Value 1 means right for the horizontal alignment, so the origin moves to the full width of
    // 50. Vertically it means bottom: the three lines end at 20, and the first starts three line
    // heights above that.
    label->SetAlignment(1);
    label->SetVAlignment(1);
    EXPECT_DOUBLE_EQ(label->GetLineOrigin(0).x(), 50);
    EXPECT_NEAR(label->GetLineOrigin(0).y(), 20 - 3 * lineHeight, 1e-9);
    // The result tells whether the height changed, so a second call on the fitted label returns
    // false.
    EXPECT_TRUE(label->FitHeightToFont());
    EXPECT_DOUBLE_EQ(label->VSize, 5);
    EXPECT_FALSE(label->FitHeightToFont());
}

TEST_F(LabelDefTest, DefaultMeasurerBreaksWithInstalledFonts)
{
    // Takes away the fixed measurer from SetUp and returns to the built-in one. Real widths depend
    // on the fonts installed, so the test checks no exact breaks, only that there are at least two
    // lines.
    SetLabelTextMeasurer(nullptr);
    const auto label = Label(30, 30, {"The quick brown fox jumps over the lazy dog"});
    ASSERT_GE(label->Lines->Count(), 2);
    EXPECT_FALSE(label->TextOverflow);
    // Joining with blanks restores the sentence only if each break fell on a blank and nothing was
    // cut off.
    EXPECT_EQ(LinesOf(*label).join(' '), "The quick brown fox jumps over the lazy dog");
}

} // namespace
} // namespace woc
