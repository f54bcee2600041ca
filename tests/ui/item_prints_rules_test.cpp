// The print item frame's window-free rules: the problem marker over the level, the two ignore
// settings, the two problems and the customer's marks; the fitting entries over the allowed
// kinds, the target ratio, fixed or variable formats and the alternatives; the fitting each
// entry sets; the price-step lines of the extended hint.
#include "ui/products/prints/item_prints_rules.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

TEST(ItemPrintsRulesTest, ProblemMarker)
{
    struct Row {
        const char* name;
        // Filled by position: the level, then resolution ignored, ratio ignored, low quality
        // present, mismatch present, quality accepted and ratio accepted. Six of the seven are
        // plain booleans, so a reordered field would still compile and silently change what a row
        // means.
        TProblemMarkerInput in;
        bool shown;
        const char* picture;
    };
    // Two questions decide a row: whether a problem that is not ignored is left, which shows the
    // marker, and whether each present problem has the customer's mark, which picks the ignored
    // picture. With {4, false, false, true, true, false, true} the mismatch is accepted but the
    // low quality is not, so the plain picture stays; adding the quality mark turns it into
    // ImageProblemIgnored. Level 2 is still silent, level 3 is not.
    const std::vector<Row> rows = {
        {"level 2, no mismatch", {2, false, false, false, false, false, false}, false, ""},
        {"level 3", {3, false, false, true, false, false, false}, true, "ImageProblem"},
        {"level 3, resolution ignored", {3, true, false, true, false, false, false}, false, ""},
        {"level 3, quality accepted", {3, false, false, true, false, true, false}, true, "ImageProblemIgnored"},
        {"mismatch", {0, false, false, false, true, false, false}, true, "ImageProblem"},
        {"mismatch, ratio ignored", {0, false, true, false, true, false, false}, false, ""},
        {"mismatch accepted", {0, false, false, false, true, false, true}, true, "ImageProblemIgnored"},
        {"both, only the ratio accepted", {4, false, false, true, true, false, true}, true, "ImageProblem"},
        {"both accepted", {4, false, false, true, true, true, true}, true, "ImageProblemIgnored"},
        // The ignored resolution hides nothing when the ratio still counts, and the quality
        // problem still needs its mark for the "ignored" look.
        {"resolution ignored, mismatch accepted", {3, true, false, true, true, false, true}, true, "ImageProblem"},
        // Level above 2 by the frame's figure while the print's own test sees no low quality.
        {"level 3 without a present problem", {3, false, false, false, false, true, true}, true, "ImageProblem"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TProblemMarker marker = ShowProblemButton(row.in);
        EXPECT_EQ(marker.Shown, row.shown);
        EXPECT_EQ(marker.Picture, QByteArray(row.picture));
        // The hint is compared for shown markers only, so its text on a hidden one is left open
        // here.
        if (row.shown) {
            EXPECT_EQ(marker.Hint, QByteArray(row.picture) == "ImageProblemIgnored"
                                       ? QStringLiteral("Print has problem (ignored)")
                                       : QStringLiteral("Print has problem"));
        }
    }
}

TEST(ItemPrintsRulesTest, FittingEntries)
{
    // Fixed formats carry their ratio as short side over long side, 0.667 for 2:3 and 0.752 for
    // 3:4. Variable ones carry 0 there and a range in the last three numbers: pano is 100 by 150
    // to 300, so 2:3 sits at the upper end of its range and 3:4 falls outside.
    const TAlternativeFormat fixed23{false, 0.667, 0, 0, 0};
    const TAlternativeFormat fixed34{false, 0.752, 0, 0, 0};
    const TAlternativeFormat pano{true, 0, 100, 150, 300}; // ratios 0.333 .. 0.667
    const TAlternativeFormat tall{true, 0, 100, 125, 130}; // ratios 0.769 .. 0.8: neither
    struct Row {
        const char* name;
        TFittingMenuInput in;
        TFittingMenuState expected;
    };
    // Sets what the rows have in common and ties MainHasVariableFormat to the opposite of the
    // fixed width; a flag that a row does not set keeps the struct's own default. The target is
    // long side over short side, so 1.5 is the same shape as the aspect 0.667.
    auto input = [](std::vector<TAlternativeFormat> alternatives, uint8_t fitting, bool fixed, double aspect,
                    float target) {
        TFittingMenuInput in;
        in.Alternatives = std::move(alternatives);
        in.FittingMode = fitting;
        in.FixedWidth = fixed;
        in.ProductAspectRatio = aspect;
        in.TargetRatio = target;
        in.MainHasVariableFormat = !in.FixedWidth;
        return in;
    };
    std::vector<Row> rows;
    {
        // With target 0 the check mark follows the product's own aspect: 0.667 with fitting 2
        // checks Classical. A 3:4 alternative is in the list, yet Digital stays off because this
        // row does not switch Cut43Enabled on.
        TFittingMenuInput in = input({fixed23, fixed34}, 2, true, 0.667, 0);
        rows.push_back({"settings: cutting only, 2:3 cut", in, {true, false, false, false, true, false, false, false, true, false}});
    }
    {
        TFittingMenuInput in = input({fixed23, fixed34}, 2, true, 0.752, 0);
        in.Cut43Enabled = in.AddBordersEnabled = true;
        in.CorrectionVisible = true;
        rows.push_back({"every kind, 3:4 cut", in, {true, true, true, false, false, true, false, false, true, true}});
    }
    {
        // Fitting 1 checks Adjust although the aspect is the classical 0.667, so the ratio alone
        // does not decide the check mark.
        TFittingMenuInput in = input({fixed23}, 1, true, 0.667, 0);
        in.AddBordersEnabled = true;
        rows.push_back({"borders on 2:3, no 3:4 alternative", in, {true, false, true, false, false, false, true, false, true, false}});
    }
    {
        TFittingMenuInput in = input({pano}, 3, false, 0, 0);
        rows.push_back({"variable paper with target 0", in, {true, false, false, true, false, false, false, true, true, false}});
    }
    {
        TFittingMenuInput in = input({pano}, 2, false, 0, 1.5f);
        rows.push_back({"cut at 1.5 on a variable format", in, {true, false, false, true, true, false, false, false, true, false}});
    }
    {
        // The same fitting 3 as in the row with target 0, but a target of 1.5 moves the check mark
        // from Variable to Classical. Variable is still offered as before.
        TFittingMenuInput in = input({pano}, 3, false, 0, 1.5f);
        rows.push_back({"paper cut at 1.5: classical, not variable", in, {true, false, false, true, true, false, false, false, true, false}});
    }
    {
        // Offered and checked are worked out separately. The range 0.769 to 0.8 misses both
        // shapes, so no entry is offered in spite of the four product flags, while
        // ClassicalChecked still follows from aspect 0.667 and fitting 2. With no entry left, the
        // submenu for all prints goes too.
        TFittingMenuInput in = input({tall}, 2, true, 0.667, 0);
        in.FittingExplicit = true;
        in.ClassicMenuItem = in.FillInSupport = in.DigitalMenuItem = in.FitInSupport = true;
        rows.push_back({"explicit product, no alternative of either shape", in, {false, false, false, false, true, false, false, false, false, false}});
    }
    {
        // For an explicit product its own flags replace the settings: CutEnabled does not bring
        // Classical back while ClassicMenuItem is unset. One offered entry is enough to keep the
        // submenu for all prints.
        TFittingMenuInput in = input({fixed23, fixed34}, 2, true, 0.667, 0);
        in.FittingExplicit = true;
        in.DigitalMenuItem = in.FillInSupport = true; // classical menu entry off
        in.CutEnabled = true;                         // settings do not count then
        in.CorrectionVisible = true;
        rows.push_back({"explicit product: digital only", in, {false, true, false, false, true, false, false, false, true, true}});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TFittingMenuState s = FittingMenuState(row.in);
        EXPECT_EQ(s.Classical, row.expected.Classical);
        EXPECT_EQ(s.Digital, row.expected.Digital);
        EXPECT_EQ(s.Adjust, row.expected.Adjust);
        EXPECT_EQ(s.Variable, row.expected.Variable);
        EXPECT_EQ(s.ClassicalChecked, row.expected.ClassicalChecked);
        EXPECT_EQ(s.DigitalChecked, row.expected.DigitalChecked);
        EXPECT_EQ(s.AdjustChecked, row.expected.AdjustChecked);
        EXPECT_EQ(s.VariableChecked, row.expected.VariableChecked);
        EXPECT_EQ(s.ForAllSubmenu, row.expected.ForAllSubmenu);
        EXPECT_EQ(s.CorrectionSeparator, row.expected.CorrectionSeparator);
    }
}

TEST(ItemPrintsRulesTest, FittingEntriesSetTheirTargetAndFitting)
{
    struct Row {
        TFittingAction action;
        float target;
        uint8_t fitting;
    };
    // Classical and Digital share fitting 2 and differ by target alone; Variable is target 0 with
    // fitting 3. FittingMenuState reads its check marks from the same two values, so changing a
    // pair on one side only could leave the chosen entry unchecked.
    for (const Row& row : std::vector<Row>{{faClassical, 1.5f, 2}, {faDigital, 1.33f, 2}, {faAdjust, 1.5f, 1},
                                           {faVariable, 0.0f, 3}}) {
        SCOPED_TRACE(int(row.action));
        const TFittingTarget t = FittingActionTarget(row.action);
        // An exact float comparison: the digital target has to be 1.33 and not a computed 4/3.
        EXPECT_EQ(t.TargetRatio, row.target);
        EXPECT_EQ(t.FittingMode, row.fitting);
    }
}

TEST(ItemPrintsRulesTest, PriceStepLines)
{
    // The caller supplies the price format. QString::number ignores the locale, so the expected
    // lines keep their decimal point on any machine.
    auto format = [](float price) -> QString { return QString::number(price, 'f', 2) + QStringLiteral(" EUR"); };
    struct Row {
        const char* name;
        float unitPrice;
        std::vector<TPriceStep> steps;
        QStringList lines;
    };
    // A step starts with its quantity and ends with its price. The shown base step is worded by
    // the quantity just before the next step, 50 - 1 = 49. Later steps are measured against an
    // earlier step and not only the unit price: 0.17 after 0.15 is dropped though it is below
    // 0.19. Equal is not dearer, so 0.15 after 0.15 still gets its line.
    const std::vector<Row> rows = {
        {"no steps", 0.19f, {}, {}},
        {"a base step, then cheaper from 50",
         0.19f,
         {{0, 0, 0.19f}, {50, 0, 0.15f}, {100, 0, 0.12f}},
         {"from 49 prints 0.19 EUR per print", "from 50 prints 0.15 EUR per print",
          "from 100 prints 0.12 EUR per print"}},
        // The first step shows only when the second is cheaper; a dearer step never shows.
        {"a dearer second step", 0.19f, {{10, 0, 0.15f}, {20, 0, 0.17f}, {30, 0, 0.10f}},
         {"from 30 prints 0.10 EUR per print"}},
        {"first of two is not cheaper", 0.19f, {{0, 0, 0.15f}, {10, 0, 0.15f}}, {"from 10 prints 0.15 EUR per print"}},
        {"one step above the unit price", 0.10f, {{5, 0, 0.15f}}, {}},
        {"a lone base step has no successor", 0.19f, {{0, 0, 0.19f}}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PriceStepLines(row.unitPrice, row.steps, format), row.lines);
    }
    // The separator is line feed then carriage return, in that order, and none follows the last
    // line.
    EXPECT_EQ(JoinHintLines({"a", "b", "c"}), QStringLiteral("a\n\rb\n\rc"));
}

} // namespace
} // namespace woc
