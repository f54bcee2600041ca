/*
 * Checks the import page's rules as plain functions, without a window: which target folders are
 * offered, how a typed target is cleaned, where a preview is drawn and how the count line reads.
 */
#include "ui/pages/image_import_rules.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

TEST(ImageImportRules, TargetFoldersReachThreeLevelsBelowTheBase)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // "three" lies on the fourth level, so neither it nor "four" may be offered, while the hidden
    // folder is.
    for (const char* folder : {"b/one/two/three/four", "a", ".hidden"})
        ASSERT_TRUE(QDir(temp.path()).mkpath(folder));
    const QString date = ImportDateName(QDate(2026, 12, 13), QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_FALSE(date.contains(u'/'));
    EXPECT_EQ(date, "12_13_26");
    const QStringList names = FillTargetFolderNames(temp.path(), date);
    // The bare date comes first, then each folder followed directly by its subfolders. A missing
    // base leaves just the date.
    EXPECT_EQ(names, (QStringList{date, ".hidden/" + date, "a/" + date, "b/" + date, "b/one/" + date,
                                  "b/one/two/" + date}));
    EXPECT_EQ(FillTargetFolderNames(temp.path() + "/missing", date), QStringList{date});
}

TEST(ImageImportRules, TargetNamesAreCleanedComponentByComponent)
{
    // Both slashes separate components and empty components vanish. Each ".." becomes "_", so a
    // target cannot climb out of the base folder.
    const struct {
        const char* entry;
        const char* cleaned;
    } cases[] = {
        {"12_13_26", "12_13_26"},
        {"b/one/12_13_26", "b/one/12_13_26"},
        {"Holiday?*", "Holiday__"},
        {"../../etc", "_/_/etc"},
        {"/abs//path/", "abs/path"},
        {"a\\b:c", "a/b_c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanTargetName(c.entry), c.cleaned) << c.entry;
}

TEST(ImageImportRules, ThePreviewAlwaysCoversItsControl)
{
    // In the last case the height asks for a scale of 75 / 2 = 37.5. The width 3 * 37.5 = 112.5 is
    // rounded up to 113, and centring gives (100 - 113) / 2 = -6.5.
    const struct {
        QSize control, picture;
        QRectF expected;
    } cases[] = {
        {{100, 75}, {400, 300}, {0, 0, 100, 75}},        // same shape
        {{100, 75}, {400, 100}, {-100, 0, 300, 75}},     // wide: scaled to the height, sides cut
        {{100, 75}, {100, 400}, {0, -162.5, 100, 400}},  // tall: scaled to the width, top and bottom cut
        {{100, 75}, {3, 2}, {-6.5, 0, 113, 75}},         // rounded up: no gap at the sides
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height());
        const QRectF rect = ImportPreviewRect(c.control, c.picture);
        EXPECT_EQ(rect, c.expected);
        EXPECT_TRUE(rect.contains(QRectF(QPointF(0, 0), QSizeF(c.control))));
    }
}

TEST(ImageImportRules, TheCountLineHoldsCardsBeyondFourGigabytes)
{
    EXPECT_EQ(ImportCountText(0, 0), "Files found: 0 (0.00 MB)");
    // 5 * 1024 = 5120 MB. The byte count does not fit in 32 bits, and the ULL suffix keeps the
    // product from being computed as int.
    EXPECT_EQ(ImportCountText(25, 5ULL * 1024 * 1024 * 1024), "Files found: 25 (5120.00 MB)");
    EXPECT_EQ(ImportCountText(1, 1536 * 1024), "Files found: 1 (1.50 MB)");
}

} // namespace
} // namespace woc
