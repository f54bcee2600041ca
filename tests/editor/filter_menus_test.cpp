// The decoration filter menu built on a menu that is never shown, the decoration preview's size,
// and the stock background folders on a scratch folder.
#include "editor/photobook/filter_menus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

namespace woc {
namespace {

QStringList Captions(const QMenu& menu)
{
    QStringList captions;
    for (const QAction* action : menu.actions())
        captions << action->text();
    return captions;
}

TEST(DecoFilterMenuTest, InternalGroupsGetNoItemAndTheChoiceSurvivesARebuild)
{
    // Groups are flattened in order of first appearance: the second "Frames" adds nothing, while
    // names starting with # stay in the list. That gives All effects 0, Frames 1, #hidden 2, #only
    // 3, Vintage 4.
    const QStringList names = DecoFilterNames(
        QStringLiteral("All effects"),
        {{QStringLiteral("Frames"), QStringLiteral("#hidden")}, {QStringLiteral("#only")}, {QStringLiteral("Frames"), QStringLiteral("Vintage")}});
    EXPECT_EQ(names, (QStringList{"All effects", "Frames", "#hidden", "#only", "Vintage"}));

    QMenu menu;
    TDecoFilter filter;
    BuildDecoFilterMenu(menu, names, filter);
    EXPECT_EQ(Captions(menu), (QStringList{"All effects", "Frames", "Vintage"}));
    // Vintage is entry 4 of the names but its item carries 2: names with # take no number, so an
    // item's data follows its position in the menu, the numbering Chosen uses below.
    EXPECT_EQ(menu.actions().at(2)->data().toInt(), 2);
    EXPECT_EQ(filter.Chosen, 0);
    EXPECT_TRUE(filter.Text().isEmpty());
    EXPECT_TRUE(menu.actions().at(0)->isChecked());

    // The rebuild finds the choice again by its text. Vintage was item 2 and becomes item 1 of the
    // shorter menu, so keeping the bare number would point past the end.
    filter.Chosen = 2;
    BuildDecoFilterMenu(menu, DecoFilterNames(QStringLiteral("All effects"), {{QStringLiteral("Vintage")}}), filter);
    EXPECT_EQ(Captions(menu), (QStringList{"All effects", "Vintage"}));
    EXPECT_EQ(filter.Text(), QStringLiteral("Vintage"));
    EXPECT_TRUE(menu.actions().at(1)->isChecked());

    // A chosen name missing from the new list falls back to item 0.
    BuildDecoFilterMenu(menu, DecoFilterNames(QStringLiteral("All effects"), {{QStringLiteral("Frames")}}), filter);
    EXPECT_EQ(filter.Chosen, 0);
    EXPECT_TRUE(menu.actions().at(0)->isChecked());
}

TEST(DecoFilterMenuTest, PreviewGeometryFromTheSettings)
{
    struct TCase {
        const char* width;
        const char* factor;
        double frameWidth, frameHeight, pageWidth, pageHeight;
    };
    // The frame is two thirds as high as wide (80 gives 53.333), and the page is the frame times
    // the factor. An empty or unreadable width falls back to 80, an empty factor to 1.3 (80 × 1.3
    // = 104). A comma works as decimal point: 60 × 1.5 = 90.
    const TCase cases[] = {
        {"", "", 80, 53.333, 104, 69.333},
        {"60", "1,5", 60, 40, 90, 60},
        {"x", "2.0", 80, 53.333, 160, 106.667},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.width);
        const TDecoPreviewGeometry g = DecoPreviewGeometry(c.width, c.factor);
        EXPECT_NEAR(g.FrameWidth, c.frameWidth, 1e-3);
        EXPECT_NEAR(g.FrameHeight, c.frameHeight, 1e-3);
        EXPECT_NEAR(g.PageWidth, c.pageWidth, 1e-3);
        EXPECT_NEAR(g.PageHeight, c.pageHeight, 1e-3);
    }
}

TEST(BackgroundFoldersTest, OnlyTheFirstItemScansSubfolders)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    for (const char* folder : {"sea", "Autumn", "sea/deep"})
        ASSERT_TRUE(dir.mkpath(QString::fromLatin1(folder)));
    for (const char* file : {"Top.jpg", "Autumn/Leaf.jpg", "sea/Wave.jpg", "sea/deep/Coral.png", "sea/notes.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QStringList folders = ListBackgroundFolders(root.path());
    EXPECT_EQ(folders, (QStringList{"Autumn", "sea"}));
    EXPECT_TRUE(ListBackgroundFolders(dir.filePath(QStringLiteral("missing"))).isEmpty());

    const auto names = [&](int tag) {
        QStringList result;
        for (const QString& file : BackgroundFilesForItem(root.path(), folders, tag))
            result << dir.relativeFilePath(file);
        return result;
    };
    // The order ignores case, which puts sea before Top; notes.txt is no picture and drops out.
    EXPECT_EQ(names(0), (QStringList{"Autumn/Leaf.jpg", "sea/deep/Coral.png", "sea/Wave.jpg", "Top.jpg"}));
    EXPECT_EQ(names(1), QStringList{"sea/Wave.jpg"});
    EXPECT_EQ(names(7), QStringList{"Top.jpg"}); // beyond the list: the folder itself, not below it
}

} // namespace
} // namespace woc
