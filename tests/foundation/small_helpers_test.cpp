/*
 * Checks small number, bit, geometry, median, filter and scroll-bar helpers and the font coverage
 * test, mostly with tables of inputs and expected results. The tests share no state. Several
 * results come back through reference parameters, which are filled with wrong values beforehand so
 * that a helper that leaves them untouched fails. The scroll-bar and font tests need a running Qt
 * application, and the font test also needs DejaVu Sans.
 */
#include "foundation/ui/font_coverage.h"
#include "foundation/text/small_helpers.h"

#include <QListWidget>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <vector>

using namespace woc;

TEST(SmallHelpers, Numbers)
{
    // Ties go to the even neighbour: 2.5 becomes 2, 3.5 becomes 4, and 0.25 at one decimal becomes
    // 0.2.
    EXPECT_DOUBLE_EQ(RoundToDecimals(0, 2.5), 2.0);
    EXPECT_DOUBLE_EQ(RoundToDecimals(0, 3.5), 4.0);
    EXPECT_DOUBLE_EQ(RoundToDecimals(1, 0.25), 0.2);
    EXPECT_DOUBLE_EQ(RoundToDecimals(2, 1.005), 1.0);   // 1.005 is 1.00499... in binary
    EXPECT_DOUBLE_EQ(RoundToDecimals(2, -1.234), -1.23);

    struct Case {
        uint8_t digits;
        double value, expected;
    };
    // Digits are cut off towards zero, so -1.239 gives -1.23. The value 0.29 is the delicate one:
    // in binary, 0.29 * 100 is slightly below 29, and cutting that off directly would give 0.28.
    const Case cases[] = {
        {2, 1.999, 1.99}, {2, 0.29, 0.29}, {2, 19.99 * 0.1, 1.99}, {0, 2.9, 2.0},
        {2, -1.239, -1.23}, {1, 4.35, 4.3}, {2, 2.0, 2.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(TruncateToDecimals(c.digits, c.value), c.expected) << c.value;

    EXPECT_TRUE(SameFloatWithin(1.0, 1.05, 0.1f));
    EXPECT_FALSE(SameFloatWithin(1.0, 1.2, 0.1f));
    EXPECT_TRUE(ByteToBool(7));
    EXPECT_FALSE(ByteToBool(0));
}

TEST(SmallHelpers, BitsAndRectangles)
{
    // Bits are numbered from 1: number 1 is 0x1 and number 32 is 0x80000000. For 33, (33 - 1)
    // modulo 32 is 0, the lowest bit again.
    EXPECT_TRUE(IsBitSet(0x1, 1));
    EXPECT_TRUE(IsBitSet(0x1, 33));    // taken modulo 32: bit 0
    EXPECT_FALSE(IsBitSet(0x2, 1));
    EXPECT_TRUE(IsBitSet(0x80000000u, 32));
    EXPECT_TRUE(SameRectangle(QRect(QPoint(1, 2), QPoint(3, 4)), QRect(QPoint(1, 2), QPoint(3, 4))));
    EXPECT_FALSE(SameRectangle(QRect(QPoint(1, 2), QPoint(3, 4)), QRect(QPoint(1, 2), QPoint(3, 5))));
}

TEST(SmallHelpers, ScaleSizeToFit)
{
    struct Case {
        double rw, rh;
        int bw, bh, w, h;
    };
    // The tighter side of the box decides. A 1:1 ratio in 300 x 200 is held by the height and
    // gives 200 x 200; 16:9 in 100 x 100 is held by the width. A ratio with a zero side gives 0 x
    // 0.
    const Case cases[] = {
        {3, 2, 300, 300, 300, 200},
        {2, 3, 300, 300, 200, 300},
        {1, 1, 300, 200, 200, 200},
        {16, 9, 100, 100, 100, 56},   // 56.25
        {3, 0, 100, 100, 0, 0},
    };
    for (const Case& c : cases) {
        int w = -1, h = -1;
        ScaleSizeToFit(c.rw, c.rh, c.bw, c.bh, w, h);
        EXPECT_EQ(w, c.w) << c.rw << ":" << c.rh;
        EXPECT_EQ(h, c.h) << c.rw << ":" << c.rh;
    }
}

TEST(SmallHelpers, MedianOfBytes)
{
    struct Case {
        std::vector<uint8_t> values;
        uint8_t expected;
    };
    // With an even count the upper of the two middle values is expected. The last row sorted is
    // 10, 30, 40, 50, 60, 200, and index (5 + 1) / 2 = 3 holds 50.
    const Case cases[] = {
        {{1, 2, 3, 4}, 3}, {{4, 3, 2, 1}, 3}, {{5}, 5}, {{9, 1, 5}, 5}, {{7, 7, 1, 7, 0}, 7},
        {{200, 10, 30, 40, 50, 60}, 50},
    };
    // Taken by value, because the helper rearranges the array it is given while the table is
    // const.
    for (Case c : cases) {
        // The helper takes the last index, not the count.
        const int high = static_cast<int>(c.values.size()) - 1;
        const uint8_t m = MedianOfBytes(c.values.data(), high);
        EXPECT_EQ(m, c.expected);
        EXPECT_EQ(c.values[(high + 1) / 2], c.expected); // callers read it there
    }
}

TEST(SmallHelpers, FiltersAndSwap)
{
    EXPECT_TRUE(TextMatchesAnyFilter({}, QStringLiteral("anything")));
    EXPECT_TRUE(TextMatchesAnyFilter({QStringLiteral("JPG")}, QStringLiteral("a.jpg")));
    EXPECT_FALSE(TextMatchesAnyFilter({QStringLiteral("png")}, QStringLiteral("a.jpg")));
    int a = 1, b = 2;
    int* pa = &a;
    int* pb = &b;
    SwapBitmapRefs(pa, pb);
    EXPECT_EQ(*pa, 2);
    EXPECT_EQ(*pb, 1);
}

TEST(SmallHelpers, ScrollBarState)
{
    QListWidget list;
    list.resize(100, 60);
    for (int i = 0; i < 50; ++i)
        list.addItem(QStringLiteral("a rather long item text number %1 to need a horizontal bar").arg(i));
    // Both bars are forced on, so their visibility does not depend on how the items happen to fit.
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list.show();
    TScrollBarState state;
    GetScrollBarState(&list, state);
    EXPECT_TRUE(state.Vertical.Visible);
    EXPECT_GT(state.Vertical.Height, 0);
    EXPECT_EQ(state.Vertical.Width, list.verticalScrollBar()->width());
    EXPECT_EQ(state.Horizontal.Left, list.horizontalScrollBar()->mapToGlobal(QPoint(0, 0)).x());

    QWidget plain;
    // A widget without scroll bars has to reset the state, not keep the values of the widget
    // before it.
    state.Vertical.Width = 99;
    GetScrollBarState(&plain, state);
    EXPECT_EQ(state.Vertical.Width, 0);
    EXPECT_FALSE(state.Horizontal.Visible);
}

TEST(FontCoverage, DejaVuListsMissingCharactersOnce)
{
    const QString face = QStringLiteral("DejaVu Sans");
    // Starts non-empty to show that a covered text clears the list.
    QString missing = QStringLiteral("junk");
    EXPECT_TRUE(CheckFontCoversText(face, QStringLiteral("Grüße, Ωmega"), missing));
    EXPECT_TRUE(missing.isEmpty());

    // Private-use characters have no glyph; each is named once, in order.
    const QChar pua1(0xE001), pua2(0xE002);
    const QString text = QStringLiteral("a") + pua1 + QStringLiteral("b") + pua1 + pua2;
    EXPECT_FALSE(CheckFontCoversText(face, text, missing));
    EXPECT_EQ(missing, QString(pua1) + pua2);

    QList<int16_t> indexes;
    GetFontGlyphIndexes(face, text, indexes);
    // There is one entry for each QChar of the text. The ASSERT also protects the indexing below.
    ASSERT_EQ(indexes.size(), text.size());
    EXPECT_GT(indexes[0], 0);
    EXPECT_EQ(indexes[1], -1);

    // Control characters count as covered; an empty text too.
    EXPECT_TRUE(CheckFontCoversText(face, QStringLiteral("\t\r\n\x01"), missing));
    EXPECT_TRUE(CheckFontCoversText(face, QString(), missing));
}
