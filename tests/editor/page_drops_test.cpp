// Drops onto the photo book's pages and page thumbnails on a small book: photos becoming new
// frames when none takes them, a background that needs collage mode, the half a layout goes to,
// photos moved between pages (undo and redo without losing or doubling frames), pages moved
// inside the strip, and the picture browser's deselection after a drop.
#include "editor/photobook/page_drops.h"

#include "app/core/patent_restrictions.h"
#include "app/core/woc_app.h"
#include "editor/photobook/editor_application.h"
#include "common/scripted_dialogs.h"
#include "editor/commands/undo_buffer.h"
#include "editor/commands/photobook_commands.h"
#include "editor/photobook/page_thumb_drops.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "imaging/server/image_server.h"
#include "imaging/server/photo_file_data.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace woc {
namespace {

// Five pages of 200 x 100 mm, each one print area of the same size; page 1 holds two frames
// with photos, every other page none.
class PageDropsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Appends the pages one by one; -1 as the index means at the end.
        for (int p = 0; p < 5; ++p) {
            auto page = std::make_unique<TPageDef>(&Document);
            page->HCenter = 100;
            page->VCenter = 50;
            page->HSize = 200;
            page->VSize = 100;
            page->Collage = true;
            // The icon text serves as the page's name. It travels with the page, so a move shows
            // as a changed name at an index.
            page->Icon = QString::number(p);
            // The document owns the page after the move, so it is fetched back by its index before
            // the print area is attached to it.
            TPageDef* raw = Document.Pages.GetItem(Document.InsertPage(std::move(page), -1));
            auto area = std::make_unique<TPrintDef>(raw);
            area->HCenter = 100;
            area->VCenter = 50;
            area->HSize = 200;
            area->VSize = 100;
            raw->InsertPrintDef(std::move(area), -1);
        }
        for (int i = 0; i < 2; ++i) {
            TPictureDef* frame = Print(1)->PictureDefs.GetItem(Print(1)->InsertPictureDef(nullptr, -1));
            frame->SetRect(20 + 60 * i, 20, 40, 30);
            const QString file = QStringLiteral("/photos/%1.jpg").arg(i);
            // No file is written at these paths. The tests only compare the names the frames hold.
            frame->Photo->SetPhotoFile(file, file, false, QString(), paOutsideDefault, false);
        }
        // The commands of every test go to this buffer. Only the background test also fills in the
        // application, since it has to ask the user something.
        Target.Buffer = &Buffer;
    }

    // Looks the print area up on each call, so no test relies on a pointer from before an undo or
    // a page move. SetUp gives each page exactly one area, hence index 0.
    TPrintDef* Print(int page) const { return Document.Pages.GetItem(page)->PrintDefs.GetItem(0); }
    int Frames(int page) const { return Print(page)->PictureDefs.Count(); }
    QString PageName(int index) const { return Document.Pages.GetItem(index)->Icon; }

    // The photos the frames of a page hold, in frame order (empty frames as "").
    QStringList Photos(int page) const
    {
        // Empty frames are kept as empty strings, so the list shows which frame lost its photo and
        // not just how many did.
        QStringList files;
        for (int i = 0; i < Frames(page); ++i)
            files << Print(page)->PictureDefs.GetItem(i)->Photo->File;
        return files;
    }

    static void AddPhotos(TPhotoFileList& list, const QStringList& files)
    {
        for (const QString& file : files)
            list.Add(file, file, QString(), 0, 0, 0, 0, 0);
    }

    // The filling of a thumbnail drop: a new frame per photo of the source frames.
    std::function<void(TPrintDef&, int)> InsertPhotosOf(const QStringList& files, int* modeSeen = nullptr)
    {
        // The file names are captured by value because the returned function outlives the caller's
        // arguments. The fixture and the mode variable are only referred to and must still exist
        // when it runs.
        return [this, files, modeSeen](TPrintDef& print, int mode) {
            if (modeSeen)
                *modeSeen = mode;
            TPhotoFileList list;
            AddPhotos(list, files);
            // Runs one insert command per photo. The drop that calls this has a group open on the
            // buffer, so the commands together form a single undo step.
            for (int i = 0; i < list.Count(); ++i)
                ExecuteCommand(std::make_unique<TPictureInsertCommand>(
                    &Document, print.GetPageDef()->GetListIndex(), print.GetIndex(), *list.GetItem(i), false, false,
                    true, 20.0 + 50 * i, 50.0, 400, 200, &Buffer, nullptr));
        };
    }

    // Declared before the buffer, so it is destroyed after it: the recorded commands were given
    // this document's address.
    TMultiPageDef Document;
    TUndoBuffer Buffer{20};
    TOperationTarget Target;
};

