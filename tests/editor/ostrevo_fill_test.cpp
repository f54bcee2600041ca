// Spreading photos over the automatically laid-out pages of a small book with the project's
// layout engine on the demo database.
#include "editor/photobook/ostrevo_fill.h"

#include "editor/photobook/ostrevo_actions.h"

#include "app/core/woc_app.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/element_drag.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/photobook_editor.h"
#include "foundation/errors/woc_error.h"
#include "foundation/resources/ec_resource_manager.h"
#include "imaging/server/meta_data_source.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/layout/quillmar.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "tests/common/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <numeric>

namespace woc::test {
namespace {

// A cover and four inner pages of one right-hand area each, automatic layout on.
class OstrevoFillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fatal assertions end the setup at once, since later steps build on the directory,
        // the image and the library.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("Data/Images")));
        QImage mark(8, 8, QImage::Format_ARGB32);
        mark.fill(Qt::red);
        ASSERT_TRUE(mark.save(m_dir.filePath(QStringLiteral("Data/Images/warning_small.png"))));
        m_resources.SetProjectDirectory(m_dir.path() + u'/');
        m_resources.SetDataFolder(QStringLiteral("Data"));
        // The roots are resolved only after both the project directory and the data folder are
        // known.
        m_resources.ResolveRoots();
        App.Resources = &m_resources;
        // Dialogs are recorded in Asked instead of waiting for a user, which lets the tests check
        // their text and key.
        InstallScriptedDialogs(App, Asked, {1});
        ASSERT_TRUE(QuillmarSetLibraryFile(QStringLiteral(WOC_QUILLMAR_LIBRARY)));

        Editor = std::make_unique<TPhotoBookBase>(std::make_unique<TEditorApplication>(App));
        auto book = std::make_unique<TPhotoBookDef>();
        book->LayoutDatabasePath = QStringLiteral(WOC_DATA_FOLDER "/Products/PhotoBook21x21");
        // Page 0 is the cover and pages 1 to 4 form the run that the tests fill.
        for (int p = 0; p < 5; ++p) {
            auto page = std::make_unique<TPageDef>(book.get());
            // Centre 105 and size 210 make a square from 0 to 210; the print area below gets the
            // same values and so covers the whole page.
            page->HCenter = page->VCenter = 105;
            page->HSize = page->VSize = 210;
            page->Tag = 0x2;
            // The book takes over the page here, so the pointer for the area's parent is fetched
            // back through the returned index.
            TPageDef* raw = book->Pages.GetItem(book->InsertPage(std::move(page), -1));
            auto area = std::make_unique<TPrintDef>(raw);
            area->HCenter = area->VCenter = 105;
            area->HSize = area->VSize = 210;
            area->Tag = 0x2;
            raw->InsertPrintDef(std::move(area), -1);
        }
        Editor->FDocument = std::move(book);
        Editor->FUndoBuffer = std::make_unique<TUndoBuffer>(100);
        MetaData = std::make_unique<TMetaDataSource>(m_dir.filePath(QStringLiteral("meta.bin")));
    }
    void TearDown() override
    {
        // The editor goes first, while the layout library and the resources it was set up with are
        // still in place.
        Editor.reset();
        QuillmarSetLibraryFile({});
        App.Resources = nullptr;
    }

    // Looked up on each call, because commands and their undo may replace the print area; a
    // pointer kept across them could be stale.
    TPrintDef* Area(int page) const { return Editor->FDocument->Pages.GetItem(page)->PrintDefs.GetItem(0); }

    QStringList Pictures(int count)
    {
        QStringList files;
        for (int i = 0; i < count; ++i) {
            const QString file = m_dir.filePath(QStringLiteral("p%1.jpg").arg(i));
            // Even numbers give landscape pictures of 300 x 200 and odd ones portrait pictures of
            // 200 x 300, so the layouts have to deal with both shapes.
            QImage image(i % 2 ? 200 : 300, i % 2 ? 300 : 200, QImage::Format_RGB32);
            image.fill(Qt::gray);
            EXPECT_TRUE(image.save(file));
            // A minute apart: one event.
            QFile handle(file);
            EXPECT_TRUE(handle.open(QIODevice::ReadWrite));
            // Qt sets a file time only on an open file. The index serves as the minute, so more
            // than 60 pictures would give an invalid time.
            EXPECT_TRUE(handle.setFileTime(QDateTime(QDate(2024, 5, 1), QTime(10, i)), QFileDevice::FileModificationTime));
            files << file;
        }
        return files;
    }

