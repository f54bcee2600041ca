// The designer's commands on a small two-page document: the scope bases' snapshots inside and
// outside groups, recorded page changes, removals by index, the automatic-layout switch, bounds
// changes and the fit mode of a new photo.
#include "editor/commands/designer_commands.h"

#include "common/demo_book.h"
#include "model/documents/product_documents.h"

#include "model/documents/multi_page_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <array>

#include <QImage>
#include <QTemporaryDir>

namespace woc {
namespace {

// Two pages of 200 x 100 mm, each with one print area holding three frames (names f0..f2, at
// x = 20, 60, 100) and four labels (names l0..l3).
class DesignerCommandsTest : public ::testing::Test {
protected:
    // Both pages come out identical, names included, so a test tells them apart by page index
    // only. SetRect takes the centre first and then the size: frame f0 is centred at x = 20 and
    // spans 5 to 35, and the labels are centred at 30, 70, 110 and 150.
    void SetUp() override
    {
        for (int p = 0; p < 2; ++p) {
            auto page = std::make_unique<TPageDef>(&Document);
            page->HSize = 200;
            page->VSize = 100;
            page->HCenter = 100;
            page->VCenter = 50;
            // The unique_ptr is moved into the document, so the page is fetched back through the
            // index that InsertPage returns; the same is done for the print area below.
            TPageDef* raw = Document.Pages.GetItem(Document.InsertPage(std::move(page), -1));
            auto area = std::make_unique<TPrintDef>(raw);
            area->HSize = 200;
            area->VSize = 100;
            area->HCenter = 100;
            area->VCenter = 50;
            TPrintDef* print = raw->PrintDefs.GetItem(raw->InsertPrintDef(std::move(area), -1));
            for (int i = 0; i < 3; ++i) {
                // With null the print area makes the frame itself, and -1 appends it, which is why
                // the names later read back in the order f0, f1, f2.
                TPictureDef* frame = print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1));
                frame->SetRect(20 + 40 * i, 50, 30, 30);
                frame->Name = "f" + QByteArray::number(i);
            }
            for (int i = 0; i < 4; ++i) {
                TLabelDef* label = print->LabelDefs.GetItem(print->InsertLabelDef(nullptr, -1));
                label->SetRect(30 + 40 * i, 80, 30, 10);
                label->Name = "l" + QByteArray::number(i);
            }
        }
    }

    // Looked up by index on each call, so a test reads whatever object stands there now, even
    // where an undo has put another one in its place.
    TPrintDef* Print(int page) { return Document.Pages.GetItem(page)->PrintDefs.GetItem(0); }
    TPictureDef* Frame(int page, int index) { return Print(page)->PictureDefs.GetItem(index); }

    // Serves frames and labels alike, since it needs only Count and GetItem. The names keep the
    // list's order, so a comparison checks the order as well as the content.
    QList<QByteArray> Names(const auto& list)
    {
        QList<QByteArray> names;
        for (int i = 0; i < list.Count(); ++i)
            names << list.GetItem(i)->Name;
        return names;
    }

    // Declared before the buffer and so destroyed after it: the recorded commands hold pointers to
    // this document.
    TMultiPageDef Document;
    TUndoBuffer Buffer{100};
};

TEST_F(DesignerCommandsTest, ElementCommandInsidePageGroupTakesNoSnapshotAndGroupUndoRestoresIt)
{
    TGraphicElementChangingCommand* inner = nullptr;
    {
        // The group's page command covers the whole of page 1 and is the one that restores it on
        // undo. The group closes when it leaves this block, so the buffer is inspected only
        // afterwards.
        TUndoGroup group(Buffer, TPageChangingCommand::CreateFor(&Document, false, "group", Print(1),
                                                                 Document.Pages.GetItem(1), &Buffer, nullptr));
        auto move = std::make_unique<TMouseZoomCommand>(&Document, Frame(1, 1), &Buffer, nullptr);
        move->SetGeometry(7, 8, 9, 10);
        inner = static_cast<TGraphicElementChangingCommand*>(ExecuteCommand(std::move(move)));
    }
    ASSERT_NE(inner, nullptr);
    // The enclosing page command already covers this frame, so a snapshot of its own would only
    // duplicate it. Having none, the element command has to be run again on redo.
    EXPECT_EQ(inner->Snapshot, nullptr);
    EXPECT_EQ(Buffer.GetCount(), 1) << "the element command belongs to the group";
    EXPECT_DOUBLE_EQ(Frame(1, 1)->Photo->HSize, 9);

    Buffer.Undo();
    EXPECT_NE(Frame(1, 1)->Photo->HSize, 9);
    EXPECT_EQ(Frame(1, 1)->Name, "f1");
    EXPECT_EQ(Names(Print(1)->PictureDefs), (QList<QByteArray>{"f0", "f1", "f2"}));
    Buffer.Redo();
    EXPECT_DOUBLE_EQ(Frame(1, 1)->Photo->HSize, 9) << "redo runs the subcommand again";
}

