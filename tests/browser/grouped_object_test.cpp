#include "browser/grid/grouped_object.h"
#include "browser/grid/image_info.h"
#include "grid_test_support.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace woc {
namespace {

TEST(GroupedObjectTest, FreedGroupLeavesItsItemsAndFreesItsDetachedHeader)
{
    TImageInfo first;
    TImageInfo second;
    QWidget parent;
    QPointer<QWidget> header;
    {
        TGroup group;
        group.Items = {&first, &second};
        first.Group = &group;
        second.Group = &group;
        group.HeaderControl = new QWidget(&parent);
        header = group.HeaderControl;
        ASSERT_EQ(parent.children().size(), 1);
    }
    EXPECT_TRUE(header.isNull());
    EXPECT_TRUE(parent.children().isEmpty());
    // The items live on; the stale group pointer is the next grouping's to set.
    first.ClusterNumber = 7;
    EXPECT_EQ(first.ClusterNumber, 7);
}

TEST(GroupedObjectTest, GroupWithoutOrWithAlreadyFreedHeader)
{
    TGroup plain;
    plain.FreeHeaderControl();
    EXPECT_TRUE(plain.HeaderControl.isNull());

    TGroup orphaned;
    {
        QWidget parent;
        orphaned.HeaderControl = new QWidget(&parent);
    } // the parent freed the header first
    EXPECT_TRUE(orphaned.HeaderControl.isNull());
}

} // namespace
} // namespace woc
