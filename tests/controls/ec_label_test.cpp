// Labels, images, the layout table and the gauge: span sharing and bar pieces as tables, the
// table placing real controls, labels letting clicks through, gauges and images drawn.
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"

#include "skin_fixture.h"

#include <QTest>

namespace woc::test {
namespace {

// First each column takes the largest item that covers it alone; then an item over several columns
// adds what is still missing. In the first case column 0 gets the larger of 10 and 30, column 1
// has no item and stays 0, and column 2 gets 5.
TEST(TableSpans, SinglesFirstThenWiderSpansShareTheirExtra)
{
    // The extra is shared in proportion to the widths already there. Columns of 10 and 30 under a
    // span of 80 lack 40, split 10 and 30, which gives 20 and 60. A column at 0 beside a non-zero
    // one gets nothing. If all are 0 the split is even and the odd pixel goes to the first: 11
    // becomes 6 and 5.
    struct Case {
        const char* name;
        int count, maxSpan;
        // Each item is written as first column, number of columns, and the size needed.
        std::vector<TSpanItem> items;
        std::vector<int> sizes;
    } cases[] = {
        {"singles", 3, 1, {{0, 1, 10}, {0, 1, 30}, {2, 1, 5}}, {30, 0, 5}},
        {"span in proportion", 2, 2, {{0, 1, 10}, {1, 1, 30}, {0, 2, 80}}, {20, 60}},
        {"span already covered", 2, 2, {{0, 1, 50}, {1, 1, 50}, {0, 2, 80}}, {50, 50}},
        {"span over zero widths is split evenly", 3, 2, {{0, 2, 11}, {2, 1, 4}}, {6, 5, 4}},
        {"span over zero and non-zero", 2, 2, {{1, 1, 10}, {0, 2, 30}}, {0, 30}},
        {"no controls", 2, 1, {}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DistributeSpans(c.count, c.maxSpan, c.items), c.sizes);
    }
}

TEST(GaugeBars, CapsStayTheMiddleStretches)
{
    // A picture 20 wide with a centre of 4 leaves 16 for the caps, 8 each. On a bar of 100 the
    // caps keep their 8 pixels and the middle is stretched from 4 to 100 - 16 = 84, so the right
    // cap starts at 92.
    const TGaugeBar bar = GaugeBarPieces(QSize(20, 8), 4, 100, fmStretch);
    EXPECT_EQ(bar.LeftSource, QRect(0, 0, 8, 8));
    EXPECT_EQ(bar.LeftTarget, QRect(0, 0, 8, 8));
    EXPECT_EQ(bar.MiddleSource, QRect(8, 0, 4, 8));
    EXPECT_EQ(bar.MiddleTarget, QRect(8, 0, 84, 8));
    EXPECT_EQ(bar.RightSource, QRect(12, 0, 8, 8));
    EXPECT_EQ(bar.RightTarget, QRect(92, 0, 8, 8));
    // With a tiling mode there is no middle piece to draw.
    EXPECT_TRUE(GaugeBarPieces(QSize(20, 8), 4, 100, fmTileLeftTop).MiddleTarget.isEmpty());
    EXPECT_TRUE(GaugeBarPieces(QSize(20, 8), 4, 10, fmStretch).MiddleTarget.isEmpty()); // shorter than the caps
    EXPECT_EQ(GaugeBarPieces(QSize(21, 8), 4, 100, fmStretch).LeftSource.width(), 8); // 8.5 to even
    // The width is a percentage of the bar, with halves rounded to the even number: 25 percent of
    // 50 is 12.5 and gives 12, 25 percent of 10 is 2.5 and gives 2, but 35 percent of 10 is 3.5
    // and gives 4.
    struct Case {
        int width, progress, fore;
    } cases[] = {{100, 0, 0}, {100, 100, 100}, {50, 25, 12}, {30, 50, 15}, {10, 25, 2}, {10, 35, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(GaugeForeWidth(c.width, c.progress), c.fore) << c.width << " " << c.progress;
}

using LabelTest = SkinTest;

TEST_F(LabelTest, InactiveLabelLetsTheClickReachTheButtonBelow)
{
    ReadSheet(R"(<button style="B" minimum_width="100" minimum_height="40"/>)");
    QWidget form;
    form.resize(200, 100);
    auto* button = new TECButton(&form);
    button->SetStyle("B");
    // The style's minimum gives the button its size. The label below is laid over exactly this
    // area, so the test stops if the size is different.
    ASSERT_EQ(button->size(), QSize(100, 40));
    int clicks = 0;
    button->OnClick = [&](QObject*) { ++clicks; };
    // Created after the button under the same parent, the label lies above it and is the first to
    // be hit.
    auto* label = new TECLabel(&form);
    label->setGeometry(0, 0, 100, 40);
    label->SetLabelCaption("Over the button");
    form.show();
    // The counter is not reset between the turns: the active label has to keep the click to
    // itself, leaving 0, and the inactive one lets the next click through, making 1.
    for (bool active : {true, false}) {
        SCOPED_TRACE(active);
        label->SetActive(active);
        // Through the window, which finds the widget under the point as real input does.
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
        // Delivers events posted to the button, so that a click reported by way of the event queue
        // is counted before the check.
        QCoreApplication::sendPostedEvents(button, 0);
        EXPECT_EQ(clicks, active ? 0 : 1);
    }
}

// A caption is stored as bytes. With the UTF-8 mark in front it is decoded for WideCaption, and
// wide text set through the interface is encoded the other way.
TEST_F(LabelTest, MarkedCaptionIsDecodedAndWideTextEncoded)
{
    TECLabel label;
    label.SetLabelCaption("\xEF\xBB\xBF\xCE\xB1\xCE\xB2");
    EXPECT_EQ(label.WideCaption(), QStringLiteral(u"αβ"));
    IECLabel& engineSide = label;
    engineSide.SetCaption(QStringLiteral(u"Ζ"));
    // The mark is written when the text needs it: the Greek letter gets it in front of its bytes
    // CE 96, while "plain" below is stored without.
    EXPECT_EQ(label.Caption(), QByteArray("\xEF\xBB\xBF\xCE\x96"));
    engineSide.SetCaption(QStringLiteral("plain"));
    EXPECT_EQ(label.Caption(), QByteArray("plain"));
    SetControlTag(&label, 7);
    EXPECT_EQ(engineSide.Tag(), 7);
    EXPECT_EQ(label.GetTextDump().size(), 4);
    // An empty caption leaves nothing to dump, not an entry with empty text.
    label.SetLabelCaption("");
    EXPECT_TRUE(label.GetTextDump().isEmpty());
}

TEST_F(LabelTest, TablePlacesNamedControlsAndSkipsMissingOnes)
{
    // The last row names a control the form does not have. Its cell must neither stop the layout
    // nor take up room.
    ReadSheet(R"(<table style="T" spacingx="4" spacingy="2">
                   <tr><td control="a" align="left"/><td control="b" align="right"/></tr>
                   <tr><td control="wide" colspan="2" align="center"/></tr>
                   <tr><td control="missing"/></tr>
                 </table>)");
    QWidget form;
    auto make = [&](const char* name, QSize size) {
        auto* w = new QWidget(&form);
        w->setObjectName(QLatin1String(name));
        w->resize(size);
        return w;
    };
    QWidget* a = make("a", {30, 10});
    QWidget* b = make("B", {20, 12}); // found ignoring case
    QWidget* wide = make("wide", {100, 8});
    auto* table = new TECTable(&form);
    // The table is moved, and the controls are created, before SetStyle lays them out. They are
    // siblings of the table and not its children, so their positions are in the form's coordinates
    // and include the table's own 10 and 5.
    table->move(10, 5);
    table->SetStyle("T");
    // columns 30 and 20 widened by 50 in proportion: 30 + 30, 20 + 20
    EXPECT_EQ(table->ColumnWidths(), (std::vector<int>{60, 40}));
    // A row is as high as its tallest control: 12 from heights 10 and 12, then 8, and 0 for the
    // row whose control is missing.
    EXPECT_EQ(table->RowHeights(), (std::vector<int>{12, 8, 0}));
    // Table position plus one spacing in each direction: 10 + 4 and 5 + 2.
    EXPECT_EQ(a->pos(), QPoint(14, 7));
    EXPECT_EQ(b->pos(), QPoint(10 + 4 + 60 + 4 + 20, 7)); // right: 40 - 20
    EXPECT_EQ(wide->pos(), QPoint(14, 7 + 12 + 2));       // 100 - 100: no offset
}

TEST_F(LabelTest, GaugeShowsBackOnlyAtZeroAndForeAtFull)
{
    WritePicture("back.png", QSize(20, 8), [](int, int) { return qRgb(200, 200, 200); });
    WritePicture("fore.png", QSize(20, 8), [](int, int) { return qRgb(0, 120, 215); });
    ReadSheet(R"(<progress style="G" back_image_id="back.png" fore_image_id="fore.png" center_width="4"/>)");
    QWidget form;
    auto* gauge = new TECGauge(&form);
    gauge->resize(100, 30);
    gauge->SetStyle("G");
    // The style takes the height from the picture, 8 instead of the 30 set before, while the width
    // of 100 is kept.
    EXPECT_EQ(gauge->height(), 8);
    form.show();
    struct Case {
        int progress;
        QRgb at5, at50, at95;
    } cases[] = {
        {0, qRgb(200, 200, 200), qRgb(200, 200, 200), qRgb(200, 200, 200)},
        {50, qRgb(0, 120, 215), qRgb(0, 120, 215), qRgb(200, 200, 200)},
        {100, qRgb(0, 120, 215), qRgb(0, 120, 215), qRgb(0, 120, 215)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        gauge->SetProgress(c.progress);
        const QImage image = Render(*gauge);
        EXPECT_EQ(image.pixel(5, 4), c.at5);
        // The value named at50 is read at x = 45. At a progress of 50 the front picture covers
        // columns 0 to 49, so 45 is still inside it and 50 would already show the back.
        EXPECT_EQ(image.pixel(45, 4), c.at50);
        EXPECT_EQ(image.pixel(95, 4), c.at95);
    }
}

TEST_F(LabelTest, AutoSizedImageAlignedTopKeepsItsWidth)
{
    WritePicture("pic.png", QSize(40, 25), [](int, int) { return qRgb(1, 200, 3); });
    QWidget form;
    form.resize(300, 200);
    auto* image = new TECImage(&form);
    image->resize(120, 60);
    image->SetResourceID("pic.png");
    SetAlign(image, alTop);
    // The picture is 40 x 25. The top alignment has already set the width to the form's 300, so
    // automatic sizing may change the height alone, from 60 to 25.
    image->SetAutoSize(true);
    EXPECT_EQ(image->size(), QSize(300, 25));
    form.show();
    EXPECT_EQ(Render(*image).pixel(150, 10), qRgb(1, 200, 3));
}

TEST_F(LabelTest, ClonedPanelCopiesItsStyledChildren)
{
    QWidget form;
    // The panel is a local object with a parent. It is declared after the form and so destroyed
    // first, which takes it off the form's list of children before the form deletes them.
    TECPanel panel(&form);
    panel.setGeometry(5, 6, 120, 80);
    auto* label = new TECLabel(&panel);
    label->setObjectName(QStringLiteral("Name"));
    label->SetLabelCaption("Sharpen");
    SetControlTag(label, 3);
    label->setGeometry(4, 4, 60, 20);
    IECClonablePanel& clonable = panel;
    // The copy is given the form as its parent, which then owns and deletes it; the test must not.
    QWidget* copy = clonable.ClonePanel(&form);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->geometry(), panel.geometry());
    // The search goes by object name, so it also shows that the clone carries the names of the
    // children over.
    auto* copied = copy->findChild<TECLabel*>(QStringLiteral("Name"));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->Caption(), QByteArray("Sharpen"));
    EXPECT_EQ(copied->Tag(), 3);
    EXPECT_EQ(copied->geometry(), QRect(4, 4, 60, 20));
}

} // namespace
} // namespace woc::test