// The counterpart of the group test: with no wider command around it, the element command must
// carry the snapshot itself. The command pointer is still read after Undo, because the buffer
// keeps an undone command for redo.
TEST_F(DesignerCommandsTest, TopLevelElementCommandSnapshotsAndUndoRestoresTheElementOnly)
{
    auto zoom = std::make_unique<TMouseZoomCommand>(&Document, Frame(0, 2), &Buffer, nullptr);
    const double before = Frame(0, 2)->Photo->HSize;
    zoom->SetGeometry(1, 2, 3, 4);
    auto* command = static_cast<TMouseZoomCommand*>(ExecuteCommand(std::move(zoom)));
    ASSERT_NE(command, nullptr);
    EXPECT_NE(command->Snapshot, nullptr);
    EXPECT_EQ(command->GetPicture(), Frame(0, 2));
    Buffer.Undo();
    EXPECT_DOUBLE_EQ(Frame(0, 2)->Photo->HSize, before);
    EXPECT_NE(command->Snapshot, nullptr) << "the element base keeps its snapshot";
}

// The copies an undo step keeps of a frame that carries a picture link (the cover's linked
// photo) are no frames of the document: its links still lock and resolve afterwards (every page
// change and undo locks them), and undo gives the frame back.
TEST_F(DesignerCommandsTest, TheCopiesAStepKeepsOfALinkedFrameLeaveTheLinksAlone)
{
    // The link runs both ways: the frame shares ownership of the reference, and the reference
    // points back at the frame.
    TPictureDef* linked = Frame(0, 1);
    linked->PictureReference = std::make_shared<TPictureReference>(&Document);
    linked->PictureReference->SetPicture(linked);
    // Counted once the link is in place, so any later growth can only come from copies that the
    // undo steps made.
    const size_t links = Document.PictureReferences.size();
    // Attach and detach are run as a pair, which leaves the links as they were and lets the check
    // be repeated after the undos. A link that cannot be resolved shows up as an exception.
    const auto lockAndResolve = [this] {
        AttachDocument(Document.PictureReferences, &Document);
        DetachDocument(Document.PictureReferences, &Document);
    };
    const double before = linked->Photo->HSize;

    auto zoom = std::make_unique<TMouseZoomCommand>(&Document, linked, &Buffer, nullptr);
    zoom->SetGeometry(1, 2, 3, 4);
    ExecuteCommand(std::move(zoom));
    // The zoom copies the single frame, while this page command covers the whole page with the
    // linked frame on it, so both kinds of copy are exercised. It is a second step, hence the two
    // undos below.
    ExecuteCommand(TPageChangingCommand::CreateFor(&Document, false, "page", Print(0), Document.Pages.GetItem(0),
                                                   &Buffer, nullptr));
    EXPECT_EQ(Document.PictureReferences.size(), links);
    EXPECT_NO_THROW(lockAndResolve());
    Buffer.Undo();
    Buffer.Undo();
    EXPECT_NO_THROW(lockAndResolve());
    EXPECT_DOUBLE_EQ(Frame(0, 1)->Photo->HSize, before);
    ASSERT_NE(Frame(0, 1)->PictureReference, nullptr);
    // Compared with the frame looked up anew, not with the pointer from the start of the test,
    // which the undo may have replaced.
    EXPECT_EQ(Frame(0, 1)->PictureReference->GetPicture(), Frame(0, 1));
}

