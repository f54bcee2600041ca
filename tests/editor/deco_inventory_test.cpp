// The decorations offered for a product, from the demo lab's inventory.
#include "editor/photobook/deco_inventory.h"

#include "common/test_util.h"
#include "foundation/resources/ec_resource_manager.h"
#include "model/elements/picture_mask.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace woc {
namespace {

// Loads the inventory twice through one resource manager, once per keyword, and compares the two
// counts only with each other and with 1, so the exact number of demo masks may change freely. A
// second manager, rooted in a temporary project whose data folder is empty, must give a null
// result rather than an empty list.
TEST(DecoInventoryTest, TheProductsKeywordsChooseItsMasksAndAMissingInventoryGivesNone)
{
    TECResourceManager demo;
    const QFileInfo data(test::DemoDataPath());
    // The demo path is split because the manager takes parent directory and folder name
    // separately; both are set before the roots are resolved.
    demo.SetProjectDirectory(data.absolutePath() + u'/');
    demo.SetDataFolder(data.fileName());
    demo.ResolveRoots();
    const auto books = LoadDecoInventory(demo, {QStringLiteral("books")}, QStringLiteral("PhotoBooks.A4Landscape"));
    const auto classic = LoadDecoInventory(demo, {QStringLiteral("classic")}, QStringLiteral("PhotoBooks.A4Landscape"));
    ASSERT_TRUE(books);
    ASSERT_TRUE(classic);
    EXPECT_GE(books->Count(), 1) << "masks for any product";
    EXPECT_GT(classic->Count(), books->Count()) << "the classic masks come in";

    QTemporaryDir empty;
    ASSERT_TRUE(QDir(empty.path()).mkpath(QStringLiteral("Data")));
    TECResourceManager none;
    none.SetProjectDirectory(empty.path() + u'/');
    none.SetDataFolder(QStringLiteral("Data"));
    none.ResolveRoots();
    EXPECT_EQ(LoadDecoInventory(none, {QStringLiteral("books")}, QStringLiteral("PhotoBooks.A4Landscape")), nullptr);
}

} // namespace
} // namespace woc
