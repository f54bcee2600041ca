#include "browser/grid/image_view.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "grid_test_support.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace woc {
namespace {

using test::FakePicture;

// Pictures "/p/0.jpg" …; landscape red ones and portrait green ones.
std::unique_ptr<TAbstractImageList> MakePictures(int landscape, int portrait)
{
    auto list = std::make_unique<TAbstractImageList>();
    for (int i = 0; i < landscape + portrait; ++i) {
        const bool wide = i < landscape;
        auto picture = std::make_unique<FakePicture>(QStringLiteral("/p/%1.jpg").arg(i), wide ? 400 : 300, wide ? 300 : 400);
        picture->Colour = wide ? QColor(Qt::red) : QColor(Qt::green);
        list->Add(std::move(picture));
    }
    return list;
}

TEST(ImageViewTest, PaintsThePicturesThroughTheBackBufferAndHitsThem)
{
    TImageView view;
    view.resize(500, 400);
    auto pictures = MakePictures(1, 3);
    view.SetImages(*pictures, true);
    EXPECT_EQ(pictures->Count(), 0); // taken over
    view.SetArrangement(2);
    view.UpdateCounts();
    ASSERT_EQ(view.GetImageCount(), 4);

    const QImage shot = view.grab().toImage();
    // Column 0 at gx 29: the landscape picture fills 128 x 96 centred in a 128-high row.
    EXPECT_EQ(shot.pixelColor(29 + 64, 10 + 64), QColor(Qt::red));
    // Column 1 starts at 29 + 157; its portrait box is 96 wide, 16 inside the cell.
    EXPECT_EQ(shot.pixelColor(186 + 16 + 48, 10 + 64), QColor(Qt::green));
    EXPECT_EQ(shot.pixelColor(186 + 4, 10 + 64), QColor(Qt::white)); // beside the box
    EXPECT_EQ(shot.pixelColor(15, 10 + 64), QColor(Qt::white));      // in the gap

    int column = -1;
    int row = -1;
    view.MouseToCell(186 + 4, 70, column, row);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 0);
    EXPECT_TRUE(view.IsOffPicture(186 + 4, 70));
    EXPECT_FALSE(view.IsOffPicture(186 + 40, 70));
    // Drawn cells keep where they were drawn.
    const TImageInfo* cell = view.GetCellAt(0, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->Visible);
    EXPECT_EQ(cell->PictureLeft, 202);
    EXPECT_EQ(cell->PictureWidth, 96);
    EXPECT_EQ(cell->Caption, QStringLiteral("1.jpg"));
    EXPECT_EQ(cell->Hint, QStringLiteral("/p/1.jpg"));
}

TEST(ImageViewTest, HorizontalScrollBarOnlyWhenOneColumnIsWiderThanTheClient)
{
    TImageView view;
    auto pictures = MakePictures(3, 0);
    view.SetImages(*pictures, true);
    view.SetArrangement(2);
    view.show(); // resize events reach a shown widget at once
    view.resize(120, 300);
    EXPECT_TRUE(view.HorzScrollBarWanted());
    EXPECT_TRUE(view.VertScrollBarWanted());
    view.resize(300, 300);
    EXPECT_FALSE(view.HorzScrollBarWanted());
    view.SetArrangement(1);
    EXPECT_TRUE(view.HorzScrollBarWanted());
    EXPECT_FALSE(view.VertScrollBarWanted());
}

TEST(ImageViewTest, DeselectAfterDropMessageEmptiesTheSelectionOnce)
{
    TImageView view;
    view.resize(400, 400);
    auto pictures = MakePictures(3, 0);
    view.SetImages(*pictures, true);
    int announced = 0;
    view.OnSelectionChanged = [&announced](TImageView*) { ++announced; };
    view.SelectImage(0, false);
    view.SelectImage(2, true);
    ASSERT_EQ(view.GetSelectedCount(), 2);
    announced = 0;

    QCoreApplication::postEvent(&view, new TWOCMessage(kControlMoveMessage, 0, 0));
    QCoreApplication::sendPostedEvents(&view);
    EXPECT_EQ(view.GetSelectedCount(), 0);
    EXPECT_EQ(announced, 1);
    EXPECT_FALSE(view.GetCellAt(0, 0)->Selected);
}

TEST(ImageViewTest, ThumbnailNotificationsOfReplacedContentAreIgnored)
{
    TImageView view;
    auto first = MakePictures(1, 0);
    view.SetImages(*first, true);
    const uint32_t oldTag = view.GetCellAt(0, 0)->Tag;
    auto second = MakePictures(1, 0);
    view.SetImages(*second, true);
    TImageInfo* cell = view.GetCellAt(0, 0);
    ASSERT_NE(cell->Tag, oldTag);

    // The notices carry the cell's id (its tag) in wParam, never its address.
    TWOCMessage late(kPreloadReadyMessage, static_cast<intptr_t>(oldTag), static_cast<intptr_t>(oldTag));
    QCoreApplication::sendEvent(&view, &late);
    EXPECT_FALSE(cell->Delivered);
    TWOCMessage current(kPreloadReadyMessage, static_cast<intptr_t>(cell->Tag), static_cast<intptr_t>(cell->Tag));
    QCoreApplication::sendEvent(&view, &current);
    EXPECT_TRUE(cell->Delivered);
}