TEST_F(DesignerCommandsTest, PageCommandInsideElementCommandIsRefused)
{
    // A wider scope started from within a narrower one.
    class TNested : public TGraphicElementChangingCommand {
    public:
        using TGraphicElementChangingCommand::TGraphicElementChangingCommand;
        // Runs while the outer command is still executing. That one covers a single frame, which
        // could not bring back the print area's switch changed here, so the exception has to pass
        // out through both commands.
        void DoExecute() override
        {
            ExecuteCommand(std::make_unique<TOstrevoSwitchCommand>(Document, 0, 0, false, GetUndoBuffer(), nullptr));
        }
    };
    EXPECT_THROW(ExecuteCommand(std::make_unique<TNested>(&Document, "x", Frame(0, 0), &Buffer, nullptr)),
                 std::runtime_error);
    // The nesting level must return to zero even when a command throws; otherwise the next command
    // would be taken for a nested one.
    EXPECT_EQ(Buffer.GetLevelNesting(), 0);
}

TEST_F(DesignerCommandsTest, ReplacePageDefUndoRedoUndoAlternates)
{
    // The copy is taken before the edit, because this command is told the old state instead of
    // taking it when it runs.
    TPageDef before(&Document);
    before.Assign(Document.Pages.GetItem(1), 0);
    // The caller's change, made before the command is recorded.
    Print(1)->DeletePictureDef(0);
    // With f0 deleted, index 0 is now the former f1, so the page reads "changed", "f2".
    Frame(1, 0)->Name = "changed";

    // The two -1 arguments are print area indexes that name no area, so no automatic-layout switch
    // is touched.
    ExecuteCommand(std::make_unique<TReplacePageDefCommand>(&Document, "Modify page", 1, before, -1, -1, &Buffer,
                                                            nullptr));
    const QList<QByteArray> changed{"changed", "f2"};
    const QList<QByteArray> original{"f0", "f1", "f2"};
    EXPECT_EQ(Names(Print(1)->PictureDefs), changed);
    // The command never made the edit itself, so undo has to keep the changed page while putting
    // the old one back, or the redo would have nothing to restore. The second undo shows that this
    // exchange can be repeated.
    Buffer.Undo();
    EXPECT_EQ(Names(Print(1)->PictureDefs), original);
    Buffer.Redo();
    EXPECT_EQ(Names(Print(1)->PictureDefs), changed);
    Buffer.Undo();
    EXPECT_EQ(Names(Print(1)->PictureDefs), original);
    EXPECT_EQ(Names(Print(0)->PictureDefs), original) << "the other page is untouched";
}

TEST_F(DesignerCommandsTest, ReplacePageDefSwitchesNamedPrintAreasOff)
{
    TPageDef before(&Document);
    // Nothing is edited between this copy and the command, so the switch of print area 0, named by
    // the 0 argument below, is the only difference. The copy holds it as on, and undo brings that
    // back.
    before.Assign(Document.Pages.GetItem(0), 0);
    ASSERT_TRUE(Print(0)->OstrevoEnabled);
    ExecuteCommand(std::make_unique<TReplacePageDefCommand>(&Document, "Modify page", 0, before, 0, -1, &Buffer,
                                                            nullptr));
    EXPECT_FALSE(Print(0)->OstrevoEnabled);
    Buffer.Undo();
    EXPECT_TRUE(Print(0)->OstrevoEnabled);
}

TEST_F(DesignerCommandsTest, RemoveDeletesLabelsAndFramesByDescendingIndexPerKind)
{
    // Labels 1 and 3 are listed in ascending order with a frame between them. Deleting label 1
    // first would move l3 to index 2 and leave index 3 addressing nothing; going down, 3 and then
    // 1, leaves l0 and l2. Frame 2 is counted in its own list and does not disturb the labels.
    TMultiElementInformationList list;
    list.Add(std::make_unique<TMultiElementInformation>(Print(0)->LabelDefs.GetItem(1)));
    list.Add(std::make_unique<TMultiElementInformation>(Frame(0, 2)));
    list.Add(std::make_unique<TMultiElementInformation>(Print(0)->LabelDefs.GetItem(3)));
    ExecuteCommand(std::make_unique<TGraphicRemoveCommand>(&Document, list, &Buffer, nullptr));
    EXPECT_EQ(Names(Print(0)->LabelDefs), (QList<QByteArray>{"l0", "l2"}));
    EXPECT_EQ(Names(Print(0)->PictureDefs), (QList<QByteArray>{"f0", "f1"}));
    Buffer.Undo();
    EXPECT_EQ(Names(Print(0)->LabelDefs), (QList<QByteArray>{"l0", "l1", "l2", "l3"}));
    EXPECT_EQ(Names(Print(0)->PictureDefs), (QList<QByteArray>{"f0", "f1", "f2"}));
    Buffer.Redo();
    EXPECT_EQ(Names(Print(0)->LabelDefs), (QList<QByteArray>{"l0", "l2"}));
}