// The callback stands for the existing frames being offered the photos. When it returns true
// nothing is left to insert and no step is recorded, yet the drop still counts as handled.
// Otherwise every photo gets its own frame, all under one caption.
TEST_F(PageDropsTest, PhotosNoFrameTookBecomeNewFramesAsOneStep)
{
    struct Row {
        QStringList files;
        // What the callback answers. In the row with the empty file name it is true, yet a frame
        // is still inserted, which shows that the answer was never asked for.
        bool filled;
        int newFrames;
        // Null means that no undo step is expected.
        const char* caption;
    };
    const Row rows[] = {
        {{"/photos/a.jpg"}, false, 1, "Insert picture"},
        {{"/photos/a.jpg", "/photos/b.jpg", "/photos/c.jpg"}, false, 3, "Insert more pictures"},
        {{"/photos/a.jpg"}, true, 0, nullptr},
        // An empty frame request is never offered to the frames.
        {{""}, true, 1, "Insert picture"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.files.join(',').toStdString());
        Buffer.Clear();
        // Deletes from the front until none is left, so each row starts from a page without frames
        // whatever the row before it did.
        while (Frames(2) > 0)
            Print(2)->DeletePictureDef(0);
        TPhotoFileList photos;
        AddPhotos(photos, row.files);
        int asked = 0;
        ASSERT_TRUE(InsertDroppedPhotos(Target, *Print(2), photos, false, {60, 40}, {400, 200}, [&] {
            ++asked;
            return row.filled;
        }));
        EXPECT_EQ(asked, row.files.first().isEmpty() ? 0 : 1);
        EXPECT_EQ(Frames(2), row.newFrames);
        if (row.caption == nullptr) {
            EXPECT_EQ(Buffer.GetCount(), 0);
            continue;
        }
        ASSERT_EQ(Buffer.GetCount(), 1);
        EXPECT_EQ(Buffer.GetCommands().GetItem(0)->Caption, QString::fromLatin1(row.caption));
        // One sub command per photo inside the single step, which is why the one undo below
        // removes all of them.
        EXPECT_EQ(Buffer.GetCommands().GetItem(0)->GetSubCommands()->Count(), row.newFrames);
        Buffer.Undo();
        EXPECT_EQ(Frames(2), 0);
    }
}

// A background cannot go onto a fixed layout page as it is. Answering No refuses the drop and
// changes nothing; answering Yes leaves the fixed layout and sets the background in the same undo
// step, so one undo brings both back.
TEST_F(PageDropsTest, BackgroundOnAFixedLayoutPageAsksForCollageMode)
{
    TWOCApp app;
    TEditorApplication program(app);
    Target.Application = &program;
    std::vector<test::TAskedDialog> asked;
    test::InstallScriptedDialogs(app, asked, {kMrNo});
    Document.Pages.GetItem(3)->SetFixedLayoutMode(1);
    Document.Pages.GetItem(3)->Collage = false;

    EXPECT_FALSE(DropBackground(Target, *Print(3), QStringLiteral("/backgrounds/sky.jpg")));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, QString::fromLatin1(kCollageForBackgroundQuestion));
    EXPECT_EQ(asked[0].Params.DontShowKey, QByteArray(kCollageForBackgroundKey));
    EXPECT_EQ(Buffer.GetCount(), 0) << "No leaves the page as it was";
    EXPECT_TRUE(Document.Pages.GetItem(3)->HasFixedLayoutMode());
    // The background is the photo of the print area itself, not of one of its frames.
    EXPECT_TRUE(Print(3)->Photo->File.isEmpty());

    test::InstallScriptedDialogs(app, asked, {kMrYes});
    EXPECT_TRUE(DropBackground(Target, *Print(3), QStringLiteral("/backgrounds/sky.jpg")));
    ASSERT_EQ(Buffer.GetCount(), 1);
    EXPECT_EQ(Buffer.GetCommands().GetItem(0)->Caption, QStringLiteral("Adopt background"));
    EXPECT_FALSE(Document.Pages.GetItem(3)->HasFixedLayoutMode());
    EXPECT_EQ(Print(3)->Photo->File, QStringLiteral("/backgrounds/sky.jpg"));
    Buffer.Undo();
    EXPECT_TRUE(Document.Pages.GetItem(3)->HasFixedLayoutMode());
    EXPECT_TRUE(Print(3)->Photo->File.isEmpty());

    // A free page is not asked about.
    asked.clear();
    // The scripted dialogs are still installed, so a question would show up in the list that was
    // just cleared.
    EXPECT_TRUE(DropBackground(Target, *Print(2), QStringLiteral("/backgrounds/sky.jpg")));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Print(2)->Photo->File, QStringLiteral("/backgrounds/sky.jpg"));
}