TEST(ImageViewTest, PropertyLimitsAndDefaults)
{
    TImageView view;
    EXPECT_EQ(view.CellWidth(), 128);
    EXPECT_EQ(view.ImageSpacingX(), 10);
    EXPECT_EQ(view.ColumnCount(), 1);
    EXPECT_EQ(view.Color(), 0xFFFFFFU);
    const struct {
        float in;
        float stored;
    } blurs[] = {{9, 6}, {-1, 0}, {3.5F, 3.5F}};
    for (const auto& b : blurs) {
        SCOPED_TRACE(b.in);
        view.SetShadowBlur(b.in);
        EXPECT_FLOAT_EQ(view.ShadowBlur(), b.stored);
    }
    // Zoom without cells changes nothing; an empty view paints only its background.
    view.SetZoom(0.05);
    EXPECT_DOUBLE_EQ(view.Zoom(), 1.0);
    EXPECT_EQ(view.GetCellAt(-1, -1), nullptr);
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(64, 64), QColor(Qt::white));
}

} // namespace
} // namespace woc

namespace woc {
namespace {

// A grouping engine in two groups of the view's cells, drawing blue header bands.
class FakeGrouping : public IGroupImagesEngine, public IImageViewGrouping {
public:
    int32_t GroupCriterion() const override { return 1; }
    int32_t GroupOrder() const override { return 0; }
    int32_t SortCriterion() const override { return 0; }
    int32_t SortOrder() const override { return 0; }
    void SetGroupCriterion(int32_t) override {}
    void SetGroupOrder(int32_t) override {}
    void SetSortCriterion(int32_t) override {}
    void SetSortOrder(int32_t) override {}
    void MarkForRegroup() override {}
    void Regroup() override {}

    bool GroupingActive() const override { return true; }
    int GroupCount() const override { return static_cast<int>(Groups.size()); }
    TGroup* GetGroup(int index) const override { return Groups.at(static_cast<size_t>(index)).get(); }
    int HeaderHeight() const override { return 24; }
    void DrawHeader(QPainter& painter, int, const QRect& rect) override { painter.fillRect(rect, Qt::blue); }
    void RemoveHeaderControls() override { ++HeaderRemovals; }

    // Groups of the given sizes over the view's cells in list order.
    void GroupCells(TImageView& view, std::initializer_list<int> sizes)
    {
        int index = 0;
        for (int size : sizes) {
            auto group = std::make_unique<TGroup>();
            for (int i = 0; i < size; ++i, ++index) {
                TImageInfo* cell = view.GetCellAt(index, 0); // one column while grouping is off
                cell->Group = group.get();
                group->Items.push_back(cell);
            }
            Groups.push_back(std::move(group));
        }
    }

    std::vector<std::unique_ptr<TGroup>> Groups;
    int HeaderRemovals = 0;
};

TEST(ImageViewTest, GroupsGetHeaderBandsAndZoomDropsTheirControls)
{
    TImageView view;
    view.resize(330, 600);
    auto pictures = MakePictures(5, 0);
    view.SetImages(*pictures, true);
    FakeGrouping grouping;
    grouping.GroupCells(view, {2, 3});
    view.SetArrangement(2);
    view.SetGroupEngine(&grouping);
    EXPECT_EQ(view.GroupingEngine(), &grouping);
    // Two columns: group 0 in row 0, group 1 in rows 1 and 2 with its fifth cell alone.
    EXPECT_EQ(view.GetCellAt(1, 0), grouping.Groups[1]->Items[0]);
    EXPECT_EQ(view.GetCellAt(2, 1), nullptr);

    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(100, 10 + 12), QColor(Qt::blue)); // the first band under the gap
    int column = -1;
    int row = -1;
    view.MouseToCell(60, 10 + 24 + 10 + 48, column, row);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(shot.pixelColor(60, 10 + 24 + 10 + 48), QColor(Qt::red));

    grouping.HeaderRemovals = 0;
    int scaled = 0;
    view.OnViewScale = [&scaled](TImageView*) { ++scaled; };
    view.SetZoom(0.5);
    EXPECT_EQ(scaled, 1);
    EXPECT_EQ(grouping.HeaderRemovals, 1);
    // A lookup in another arrangement is refused while grouping is on.
    EXPECT_THROW(view.SetArrangement(0), EImageViewGrouping);
}

} // namespace
} // namespace woc