TEST_F(DesignerCommandsTest, BookGroupRestoresEveryPageItsPageCommandsChanged)
{
    {
        // The book command is the widest scope, so the page commands inside it take no snapshots,
        // and a single undo has to bring back both pages.
        TUndoGroup group(Buffer, std::make_unique<TBookChangingCommand>(&Document, "book", &Buffer, nullptr));
        for (int page = 0; page < 2; ++page) {
            auto* command = static_cast<TPageChangingCommand*>(
                ExecuteCommand(std::make_unique<TGraphicRemoveCommand>(&Document, Frame(page, 0), &Buffer, nullptr)));
            ASSERT_NE(command, nullptr);
            EXPECT_EQ(command->Snapshot, nullptr);
        }
    }
    EXPECT_EQ(Names(Print(0)->PictureDefs), (QList<QByteArray>{"f1", "f2"}));
    EXPECT_EQ(Names(Print(1)->PictureDefs), (QList<QByteArray>{"f1", "f2"}));
    Buffer.Undo();
    EXPECT_EQ(Document.Pages.Count(), 2);
    EXPECT_EQ(Names(Print(0)->PictureDefs), (QList<QByteArray>{"f0", "f1", "f2"}));
    EXPECT_EQ(Names(Print(1)->PictureDefs), (QList<QByteArray>{"f0", "f1", "f2"}));
}

TEST_F(DesignerCommandsTest, UnchangedOstrevoSwitchIsRecordedAndUndoable)
{
    struct Case {
        bool start;
        bool value;
    };
    // Two cases set the value the switch already has. They must still add a step, so that each
    // executed command matches exactly one undo.
    for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << c.start << "->" << c.value);
        Buffer.Clear();
        // Written straight to the field, past the buffer, so the starting value is not an undo
        // step of its own.
        Print(0)->OstrevoEnabled = c.start;
        const int count = Buffer.GetCount();
        ASSERT_NE(ExecuteCommand(std::make_unique<TOstrevoSwitchCommand>(&Document, 0, 0, c.value, &Buffer, nullptr)),
                  nullptr);
        EXPECT_EQ(Buffer.GetCount(), count + 1);
        EXPECT_EQ(Print(0)->OstrevoEnabled, c.value);
        EXPECT_TRUE(Buffer.CanUndo());
        Buffer.Undo();
        EXPECT_EQ(Print(0)->OstrevoEnabled, c.start);
    }
}

TEST_F(DesignerCommandsTest, BoundsChangeUndoBringsBackSavedBoundsAndAutoLayoutSwitch)
{
    TPictureDef* frame = Frame(0, 0);
    // The bounds must be saved before the frame is moved. The command runs only after the change,
    // when the frame already reads centre 40 and size 20, so the old centre 20 and size 30 can
    // come only from what is saved here.
    frame->SaveBounds();
    frame->SetRect(40, 40, 20, 20); // the interactive change
    ExecuteCommand(std::make_unique<TGraphicAreaBoundsChangeCommand>(&Document, frame, true, &Buffer, nullptr));
    EXPECT_DOUBLE_EQ(Frame(0, 0)->HCenter, 40);
    EXPECT_DOUBLE_EQ(Frame(0, 0)->HSize, 20);
    // Adjusting a frame by hand also turns the automatic layout off, and the same single undo has
    // to bring back both the bounds and the switch.
    EXPECT_FALSE(Print(0)->OstrevoEnabled);
    EXPECT_EQ(Buffer.GetUndoCaption(), "Adjust image area");
    Buffer.Undo();
    EXPECT_DOUBLE_EQ(Frame(0, 0)->HCenter, 20);
    EXPECT_DOUBLE_EQ(Frame(0, 0)->HSize, 30);
    EXPECT_TRUE(Print(0)->OstrevoEnabled);
}