    TOstrevoFillRequest Request(const QStringList& names)
    {
        TOstrevoFillRequest request;
        request.Names = names;
        // The run starts after the cover. These pointers are valid only until the areas are
        // rebuilt; the fill then updates them in the request.
        request.FirstPage = Area(1);
        request.LastPage = Area(4);
        // With 1 to 3 pictures a page, the four areas take between 4 and 12 photos.
        request.MinPictures = 1;
        request.MaxPictures = 3;
        // The fixture keeps ownership, so the request must not be used after MetaData is gone.
        request.MetaData = MetaData.get();
        return request;
    }

    // The photos in the frames of the run, page by page.
    std::vector<int> FilledFrames() const
    {
        std::vector<int> counts;
        for (int p = 1; p <= 4; ++p)
            counts.push_back(Area(p)->CountFilledPictureDefs());
        return counts;
    }

    // Members are destroyed in reverse order, so the directory, declared first, is removed only
    // after MetaData, whose file lies in it, is gone.
    QTemporaryDir m_dir;
    TECResourceManager m_resources;
    TWOCApp App;
    std::vector<TAskedDialog> Asked;
    std::unique_ptr<TMetaDataSource> MetaData;
    std::unique_ptr<TPhotoBookBase> Editor;
};

TEST_F(OstrevoFillTest, PhotosAreSpreadOverTheRunAndEveryAreaIsOneUndoableCommand)
{
    const QStringList names = Pictures(8);
    TOstrevoFillRequest request = Request(names);
    std::vector<bool> finals;
    // The callback writes into a local by reference, which works because the fill runs to its end
    // within this test.
    request.Progress = [&finals](int, int, int, bool final) { finals.push_back(final); };
    const TOstrevoFillResult result = FillOstrevoPages(*Editor, request);

    EXPECT_EQ(result.PlacedCount, 8);
    QStringList placed = result.Placed;
    // Both lists are sorted, so the check is about which photos were placed and not about their
    // order.
    placed.sort();
    QStringList expected = names;
    expected.sort();
    EXPECT_EQ(placed, expected);
    const std::vector<int> filled = FilledFrames();
    EXPECT_EQ(std::accumulate(filled.begin(), filled.end(), 0), 8);
    for (int count : filled) {
        EXPECT_GE(count, 1);
        EXPECT_LE(count, 3);
    }
    // One command for each of the four areas, not one for the whole fill.
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 4);
    // The run's ends are found again after the areas were rebuilt.
    EXPECT_EQ(request.FirstPage, Area(1));
    EXPECT_EQ(request.LastPage, Area(4));
    ASSERT_FALSE(finals.empty());
    EXPECT_TRUE(finals.back());

    // Four separate steps have to be taken back before the run is empty again.
    while (Editor->FUndoBuffer->CanUndo())
        Editor->FUndoBuffer->Undo();
    EXPECT_EQ(FilledFrames(), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(OstrevoFillTest, AnEmptyNameListLaysEveryAreaOfTheRunOutEmpty)
{
    // A frame with a photo on the run's second page keeps it: only new photos are missing.
    const QString old = Pictures(1).front();
    // Passing no frame still yields one in the area; the returned index leads to it.
    TPictureDef* frame = Area(2)->PictureDefs.GetItem(Area(2)->InsertPictureDef(nullptr, -1));
    frame->Photo->SetPhotoFile(old, old, false, QString(), paOutsideDefault, false);
    TOstrevoFillRequest request = Request({});
    const TOstrevoFillResult result = FillOstrevoPages(*Editor, request);
    EXPECT_EQ(result.PlacedCount, 0);
    EXPECT_TRUE(result.Placed.isEmpty());
    // Each area gets its command even though there is no photo to place.
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 4);
    EXPECT_EQ(FilledFrames(), (std::vector<int>{0, 1, 0, 0}));
}

