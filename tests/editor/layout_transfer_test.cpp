// Layout and background transfer on the document: the wrap-around walk through a layout list,
// the default layouts, a background for every page as one undo step, and the names of the inner
// cover backgrounds.
#include "editor/photobook/layout_transfer.h"

#include "editor/commands/undo_buffer.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/photo_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

namespace woc {
namespace {

TEST(CycleLayoutTest, StepsWrapAroundTheList)
{
    struct Case {
        const char* name;
        int current, step, count, next;
    } cases[] = {
        {"back from the first selects the last", 0, -1, 5, 4},
        {"on from the last selects the first", 4, 1, 5, 0},
        {"in the middle", 2, 1, 5, 3},
        {"back in the middle", 2, -1, 5, 1},
        {"no current entry and a step forward", -1, 1, 5, 0},
        {"a single entry", 0, 1, 1, 0},
        {"an empty list", 0, 1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CycledLayoutIndex(c.current, c.step, c.count), c.next);
    }
}

std::unique_ptr<TPrintDef> Layout(bool doublePage, bool isDefault)
{
    auto layout = std::make_unique<TPrintDef>(nullptr);
    layout->Tag = doublePage ? 0x4 : 0x1;
    layout->IsDefaultLayout = isDefault;
    return layout;
}

TEST(DefaultLayoutTest, TheMarkedLayoutElseTheFirstSinglePageOne)
{
    std::vector<std::unique_ptr<TPrintDef>> layouts;
    EXPECT_EQ(DefaultLayout(layouts), nullptr);
    layouts.push_back(Layout(true, false));
    EXPECT_EQ(DefaultLayout(layouts), nullptr) << "only a double-page layout";
    layouts.push_back(Layout(false, false));
    layouts.push_back(Layout(false, false));
    EXPECT_EQ(DefaultLayout(layouts), layouts[1].get()) << "a leading double-page layout is passed over";
    layouts[2]->IsDefaultLayout = true;
    EXPECT_EQ(DefaultLayout(layouts), layouts[2].get());
    layouts[0]->IsDefaultLayout = true;
    EXPECT_EQ(DefaultLayout(layouts), layouts[0].get()) << "a marked double-page layout counts";

    std::vector<std::unique_ptr<TPageDef>> covers;
    EXPECT_EQ(DefaultCoverLayout(covers), nullptr);
    for (int i = 0; i < 2; ++i) {
        covers.push_back(std::make_unique<TPageDef>(nullptr));
        covers.back()->InsertPrintDef(Layout(true, false), -1);
    }
    EXPECT_EQ(DefaultCoverLayout(covers), covers[0]->PrintDefs.GetItem(0));
    covers[1]->PrintDefs.GetItem(0)->IsDefaultLayout = true;
    EXPECT_EQ(DefaultCoverLayout(covers), covers[1]->PrintDefs.GetItem(0));
}

void Place(TSizeDef& def, double hcenter, double vcenter, double hsize, double vsize)
{
    def.HCenter = hcenter;
    def.VCenter = vcenter;
    def.HSize = hsize;
    def.VSize = vsize;
}

class BackgroundForAllPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        Picture = Folder.filePath("paper.png");
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(Picture));
        for (int p = 0; p < 3; ++p) {
            auto page = std::make_unique<TPageDef>(&Document);
            Place(*page, 100, 50, 200, 100);
            TPageDef* raw = Document.Pages.GetItem(Document.InsertPage(std::move(page), -1));
            for (int a = 0; a < 2; ++a) {
                auto area = std::make_unique<TPrintDef>(raw);
                Place(*area, 50 + 100 * a, 50, 100, 100);
                raw->InsertPrintDef(std::move(area), -1);
            }
        }
    }

    QString Background(int page, int area)
    {
        return Document.Pages.GetItem(page)->PrintDefs.GetItem(area)->Photo->File;
    }

    QTemporaryDir Folder;
    QString Picture;
    TMultiPageDef Document;
    TUndoBuffer Buffer{10};
};

TEST_F(BackgroundForAllPagesTest, APhotoBookKeepsItsCoverAndUndoesInOneStep)
{
    ApplyBackgroundToAllPages(Document, true, Picture, Buffer, {});
    EXPECT_EQ(Buffer.GetCount(), 1);
    EXPECT_EQ(Buffer.GetUndoCaption(), "Adopt background for all pages.");
    for (int a = 0; a < 2; ++a) {
        SCOPED_TRACE(a);
        EXPECT_TRUE(Background(0, a).isEmpty()) << "the cover";
        EXPECT_EQ(Background(1, a), Picture);
        EXPECT_EQ(Background(2, a), Picture);
    }
    Buffer.Undo();
    for (int p = 0; p < 3; ++p)
        for (int a = 0; a < 2; ++a)
            EXPECT_TRUE(Background(p, a).isEmpty()) << p << a;
    Buffer.Redo();
    EXPECT_EQ(Background(2, 1), Picture);
    EXPECT_TRUE(Background(0, 0).isEmpty());
}

TEST_F(BackgroundForAllPagesTest, OtherDocumentsIncludeTheirFirstPageAndAnEmptyNameDoesNothing)
{
    ApplyBackgroundToAllPages(Document, false, QString(), Buffer, {});
    EXPECT_EQ(Buffer.GetCount(), 0);
    ApplyBackgroundToAllPages(Document, false, Picture, Buffer, {});
    EXPECT_EQ(Background(0, 0), Picture);
    EXPECT_EQ(Buffer.GetCount(), 1);
}

TEST(InnerCoverBackgroundTest, NameFollowsTheCoverBackground)
{
    struct Case {
        const char* cover;
        const char* inner;
    } cases[] = {
        {"Images\\Backgrounds\\Linen\\sand.jpg", "Images\\Backgrounds\\Linen\\sand_InnerLeft.jpg"},
        {"/home/anna/paper.v2.png", "/home/anna/paper.v2_InnerLeft.png"},
        {"dir.d/plain", "dir.d/plain_InnerLeft"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cover);
        EXPECT_EQ(InnerLeftBackgroundName(QString::fromLatin1(c.cover)), QString::fromLatin1(c.inner));
    }
}

} // namespace
} // namespace woc