TEST_F(DesignerCommandsTest, EmptyCommandClearsAndUndoPutsPhotoBack)
{
    // Only the fields are filled in; no such image exists, and the test needs none because it
    // compares just the file name.
    Frame(0, 1)->Photo->File = "a.jpg";
    Frame(0, 1)->Photo->Valid = true;
    ExecuteCommand(std::make_unique<TGraphicEmptyCommand>(&Document, Frame(0, 1), &Buffer, nullptr));
    EXPECT_TRUE(Frame(0, 1)->Photo->File.isEmpty());
    EXPECT_EQ(Buffer.GetUndoCaption(), "Delete the content of an image field.");
    Buffer.Undo();
    EXPECT_EQ(Frame(0, 1)->Photo->File, "a.jpg");
}

TEST_F(DesignerCommandsTest, IndexesThatAddressNothingRaise)
{
    // The information object is made while the frame exists and keeps its place. After the
    // deletion only indexes 0 and 1 are left, so index 2 must raise instead of reaching another
    // frame.
    TMultiElementInformation gone(Frame(0, 2));
    Print(0)->DeletePictureDef(2);
    EXPECT_THROW(ExecuteCommand(std::make_unique<TGraphicEmptyCommand>(&Document, gone, &Buffer, nullptr)),
                 std::out_of_range);
    EXPECT_EQ(Buffer.GetLevelNesting(), 0);
}

TEST(PictureSetPhotoFitModeTest, FitModeTable)
{
    struct Case {
        uint8_t layoutMode;
        bool relative;
        TPosAlign expected;
    };
    // Mode 2 gives the inside fit and mode 1 the outside fit, whatever the flag says. Only in mode
    // 0 does the flag decide: outside when relative, the plain default otherwise.
    const Case cases[] = {
        {2, false, paInsideDefault}, {2, true, paInsideDefault},   {1, false, paOutsideDefault},
        {1, true, paOutsideDefault}, {0, true, paOutsideDefault},  {0, false, paDefault},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TPictureSetPhotoCommand::ChooseFitMode(c.layoutMode, c.relative), c.expected)
            << int(c.layoutMode) << " " << c.relative;
    }
}

TEST_F(DesignerCommandsTest, SetPhotoPutsFileInFrameAndUndoEmptiesIt)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("p.jpg");
    // Unlike in the test that empties a frame, a real 40 x 20 image is written to disk for the
    // command to use.
    ASSERT_TRUE(QImage(40, 20, QImage::Format_RGB32).save(file));
    Document.Pages.GetItem(0)->SetFixedLayoutMode(2);
    ExecuteCommand(std::make_unique<TPictureSetPhotoCommand>(&Document, Frame(0, 0), TPhotoFileData(file, file, {}, 0, 0),
                                                             false, std::array<double, 4>{}, &Buffer, nullptr));
    EXPECT_EQ(Frame(0, 0)->Photo->File, file);
    // Setting a photo leaves the automatic layout on, unlike a change of the frame's bounds.
    EXPECT_TRUE(Print(0)->OstrevoEnabled);
    Buffer.Undo();
    EXPECT_TRUE(Frame(0, 0)->Photo->File.isEmpty());
}

// Where a frame lies in the document's print areas: (page, print area, index), all -1 when it
// lies in none. Only pointers are compared: a link may name a freed frame.
std::array<int, 3> PlaceOf(const TMultiPageDef& document, const TPictureDef* frame)
{
    // The frame is never dereferenced, so a dangling pointer may be passed in. A frame found on
    // the second page in its first print area at index 3 gives {1, 0, 3}.
    for (int p = 0; p < document.Pages.Count(); ++p) {
        const TPageDef* page = document.Pages.GetItem(p);
        for (int a = 0; a < page->PrintDefs.Count(); ++a)
            for (int f = 0; f < page->PrintDefs.GetItem(a)->PictureDefs.Count(); ++f)
                if (page->PrintDefs.GetItem(a)->PictureDefs.GetItem(f) == frame)
                    return {p, a, f};
    }
    return {-1, -1, -1};
}