TEST_F(OstrevoFillTest, AFailedArrangementLeavesTheBookAsItWas)
{
    TOstrevoFillRequest request = Request(Pictures(4));
    // The rating callback throws in the middle of the arrangement. The exception has to reach the
    // caller before any command is stored, which the empty undo buffer shows.
    request.ScorePage = [](const TPhotoFileListEx&, float&) -> bool {
        throw EWOCException::CreateCode(703, "HOG", "3 4");
    };
    EXPECT_THROW(FillOstrevoPages(*Editor, request), EWOCException);
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 0);
    EXPECT_EQ(FilledFrames(), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(OstrevoFillTest, WithoutCommandsOnlyTheNamesAreReported)
{
    const QStringList names = Pictures(5);
    TOstrevoFillRequest request = Request(names);
    request.CreateCommands = false;
    const TOstrevoFillResult result = FillOstrevoPages(*Editor, request);
    // PlacedCount covers only photos really put on pages, while Placed still lists the five names
    // the arrangement would use.
    EXPECT_EQ(result.PlacedCount, 0);
    EXPECT_EQ(result.Placed.size(), 5);
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 0);
    EXPECT_EQ(FilledFrames(), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(OstrevoFillTest, EnablingForAllPagesShowsOneNoticeAndUndoesInOneStep)
{
    const QStringList files = Pictures(6);
    struct TFrame {
        double X, Y, W, H;
    };
    // Holds plain numbers rather than frame pointers, because the frames may be replaced before
    // the values are compared.
    std::vector<std::vector<TFrame>> before;
    for (int p = 0; p < 5; ++p) {
        // Switched off on all five pages, the cover included, so that the activation has something
        // to change and the undo something to restore.
        Area(p)->OstrevoEnabled = false;
        std::vector<TFrame> frames;
        if (p >= 1 && p <= 3) {
            for (int k = 0; k < 2; ++k) {
                TPictureDef* frame = Area(p)->PictureDefs.GetItem(Area(p)->InsertPictureDef(nullptr, -1));
                frame->SetRect(10 + 90 * k, 20, 60, 40);
                // Page 1 takes files 0 and 1, page 2 takes 2 and 3, page 3 takes 4 and 5; page 4
                // stays without photos.
                const QString& file = files.at((p - 1) * 2 + k);
                frame->Photo->SetPhotoFile(file, file, false, QString(), paOutsideDefault, false);
                // The values are read back from the frame after the photo is set, so the undo is
                // compared with what the frame really held.
                frames.push_back({frame->HCenter, frame->VCenter, frame->HSize, frame->VSize});
            }
        }
        before.push_back(frames);
    }
    TOstrevoActions actions(*Editor);
    actions.ActivateForAllPages();

    // Only the three pages with photos count as managed; page 4 is switched on as well but adds
    // nothing to the number.
    EXPECT_EQ(actions.Managed, 3);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Text, QString::fromLatin1(kManagedMultiNotice));
    EXPECT_EQ(Asked[0].Params.DontShowKey, QByteArray(kManagedMultiNoticeKey));
    for (int p = 1; p < 5; ++p)
        EXPECT_TRUE(Area(p)->IsOstrevoEnabled()) << p;
    EXPECT_FALSE(Area(0)->OstrevoEnabled) << "the cover keeps its switch";
    EXPECT_EQ(FilledFrames(), (std::vector<int>{2, 2, 2, 0}));
    bool moved = false;
    for (int p = 1; p <= 3; ++p) {
        const TPictureDef* frame = Area(p)->PictureDefs.GetItem(0);
        // A change in width or centre of the first frame on one page is enough, as a new layout
        // may happen to keep some values.
        moved = moved || frame->HSize != before[size_t(p)][0].W || frame->HCenter != before[size_t(p)][0].X;
    }
    EXPECT_TRUE(moved) << "the pages were arranged anew";

    // Unlike a fill, which stores a command per area, the activation of all pages is a single
    // step.
    ASSERT_EQ(Editor->FUndoBuffer->GetCount(), 1);
    Editor->FUndoBuffer->Undo();
    for (int p = 0; p < 5; ++p) {
        SCOPED_TRACE(p);
        EXPECT_FALSE(Area(p)->OstrevoEnabled);
        // A fatal check, because the loop below would otherwise index frames that do not exist.
        ASSERT_EQ(Area(p)->PictureDefs.Count(), int(before[size_t(p)].size()));
        for (size_t k = 0; k < before[size_t(p)].size(); ++k) {
            const TPictureDef* frame = Area(p)->PictureDefs.GetItem(int(k));
            EXPECT_DOUBLE_EQ(frame->HCenter, before[size_t(p)][k].X);
            EXPECT_DOUBLE_EQ(frame->HSize, before[size_t(p)][k].W);
        }
    }
}

// The Delete key on a photo of an automatically laid-out collage area removes it and lays the
// area out anew with the photos left, in the key's one undo step.
TEST_F(OstrevoFillTest, DeletingAPhotoOfAnAutomaticallyLaidOutAreaLaysOutTheRestInOneStep)
{
    const QStringList files = Pictures(3);
    TPageDef* page = Editor->FDocument->Pages.GetItem(1);
    page->Collage = true;
    TPrintDef* area = Area(1);
    for (int k = 0; k < 3; ++k) {
        TPictureDef* frame = area->PictureDefs.GetItem(area->InsertPictureDef(nullptr, -1));
        frame->SetRect(10 + 65 * k, 20, 50, 40);
        frame->Photo->SetPhotoFile(files.at(k), files.at(k), false, QString(), paOutsideDefault, false);
    }
    area->OstrevoEnabled = true;
    // Without automatic layout in force the key would only delete the frame, and the test would
    // prove nothing about the new layout.
    ASSERT_TRUE(area->IsOstrevoEnabled());
    // The page's steps replace the print area: it is looked up each time.
    const auto places = [this] {
        std::vector<std::array<double, 4>> rects;
        const TPrintDef* shown = Area(1);
        for (int k = 0; k < shown->PictureDefs.Count(); ++k) {
            const TPictureDef* frame = shown->PictureDefs.GetItem(k);
            // Frames without a photo are skipped, so the result shows just the places of the
            // photos.
            if (frame->Photo && !frame->Photo->File.isEmpty())
                rects.push_back({frame->HCenter, frame->VCenter, frame->HSize, frame->VSize});
        }
        return rects;
    };
    const auto before = places();

    TProductDesigner designer;
    designer.resize(420, 420);
    // The designer writes into the editor's own undo buffer; this is what lets the deletion and
    // the new layout be counted there as one step.
    designer.UndoBuffer = Editor->FUndoBuffer.get();
    // The designer is attached before the events are connected, and it gets its page last.
    Editor->AttachPageControls({.ProductDesigner = &designer});
    Editor->ConnectEvents();
    designer.SetPageDef(page);
    IDesignerArea* first = designer.FindArea(area->PictureDefs.GetItem(0));
    ASSERT_NE(first, nullptr);
    designer.SelectArea(first, false);
    QTest::keyClick(&designer, Qt::Key_Delete);

    const auto after = places();
    ASSERT_EQ(after.size(), 2u);
    // The places of the second and third photo before the deletion. Finding exactly these
    // afterwards would mean that the area was not laid out anew.
    const std::vector<std::array<double, 4>> left(before.begin() + 1, before.end());
    EXPECT_NE(after, left) << "the two photos left keep the places they had";
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 1);
    Editor->FUndoBuffer->Undo();
    EXPECT_EQ(places(), before);
    // The designer is a local and dies before the editor, so the editor has to let go of it first.
    Editor->DisconnectViews();
    Editor->AttachPageControls({});
}

