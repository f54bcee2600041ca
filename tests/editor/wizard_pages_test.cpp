// The decisions of the photo book wizard's pages: adding and removing photos with their chunks,
// the option panels' and filter's texts, and the cover layout for the cover photo.
#include "editor/wizard/wizard_pages.h"

#include <gtest/gtest.h>

namespace woc::test {
namespace {

TEST(WizardPages, SameFolderTwiceWithoutDuplicatesAddsOnlyAChunk)
{
    QStringList selection;
    TImageListInChunks chunks;
    const QStringList folder = {"/p/a.jpg", "/p/b.jpg"};
    EXPECT_EQ(AddWizardPictures(selection, chunks, folder, TImageListChunk::ByDate, false), folder);
    EXPECT_TRUE(AddWizardPictures(selection, chunks, folder, TImageListChunk::ByName, false).isEmpty());
    EXPECT_EQ(selection, folder);
    ASSERT_EQ(chunks.Count(), 2);
    EXPECT_TRUE(chunks.Item(1).Names.isEmpty());
    EXPECT_EQ(chunks.TotalCount(), 2);

    // Asked and answered yes: the photos come again.
    AddWizardPictures(selection, chunks, folder, TImageListChunk::ByName, true);
    EXPECT_EQ(selection.size(), 4);
    EXPECT_EQ(chunks.TotalCount(), 4);
}

TEST(WizardPages, RemoveDropsEveryOccurrence)
{
    TImageListInChunks chunks;
    chunks.Add({"/p/a.jpg", "/p/b.jpg"}, TImageListChunk::ByDate);
    chunks.Add({"/p/A.JPG"}, TImageListChunk::ByName);
    chunks.Add({"/p/c.jpg", "/p/a.jpg"}, TImageListChunk::ByName);
    RemoveNamesFromChunks(chunks, {"/p/a.jpg"});
    ASSERT_EQ(chunks.Count(), 2); // the chunk left empty goes
    EXPECT_EQ(chunks.Item(0).Names, QStringList{"/p/b.jpg"});
    EXPECT_EQ(chunks.Item(1).Names, QStringList{"/p/c.jpg"});
    EXPECT_EQ(chunks.Item(1).SortOrder, TImageListChunk::ByName);
}

TEST(WizardPages, OptionPanelAndFilterTexts)
{
    struct Case { int min, max; const char* text; };
    const Case cases[] = {
        {1, 1, "This will place one photo on a single page."},
        {2, 4, "This will place 2 to 4 photos on a single page."},
        {3, 3, "This will place 3 photos on a single page"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PhotoSizeDescription(c.min, c.max), QString::fromLatin1(c.text));
    EXPECT_EQ(PhotoSizeTitle(0), "Small photo size");
    EXPECT_EQ(PhotoSizeTitle(3), "Standard photo size");
    EXPECT_TRUE(PhotoSizeTitle(4).isEmpty());
    EXPECT_EQ(LayoutFilterText(1), "1 Picture on one page.");
    EXPECT_EQ(LayoutFilterText(12), "12 Pictures on one page.");
}

TEST(WizardPages, CoverLayoutByNearestRatio)
{
    struct Case { const char* name; double photo; std::vector<double> frames; int index; };
    const Case cases[] = {
        {"nearest", 1.5, {1.0, 1.4, 0.75}, 1},
        {"tie keeps the earlier", 1.0, {0.5, 2.0, 1.0, 1.0}, 2},
        {"portrait photo", 0.66, {1.5, 0.7}, 1},
        {"no readable photo takes the first", 0, {1.5, 1.0}, 0},
        {"no cover layouts: the book's own cover", 1.5, {}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearestCoverLayout(c.photo, c.frames), c.index) << c.name;
}

TEST(WizardPages, ProposedTitle)
{
    EXPECT_EQ(CoverTitleOrProposed({}), "My Photobook");
    EXPECT_EQ(StoredCoverTitle("My Photobook"), "");
    EXPECT_EQ(StoredCoverTitle("Summer"), "Summer");
}

} // namespace
} // namespace woc::test