// The view is 400 wide, so the second half starts at 200: 199 still belongs to area 0 and 200 to
// area 1. With one area the position does not matter, and with none the result is -1.
TEST_F(PageDropsTest, ALayoutGoesToTheHalfItWasDroppedOn)
{
    struct Row {
        double x;
        int printCount;
        int index;
    };
    for (const Row& row : {Row{10, 2, 0}, Row{199, 2, 0}, Row{200, 2, 1}, Row{390, 2, 1}, Row{390, 1, 0},
                           Row{10, 0, -1}}) {
        SCOPED_TRACE(row.x);
        EXPECT_EQ(LayoutDropPrintIndex(row.x, 400, row.printCount), row.index);
    }
}

TEST_F(PageDropsTest, ThumbnailsRefusePhotosOfTheirOwnPageAndFixedPages)
{
    TPageDef* free = Document.Pages.GetItem(2);
    // These two pages stand alone and are never inserted into the document. They differ in what
    // fixes them: the FixedLayout flag refuses photos, while a fixed layout mode still takes them.
    TPageDef fixed(&Document);
    fixed.FixedLayout = true;
    TPageDef single(&Document);
    single.SetFixedLayoutMode(2);
    EXPECT_TRUE(PageThumbAcceptsPhotos(&single, false, false, false)) << "one photo filling the frame";
    // The flags are: photos come from the designer, the thumbnail is the page they are on, and
    // thumbnail drops are turned off. The first two refuse only in combination, so each is
    // accepted alone here and on the next line.
    EXPECT_TRUE(PageThumbAcceptsPhotos(free, false, true, false));
    EXPECT_TRUE(PageThumbAcceptsPhotos(free, true, false, false));
    EXPECT_FALSE(PageThumbAcceptsPhotos(free, true, true, false)) << "designer photos onto their own page";
    EXPECT_FALSE(PageThumbAcceptsPhotos(free, false, false, true)) << "thumbnail drops turned off";
    EXPECT_FALSE(PageThumbAcceptsPhotos(&fixed, false, false, false));
    EXPECT_FALSE(PageThumbAcceptsPhotos(nullptr, false, false, false));
}

TEST_F(PageDropsTest, DesignerPhotosMovedToAnotherPageAreOneStepBackAndForth)
{
    // Saved first, because the drop removes the frames these names are read from.
    const QStringList moved = Photos(1);
    int mode = -1;
    // Page 3 receives 2 photos from the listed source frames. With source frames the drop is a
    // move: the filling gets mode 0 and the step also takes the photos away from their old page.
    ASSERT_TRUE(DropPhotosOnPageThumb(Target, Document, 3, 2,
                                      {Print(1)->PictureDefs.GetItem(0), Print(1)->PictureDefs.GetItem(1)},
                                      InsertPhotosOf(moved, &mode)));
    EXPECT_EQ(mode, 0);
    ASSERT_EQ(Buffer.GetCount(), 1);
    EXPECT_EQ(Buffer.GetCommands().GetItem(0)->Caption, QStringLiteral("Move pictures"));
    EXPECT_EQ(Frames(1), 0) << "the frames they left go on a free page";
    EXPECT_EQ(Photos(3), moved);

    // The second round starts from what the first redo built, so frames lost or doubled by one
    // undo and redo show up here.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Buffer.Undo();
        EXPECT_EQ(Photos(1), moved);
        EXPECT_EQ(Frames(3), 0);
        Buffer.Redo();
        EXPECT_EQ(Frames(1), 0);
        EXPECT_EQ(Photos(3), moved);
    }
}

// On a fixed layout page the frames belong to the layout, so moving a photo away only empties its
// frame. Deleting the frame, as on a free page, would change the layout.
TEST_F(PageDropsTest, PhotosLeavingAFixedLayoutPageLeaveItsFramesEmpty)
{
    Document.Pages.GetItem(1)->SetFixedLayoutMode(1);
    // Takes the second photo only, so the first frame shows that the rest of the page is
    // untouched.
    const QStringList moved{Photos(1).at(1)};
    ASSERT_TRUE(DropPhotosOnPageThumb(Target, Document, 4, 1, {Print(1)->PictureDefs.GetItem(1)},
                                      InsertPhotosOf(moved)));
    EXPECT_EQ(Buffer.GetCommands().GetItem(0)->Caption, QStringLiteral("Move picture"));
    EXPECT_EQ(Photos(1), (QStringList{"/photos/0.jpg", ""}));
    EXPECT_EQ(Photos(4), moved);
    Buffer.Undo();
    EXPECT_EQ(Photos(1), (QStringList{"/photos/0.jpg", "/photos/1.jpg"}));
    EXPECT_EQ(Frames(4), 0);
    Buffer.Redo();
    EXPECT_EQ(Photos(1), (QStringList{"/photos/0.jpg", ""}));
    EXPECT_EQ(Photos(4), moved);
}