// A photo turned in the designer by a quarter turn has its file turned as an undoable step of the
// editor while the editor has the designer; undo gives the frame its file back.
TEST_F(OstrevoFillTest, APhotoFileTurnedInTheDesignerIsAnUndoableStepOfTheEditor)
{
    const QStringList files = Pictures(1);
    TPrintDef* area = Area(1);
    TPictureDef* frame = area->PictureDefs.GetItem(area->InsertPictureDef(nullptr, -1));
    frame->SetRect(60, 60, 80, 60);
    frame->Photo->SetPhotoFile(files.at(0), files.at(0), false, QString(), paOutsideDefault, false);
    TProductDesigner designer;
    designer.UndoBuffer = Editor->FUndoBuffer.get();
    Editor->AttachPageControls({.ProductDesigner = &designer});
    Editor->ConnectEvents();
    RotatePictureFile(&designer, frame, AutoRotateCode(90));
    ASSERT_EQ(Editor->FUndoBuffer->GetCount(), 1);
    // Fetched again through Area, since the step may have replaced the frame that was passed in.
    const TPictureDef* turned = Area(1)->PictureDefs.GetItem(0);
    EXPECT_NE(turned->Photo->File, files.at(0));
    // The original is 300 x 200, so the turned copy must be 200 x 300. The original file itself
    // keeps its size, or this comparison would fail.
    EXPECT_EQ(QImage(turned->Photo->File).size(), QImage(files.at(0)).size().transposed());
    Editor->FUndoBuffer->Undo();
    EXPECT_EQ(Area(1)->PictureDefs.GetItem(0)->Photo->File, files.at(0));
    Editor->DisconnectViews();
    Editor->AttachPageControls({});
}