// Deleting the frame the demo book's cover links to (with the editor's Delete: a page group
// around the removal) and undoing it: every link names a frame of the book or none after each
// step, the undo brings the frame back with its link, and the next command still runs.
TEST(PictureLinkTest, ARemovedLinkedFrameComesBackWithItsLinkOnUndo)
{
    std::unique_ptr<TPhotoBookDef> book = test::LoadDemoBook();
    TUndoBuffer buffer(100);
    TPictureReference* link = nullptr;
    // Requiring a page index above 0 rules out both page 0 and the -1 of a frame that lies in no
    // print area. When both links qualify, the second is taken.
    for (TPictureReference* candidate : {book->LinkedPicture1.get(), book->LinkedPicture2.get()})
        if (candidate && candidate->GetPicture() && PlaceOf(*book, candidate->GetPicture())[0] > 0)
            link = candidate;
    ASSERT_NE(link, nullptr) << "the demo book links its cover to a frame of an inner page";
    // The place is kept as indexes, since the frame pointer is no longer usable once the frame is
    // removed.
    const std::array<int, 3> place = PlaceOf(*book, link->GetPicture());
    TPageDef* page = book->Pages.GetItem(place[0]);
    TPrintDef* print = page->PrintDefs.GetItem(place[1]);
    const int frames = print->PictureDefs.Count();
    // Reads the Picture field directly and only compares the pointer, so a link to a freed frame
    // is reported as a failure without being followed. A link that names no frame passes.
    const auto linksHold = [&] {
        for (const TPictureReference* reference : {book->LinkedPicture1.get(), book->LinkedPicture2.get()})
            if (reference->Picture != nullptr && PlaceOf(*book, reference->Picture)[0] < 0)
                return false;
        return true;
    };
    // The group ends with the lambda, so the page command and the removal inside it form one undo
    // step.
    const auto remove = [&] {
        TUndoGroup group(buffer, TPageChangingCommand::CreateFor(book.get(), false, "Delete image area",
                                                                 page->PrintDefs.GetItem(place[1]), page, &buffer,
                                                                 nullptr));
        ExecuteCommand(std::make_unique<TGraphicRemoveCommand>(
            book.get(), page->PrintDefs.GetItem(place[1])->PictureDefs.GetItem(place[2]), &buffer, nullptr));
    };

    remove();
    EXPECT_EQ(page->PrintDefs.GetItem(place[1])->PictureDefs.Count(), frames - 1);
    EXPECT_TRUE(linksHold()) << "a link names the removed frame";
    // Every command locks the links first; one naming a freed frame stopped them all.
    TPictureDef* other = nullptr;
    // Searches from the last page backwards and stops before page 0; the frame found only serves
    // to run an unrelated command.
    for (int p = book->Pages.Count() - 1; p > 0 && other == nullptr; --p)
        for (int a = 0; a < book->Pages.GetItem(p)->PrintDefs.Count() && other == nullptr; ++a)
            other = book->Pages.GetItem(p)->PrintDefs.GetItem(a)->PictureDefs.GetItem(0);
    ASSERT_NE(other, nullptr);
    EXPECT_NO_THROW(ExecuteCommand(std::make_unique<TPictureMoveCommand>(book.get(), other, paOutside, 1, 0, &buffer,
                                                                         nullptr)));
    // Takes the move back, so that the deletion is the next step to undo.
    buffer.Undo();

    // The first round undoes the original deletion, the second undoes the one that redo performed,
    // which would reveal a link that redo had failed to record. Each round ends with the frame
    // removed again.
    for (const char* step : {"undo", "undo after redo"}) {
        SCOPED_TRACE(step);
        buffer.Undo();
        // Fetched through the book by its indexes, because the undo may have put a different frame
        // object there; the link must name the object that stands there now.
        TPictureDef* back = book->Pages.GetItem(place[0])->PrintDefs.GetItem(place[1])->PictureDefs.GetItem(place[2]);
        ASSERT_EQ(book->Pages.GetItem(place[0])->PrintDefs.GetItem(place[1])->PictureDefs.Count(), frames);
        EXPECT_EQ(link->GetPicture(), back) << "the link follows the frame back";
        EXPECT_TRUE(linksHold());
        buffer.Redo();
        EXPECT_EQ(book->Pages.GetItem(place[0])->PrintDefs.GetItem(place[1])->PictureDefs.Count(), frames - 1);
        EXPECT_TRUE(linksHold());
    }
}

} // namespace
} // namespace woc
