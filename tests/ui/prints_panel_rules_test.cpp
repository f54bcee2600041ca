// The option panels' window-free rules: the bulk quantity field's transitions and keys, its
// buttons, and the stacking order of the panels.
#include "ui/products/prints/prints_panel_rules.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

TEST(PrintsPanelRulesTest, BulkQuantityTransitions)
{
    struct Step {
        const char* text;
        int step;
        const char* after;
    };
    for (const Step& s : std::vector<Step>{{"", 1, "1"}, {"1", -1, ""}, {"0", 1, ""}, {"5", 1, "6"},
                                           {"", -1, ""}, {"998", 1, "999"}}) {
        SCOPED_TRACE(testing::Message() << s.text << " " << s.step);
        EXPECT_EQ(BulkQuantityStep(QString::fromLatin1(s.text), s.step), QString::fromLatin1(s.after));
    }
    struct Typed {
        const char* text;
        const char* after;
    };
    for (const Typed& t : std::vector<Typed>{{"0", ""}, {"", ""}, {"x", ""}, {"00", ""}, {"-1", ""}, {"-", ""}, {"12", "12"}}) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(BulkQuantityAfterChange(QString::fromLatin1(t.text)), QString::fromLatin1(t.after));
    }
    EXPECT_TRUE(AcceptBulkQuantityKey(u'7', 2));
    EXPECT_FALSE(AcceptBulkQuantityKey(u'7', 3)); // a fourth digit
    EXPECT_TRUE(AcceptBulkQuantityKey(QChar(8), 3));
    EXPECT_FALSE(AcceptBulkQuantityKey(u'a', 0));
}

TEST(PrintsPanelRulesTest, BulkButtons)
{
    struct Row {
        const char* text;
        int format;
        TBulkControls expected;
    };
    for (const Row& r : std::vector<Row>{{"", 0, {false, true, false}},
                                         {"", 2, {false, true, true}},
                                         {"1", 0, {true, true, true}},
                                         {"998", 0, {true, true, true}},
                                         {"999", 0, {true, false, true}}}) {
        SCOPED_TRACE(testing::Message() << r.text << " " << r.format);
        EXPECT_EQ(BulkApplyControls(QString::fromLatin1(r.text), r.format, 999), r.expected);
    }
}

TEST(PrintsPanelRulesTest, StackOrderByTagFromTheBottom)
{
    // Index: 0 album (2), 1 paper (4), 2 order (1, not bottom-aligned), 3 DVD (8), 4 hidden
    // index print (5), 5 bulk (7), 6 a second panel with Tag 4.
    const std::vector<TStackPanel> panels = {{2, true, true}, {4, true, true}, {1, true, false}, {8, true, true},
                                             {5, false, true}, {7, true, true}, {4, true, true}};
    EXPECT_EQ(StackOrder(panels), (std::vector<int>{0, 1, 5, 3})); // the album panel loses its separator
    EXPECT_TRUE(StackOrder({{3, false, true}}).empty());
}

} // namespace
} // namespace woc