TEST_F(OstrevoFillTest, NoticesShowOnceEachAndCountsOfZeroShowNothing)
{
    struct TCase {
        int Managed, NoFit;
        std::vector<QByteArray> Keys;
    };
    // A count of 1 picks the single notice and a higher one the multi notice. The two counts are
    // handled separately, with the managed notice first, so 3 and 2 give two dialogs.
    const TCase cases[] = {
        {0, 0, {}},
        {1, 0, {kManagedNoticeKey}},
        {3, 2, {kManagedMultiNoticeKey, kNoFitMultiNoticeKey}},
        {0, 1, {kNoFitNoticeKey}},
    };
    TOstrevoActions actions(*Editor);
    for (const TCase& c : cases) {
        // Asked keeps growing over the calls, so it is emptied to see only the dialogs of this
        // case.
        Asked.clear();
        actions.ShowOstrevoNotes(c.Managed, c.NoFit);
        std::vector<QByteArray> keys;
        for (const TAskedDialog& asked : Asked)
            keys.push_back(asked.Params.DontShowKey);
        EXPECT_EQ(keys, c.Keys) << c.Managed << "/" << c.NoFit;
    }
}

TEST_F(OstrevoFillTest, DesignerCallbacksAnswerAsTheDesignerNeeds)
{
    TEditorApplication app(App);
    // 0 and 2 are kept while 5 falls back to 1. 258 is 256 + 2 and is kept whole; 261 is 256 + 5
    // and falls back just as 5 does.
    const std::pair<const char*, int> modes[] = {{"5", 1}, {"2", 2}, {"0", 0}, {"261", 1}, {"258", 258}, {"", 1}};
    for (const auto& [value, expected] : modes) {
        // The setting is written through App and read through the wrapper built on it.
        App.Settings.SetValue("pb_element_reset_mode", value);
        EXPECT_EQ(GetElementResetMode(app), expected) << value;
    }
    Asked.clear();
    EXPECT_EQ(WarnAreaNotOnSamePrintArea(app), kMrNo);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(Asked[0].Text.contains(QStringLiteral("<br><br>")));
    EXPECT_EQ(Asked[0].Params.Layout, mlHtml);
    EXPECT_EQ(Asked[0].Params.DontShowKey, QByteArray("AreaNotOnSamePrintDefWarning"));
    EXPECT_THROW(IsPlainEmptyArea(nullptr), EWOCException);
    // Neither area has any frames, so the switch alone makes the difference: area 1 is plain once
    // it is off, while area 2 still has automatic layout on.
    Area(1)->OstrevoEnabled = false;
    EXPECT_TRUE(IsPlainEmptyArea(Area(1)));
    EXPECT_FALSE(IsPlainEmptyArea(Area(2)));
}

} // namespace
} // namespace woc::test