TEST_F(PageDropsTest, PhotosFromAPictureViewAreInsertedAndTheStepClosesOnFailure)
{
    int mode = -1;
    ASSERT_TRUE(DropPhotosOnPageThumb(Target, Document, 2, 1, {}, InsertPhotosOf({"/photos/x.jpg"}, &mode)));
    // Without source frames it is an insertion, passed to the filling as mode 1, and nothing is
    // taken from another page.
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(Buffer.GetCommands().GetItem(0)->Caption, QStringLiteral("Insert picture"));
    EXPECT_EQ(Frames(1), 2);

    // The exception must reach the caller, but the group opened for the step has to be closed
    // first. Otherwise later commands would be recorded into the failed step.
    EXPECT_THROW(DropPhotosOnPageThumb(Target, Document, 2, 3, {},
                                       [](TPrintDef&, int) { throw std::runtime_error("filling failed"); }),
                 std::runtime_error);
    EXPECT_EQ(Buffer.GetGroupDepth(), 0);
    // The caption follows the announced number of photos, 3, and not what was inserted: the
    // filling threw before adding one.
    EXPECT_EQ(Buffer.GetCommands().GetItem(1)->Caption, QStringLiteral("Insert more pictures"));
}

TEST_F(PageDropsTest, APageDroppedWhereItIsRecordsNothing)
{
    struct Row {
        int page;
        // The gap the page is dropped into, counted from the start of the strip, or -1 for none.
        // Left to right, gaps 2 and 3 are the two sides of page 2, so it stays. Right to left, gap
        // 1 leaves it in place and gap 3 moves it.
        int mark;
        bool rightToLeft;
        bool moves;
    };
    const Row rows[] = {
        {2, 2, false, false}, {2, 3, false, false}, {2, -1, false, false}, {2, 1, true, false},
        {2, 4, false, true},  {3, 2, false, true},  {2, 3, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.page << " at " << row.mark << (row.rightToLeft ? " rtl" : ""));
        Buffer.Clear();
        const QString name = PageName(row.page);
        EXPECT_EQ(DropPageOnThumbs(Target, Document, row.page, row.mark, row.rightToLeft), row.moves);
        EXPECT_EQ(Buffer.GetCount(), row.moves ? 1 : 0);
        if (row.moves) {
            // The index is the one the page was dragged from, so after a real move another page's
            // name stands there.
            EXPECT_NE(PageName(row.page), name);
            Buffer.Undo();
        }
        EXPECT_EQ(PageName(row.page), name);
    }
    // The first, the second and the last thumbnail never start a page drag.
    for (int index : {0, 1, 4})
        EXPECT_FALSE(CanStartPageDrag(index, 5, true)) << index;
    // The same strip of five pages lets a page from the middle be dragged.
    EXPECT_TRUE(CanStartPageDrag(2, 5, true));
}

// Records the window messages posted to it.
class Receiver : public QObject {
public:
    std::vector<int> Messages;
    bool event(QEvent* event) override
    {
        // Qt sends objects events of its own as well; those from QEvent::User upwards are the
        // application's, and only they are recorded.
        if (event->type() >= QEvent::User)
            Messages.push_back(static_cast<int>(event->type()));
        // Recording does not consume the event; it still gets the normal QObject handling.
        return QObject::event(event);
    }
};

TEST_F(PageDropsTest, TheBrowserDeselectsOnlyWhenTheRestrictionsAskForIt)
{
    for (const char* value : {"true", "false"}) {
        SCOPED_TRACE(value);
        TSettingsList settings;
        settings.SetValue("deselect_images_after_drop", value);
        const TPatentRestrictions restrictions(settings);
        Receiver browser;
        const bool on = QByteArray(value) == "true";
        EXPECT_EQ(NotifyPhotosDropped(&restrictions, &browser), on);
        // A posted event waits in the queue, and no event loop runs in this test, so it is
        // delivered by hand before the list is checked.
        QCoreApplication::sendPostedEvents(&browser);
        EXPECT_EQ(browser.Messages, on ? std::vector<int>{kControlMoveMessage} : std::vector<int>{});
    }
    // Set explicitly before the call without restrictions, so that its result does not depend on a
    // value left by another test.
    SetOneResolutionCache(false);
    EXPECT_FALSE(NotifyPhotosDropped(nullptr, nullptr));
}

} // namespace
} // namespace woc
