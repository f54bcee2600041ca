// The prints set-up page's rules: the layout for a group, the pack display around a full pack,
// and the sum line's singular, plural and the group's own price text.
#include "ui/products/prints/prints_page_rules.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace woc {
namespace {

// The hide flag matters only when the group has exactly one format, and then it wins over the
// uniformat flag: both rows with one format expect plmOneFormat. In the other rows the uniformat
// flag alone picks plmUniformat or plmNormal. A group with zero formats does not count as a single
// one.
TEST(PrintsPageRules, TheLayoutHidesFormatControlsOnlyForASingleFormatWhenAskedTo)
{
    struct TCase {
        bool Hide;
        int Formats;
        bool Uniformat;
        uint8_t Mode;
    };
    const std::vector<TCase> cases = {
        {true, 1, false, plmOneFormat}, {true, 1, true, plmOneFormat}, {true, 2, false, plmNormal},
        {true, 2, true, plmUniformat},  {false, 1, false, plmNormal},  {false, 1, true, plmUniformat},
        {true, 0, false, plmNormal},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "hide " << c.Hide << ", formats " << c.Formats << ", uniformat " << c.Uniformat);
        EXPECT_EQ(PrintsLayoutMode(c.Hide, c.Formats, c.Uniformat), c.Mode);
    }
}

// Alt has to be the whole modifier set, not just part of it: Alt with Shift or Control is refused,
// so a test of the Alt bit alone would fail the second and third rows.
TEST(PrintsPageRules, OnlyAltWithTheLeftButtonOpensThePreview)
{
    struct TCase {
        Qt::MouseButton Button;
        Qt::KeyboardModifiers Keys;
        bool Preview;
    };
    const std::vector<TCase> cases = {
        {Qt::LeftButton, Qt::AltModifier, true},
        {Qt::LeftButton, Qt::AltModifier | Qt::ShiftModifier, false},
        {Qt::LeftButton, Qt::AltModifier | Qt::ControlModifier, false},
        {Qt::LeftButton, Qt::NoModifier, false},
        {Qt::RightButton, Qt::AltModifier, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << int(c.Button) << ", keys " << int(c.Keys));
        EXPECT_EQ(IsPreviewClick(c.Button, c.Keys), c.Preview);
    }
}

// With a pack of 10 the wording turns singular at 9 selected, where one image is left. Beyond the
// full pack the status splits the count into pack size and surplus, so 12 reads "10 + 2 selected"
// and not "12/10".
TEST(PrintsPageRules, ThePackDisplayCountsTowardsAFullPackAndBeyond)
{
    struct TCase {
        int Selected;
        const char* Info;
        const char* Status;
    };
    const std::vector<TCase> cases = {
        {0, "Nimbrel is empty", "0/10 selected"},
        {8, "Please select 2 more images", "8/10 selected"},
        {9, "Please select 1 more image", "9/10 selected"},
        {10, "Nimbrel is full", "10/10 selected"},
        {12, "Nimbrel is full", "10 + 2 selected"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Selected);
        const TPackTexts texts = PackTexts(10, c.Selected);
        EXPECT_EQ(texts.Info, QString::fromLatin1(c.Info));
        EXPECT_EQ(texts.Status, QString::fromLatin1(c.Status));
        EXPECT_EQ(texts.ProductName, QStringLiteral("10-pack"));
    }
    // Without a pack size there is no count to show.
    EXPECT_TRUE(PackTexts(0, 3).Status.isEmpty());
}

// An empty group text selects the standard sentence. In "%s for %s" the first place takes the
// singular name, even for two prints, and the second the total. A text such as "%d%d%s" comes back
// unchanged.
TEST(PrintsPageRules, TheSumNamesOnePrintSingularOthersPluralAndAGroupTextWins)
{
    struct TCase {
        const char* Name;
        int Quantity;
        const char* Complex;
        const char* Expected;
    };
    const std::vector<TCase> cases = {
        {"one print", 1, "", "Sum: 1 Print  0.19 EUR"},
        {"two prints", 2, "", "Sum: 2 Prints  0.38 EUR"},
        {"no print", 0, "", "Sum: 0 Prints  0.00 EUR"},
        {"the group's text", 2, "%s for %s", "Print for 0.38 EUR"},
        {"a group text that is no format", 2, "%d%d%s", "%d%d%s"},
    };
    const QStringList totals = {QStringLiteral("0.00 EUR"), QStringLiteral("0.19 EUR"), QStringLiteral("0.38 EUR")};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The total goes in as finished text, picked here by quantity. The clamp keeps the index
        // inside the three totals if a row with a larger quantity is added.
        EXPECT_EQ(PrintsSumText(c.Quantity, QStringLiteral("Print"), QStringLiteral("Prints"),
                                QString::fromLatin1(c.Complex), totals[std::min(c.Quantity, 2)]),
                  QString::fromLatin1(c.Expected));
    }
}

} // namespace
} // namespace woc
