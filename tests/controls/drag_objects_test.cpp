// Drag data: the cursor rules of the drag objects, the photo list operations, drops from other
// programs, and the photo drag object's key relay called directly.
#include "controls/dragdrop/drag_cursors.h"
#include "controls/dragdrop/drag_objects.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "imaging/server/photo_file_data.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <typeinfo>
#include <vector>

namespace woc {
namespace {

// Five drag object types run through their common base against one truth table, so a type that
// answers a different cursor fails with its own name in the trace.
TEST(DragObjectsTest, SingleValueObjectsFollowRuleA)
{
    std::vector<std::unique_ptr<TCopyCursorDragObject>> objects;
    objects.push_back(std::make_unique<TLayoutDragObject>(nullptr));
    objects.push_back(std::make_unique<TBackGndFileDragObject>(nullptr));
    objects.push_back(std::make_unique<TCoverBkgndDragObject>(nullptr));
    objects.push_back(std::make_unique<TCoverLayoutDragObject>(nullptr));
    objects.push_back(std::make_unique<TDecoDragObject>(nullptr));
    // Refusal wins over CopyCursor: both rows that are not accepted give the no-drop cursor.
    // CopyCursor only chooses between the copy cursor and crDrag once the target accepts.
    const struct {
        bool Accepted;
        bool CopyCursor;
        int Cursor;
    } rule[] = {
        {false, false, kNoDropScreenCursor},
        {false, true, kNoDropScreenCursor},
        {true, true, kCopyScreenCursor},
        {true, false, crDrag},
    };
    for (const auto& object : objects) {
        for (const auto& r : rule) {
            SCOPED_TRACE(testing::Message() << typeid(*object).name() << " accepted " << r.Accepted << " copy "
                                            << r.CopyCursor);
            object->CopyCursor = r.CopyCursor;
            EXPECT_EQ(object->GetDragCursor(r.Accepted, 0, 0), r.Cursor);
        }
    }
    // This type is checked apart from the table because its refusal answers crNoDrop, not
    // kNoDropScreenCursor.
    TPageDragObject page(nullptr); // the class library's cursors
    EXPECT_EQ(page.GetDragCursor(true, 0, 0), crDrag);
    EXPECT_EQ(page.GetDragCursor(false, 0, 0), crNoDrop);
}

TEST(DragObjectsTest, OneTableMapsCursorIdsToCursors)
{
    // The cursor table is shared by the whole process, so the defaults are restored before they
    // are compared.
    ResetDragCursorShapes();
    EXPECT_EQ(GetDragCursorShape(kNoDropScreenCursor).shape(), Qt::ForbiddenCursor);
    EXPECT_EQ(GetDragCursorShape(kCopyScreenCursor).shape(), Qt::DragCopyCursor);
    EXPECT_EQ(GetDragCursorShape(crDrag).shape(), Qt::DragMoveCursor);
    // An id without an entry falls back to the arrow instead of failing.
    EXPECT_EQ(GetDragCursorShape(12345).shape(), Qt::ArrowCursor);
    SetDragCursorShape(kCopyScreenCursor, QCursor(Qt::CrossCursor));
    EXPECT_EQ(GetDragCursorShape(kCopyScreenCursor).shape(), Qt::CrossCursor);
    // Without this reset the cross cursor would stay in the shared table for tests that run later
    // in the same process.
    ResetDragCursorShapes();
}

// Pictures a higher layer adds are read at the first ask for a cursor, once, and before it is
// answered; none are read while nothing asks.
TEST(DragObjectsTest, AddedCursorPicturesAreReadAtTheFirstAskOnly)
{
    struct TCountingPictures final : IDragCursorPictures {
        int Reads = 0;
        void AddCursors() override
        {
            ++Reads;
            SetDragCursorShape(kCopyScreenCursor, QCursor(Qt::CrossCursor));
        }
    } pictures;
    ResetDragCursorShapes();
    SetDragCursorPictures(&pictures);
    EXPECT_EQ(pictures.Reads, 0);
    // The very first ask must already return the cross cursor, so the pictures have to be read
    // before the lookup. The second ask uses an id the pictures do not set: it keeps its default
    // and causes no second read.
    EXPECT_EQ(GetDragCursorShape(kCopyScreenCursor).shape(), Qt::CrossCursor);
    EXPECT_EQ(GetDragCursorShape(crDrag).shape(), Qt::DragMoveCursor);
    EXPECT_EQ(pictures.Reads, 1);

    // Taken back before any ask: never read.
    TCountingPictures unread;
    SetDragCursorPictures(&unread);
    // Registration takes the address of a local object, so null must be set before the test
    // returns; it also proves that a withdrawn provider is not called by the next ask.
    SetDragCursorPictures(nullptr);
    GetDragCursorShape(crDrag);
    EXPECT_EQ(unread.Reads, 0);
    ResetDragCursorShapes();
}

TEST(PhotoFileDragObjectTest, CursorRule)
{
    // The rows fix the order of precedence: refusal first, then AlwaysCopyCursor, then Ctrl, then
    // Shift, then the drop operation. For example, operation 2 alone gives the copy cursor, Shift
    // turns it into crDrag, and Ctrl with Shift over operation 1 gives the copy cursor again.
    const struct {
        const char* Title;
        bool Accepted;
        bool AlwaysCopy;
        uint8_t DropOperation;
        Qt::KeyboardModifiers Keys;
        int Cursor;
    } cases[] = {
        {"not accepted", false, true, 2, Qt::ControlModifier, kNoDropScreenCursor},
        {"always copy", true, true, 0, Qt::ShiftModifier, kCopyScreenCursor},
        {"no operation: drag", true, false, 0, {}, crDrag},
        {"move: drag", true, false, 1, {}, crDrag},
        {"copy operation", true, false, 2, {}, kCopyScreenCursor},
        {"Shift over a copy folder: drag", true, false, 2, Qt::ShiftModifier, crDrag},
        {"Ctrl asks for copy", true, false, 1, Qt::ControlModifier, kCopyScreenCursor},
        {"Ctrl wins over Shift", true, false, 1, Qt::ControlModifier | Qt::ShiftModifier, kCopyScreenCursor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        TPhotoFileDragObject drag(nullptr);
        drag.AlwaysCopyCursor = c.AlwaysCopy;
        drag.Data->DropOperation = c.DropOperation;
        // The modifiers are handed in before the cursor is asked for, so the result does not
        // depend on a real keyboard.
        drag.SetShiftState(c.Keys);
        EXPECT_EQ(drag.GetDragCursor(c.Accepted, 0, 0), c.Cursor);
    }
}

TEST(PhotoFileListTest, ListOperations)
{
    // The two entries without a file name stand at 1 and 3, between and after the named ones, so
    // both the first-match lookup and the later removal have gaps to deal with.
    TPhotoFileList list;
    list.Add("/a.jpg", "/orig/a.jpg", "t_a.jpg", 1, 1, 1, 5, 7);
    list.Add("", "", "", 0, 0, 0, 0, 0);
    list.Add("/B.jpg", "/B.jpg", "", 0, 0, 0, 0, 0);
    list.Add("", "", "", 0, 0, 0, 0, 0);

    // Lookup is case sensitive and returns the first match or -1: "/A.jpg" does not find "/a.jpg",
    // and the empty name finds index 1, not 3.
    const struct {
        const char* Name;
        int Index;
    } lookups[] = {{"/a.jpg", 0}, {"/A.jpg", -1}, {"/B.jpg", 2}, {"/b.jpg", -1}, {"", 1}};
    for (const auto& l : lookups) {
        SCOPED_TRACE(l.Name);
        EXPECT_EQ(list.IndexOfFile(QString::fromLatin1(l.Name)), l.Index);
    }

    // Every copy carries all eight fields.
    const auto clone = list.Clone();
    TPhotoFileList assigned;
    // This entry must disappear: Assign replaces the contents, so the count checked below is 4 and
    // not 5.
    assigned.Add("/old.jpg", "", "", 0, 0, 0, 0, 0);
    assigned.Assign(list);
    TPhotoFileList copied;
    copied.AddCopy(*list.GetItem(0));
    for (const TPhotoFileList* copy : {static_cast<const TPhotoFileList*>(clone.get()),
                                       static_cast<const TPhotoFileList*>(&assigned),
                                       static_cast<const TPhotoFileList*>(&copied)}) {
        const TPhotoFileData* first = copy->GetItem(0);
        ASSERT_NE(first, nullptr);
        // A different address shows that the entry itself was duplicated and is not shared with
        // the source list.
        EXPECT_NE(first, list.GetItem(0));
        EXPECT_EQ(first->FileName, "/a.jpg");
        EXPECT_EQ(first->OriginalName, "/orig/a.jpg");
        EXPECT_EQ(first->TransferName, "t_a.jpg");
        EXPECT_EQ(first->IsTemporary, 1);
        EXPECT_EQ(first->CanDrag, 1);
        EXPECT_EQ(first->Reserved, 1);
        EXPECT_EQ(first->Tag, 5);
        EXPECT_EQ(first->PhotoNumber, 7);
    }
    EXPECT_EQ(assigned.Count(), 4);

    // The survivors from indexes 0 and 2 keep their order. This runs after the copies were
    // checked, because it changes the source list in place.
    list.RemoveEmptyEntries();
    EXPECT_EQ(list.GetFileNames(), QStringList({"/a.jpg", "/B.jpg"}));
    // Only FileName decides whether an entry is empty, so these go although they have an original
    // name. Being neighbours, they would also catch a loop that skips the entry sliding into a
    // freed place.
    TPhotoFileList placeholders;
    placeholders.Add("", "x", "", 0, 0, 0, 0, 0);
    placeholders.Add("", "y", "", 0, 0, 0, 0, 0);
    placeholders.RemoveEmptyEntries();
    EXPECT_EQ(placeholders.Count(), 0);

    TPhotoFileDataObject empty;
    EXPECT_TRUE(empty.GetFileNames().isEmpty());
    EXPECT_EQ(empty.GetCount(), 0);
    // Index 0 is out of range here and yields an empty string.
    EXPECT_EQ(empty.GetFileName(0), QString());
}

TEST(PhotoFileDropTest, OnlyTheProgramsOwnDropCarriesTheDataObject)
{
    auto data = TPhotoFileDataObject::CreateForView(nullptr);
    data->AddFile("/p/1.jpg", "/p/1.jpg", "", 0, 0);
    data->AddFile("/p/2.jpg", "/o/2.jpg", "tmp2", 1, 1);
    TPhotoFileMimeData own(data);
    // The drop gives back the same data object, not a copy.
    EXPECT_EQ(GetDroppedObject(&own), data);
    EXPECT_FALSE(own.hasFormat(QString::fromLatin1(kPointerClipboardFormatName)));
    // The transfer name survives because the files are read from the data object; a plain list of
    // URLs has no place for it.
    EXPECT_EQ(ReadDroppedFiles(&own)->GetItem(1)->TransferName, "tmp2");

    // Another program offering the old pointer format (an address of its choosing) and files.
    QMimeData foreign;
    // The length is given explicitly, so exactly four bytes are stored without a terminator.
    const QByteArray address("\x78\x56\x34\x12", 4);
    foreign.setData(QString::fromLatin1(kPointerClipboardFormatName), address);
    // Of the four lines two remain: the comment and the https address are dropped because they
    // name no local file, and "%20" is decoded to a space.
    foreign.setData(QStringLiteral("text/uri-list"),
                    "file:///q/x.jpg\r\n# a comment\r\nhttps://example.com/y.jpg\r\nfile:///q/z%20z.jpg\r\n");
    // The pointer format is present but must not be turned into an object; the files are then read
    // from the URL list instead.
    EXPECT_EQ(GetDroppedObject(&foreign), nullptr);
    EXPECT_EQ(GetDroppedFileNames(&foreign), QStringList({"/q/x.jpg", "/q/z z.jpg"}));
    const auto fallback = ReadDroppedFiles(&foreign);
    ASSERT_EQ(fallback->Count(), 2);
    EXPECT_EQ(fallback->GetItem(0)->OriginalName, "/q/x.jpg");
    EXPECT_EQ(GetDroppedObject(nullptr), nullptr);
    EXPECT_TRUE(GetDroppedFileNames(nullptr).isEmpty());
}

// Records the drag messages it gets.
class TMessageWidget : public QWidget {
public:
    using QWidget::QWidget;
    struct TGot {
        int Msg;
        intptr_t WParam;
        intptr_t LParam;
        // Comparing whole records lets one vector comparison check the count, the order and both
        // parameters of the messages.
        bool operator==(const TGot&) const = default;
    };
    std::vector<TGot> Got;

protected:
    bool event(QEvent* e) override
    {
        // Only the two drag messages are recorded and consumed; everything else goes on to
        // QWidget.
        if (TWOCMessage* m = AsWOCMessage(e); m && (m->Msg() == kDragKeyMessage || m->Msg() == kDragSourceNotifyMessage)) {
            Got.push_back({m->Msg(), m->WParam, m->LParam});
            return true;
        }
        return QWidget::event(e);
    }
};

// Plays either role of a designer area, chosen by the constructor flag, and records messages
// through its base.
class TDesignerArea : public TMessageWidget, public IDesignerDragArea {
public:
    TDesignerArea(QWidget* parent, bool graphicArea) : TMessageWidget(parent), Graphic(graphicArea) {}
    bool IsDesignerGraphicArea() const override { return Graphic; }
    bool Graphic;
};

TEST(PhotoFileDragObjectTest, KeysAndTheRightButtonGoToTheTargetAs1180)
{
    // Sent tells whether the target gets a message. Only Ctrl is relayed on release too, and
    // pressing the right button arrives as 40, the same value as the Down key.
    const struct {
        TDragMessage::TKind Kind;
        int Key;
        bool Sent;
        intptr_t WParam;
    } keys[] = {
        {TDragMessage::KeyDown, kVirtualKeySpace, true, 32},  {TDragMessage::KeyDown, kVirtualKeyDown, true, 40},
        {TDragMessage::KeyDown, kVirtualKeyUp, true, 38},     {TDragMessage::KeyDown, kVirtualKeyEscape, true, 27},
        {TDragMessage::KeyDown, kVirtualKeyControl, true, 17}, {TDragMessage::KeyUp, kVirtualKeyControl, true, 17},
        {TDragMessage::KeyUp, kVirtualKeySpace, false, 0},    {TDragMessage::RightButtonDown, 0, true, 40},
        {TDragMessage::RightButtonUp, 0, false, 0},
    };
    const intptr_t kOther = 65; // "A": never handled
    for (const bool withTarget : {false, true}) {
        for (const auto& k : keys) {
            SCOPED_TRACE(testing::Message() << "target " << withTarget << " kind " << int(k.Kind) << " key " << k.Key);
            TMessageWidget target;
            TPhotoFileDragObject drag(nullptr);
            if (withTarget)
                drag.SetDragTarget(&target);
            TDragMessage message{k.Kind, k.Key, 0};
            drag.WndProc(message);
            // With a target the result is 1 even for rows that send nothing, such as the release
            // of Space: the message counts as handled without being relayed.
            EXPECT_EQ(message.Result, withTarget ? 1 : 0); // no target: the class library's handling
            std::vector<TMessageWidget::TGot> expected;
            // LParam is the address of the list inside the drag's data, not a copy, so it is valid
            // only while that data lives.
            if (withTarget && k.Sent)
                expected.push_back({kDragKeyMessage, k.WParam, reinterpret_cast<intptr_t>(&drag.Data->Items)});
            EXPECT_EQ(target.Got, expected);
        }
    }
    TMessageWidget target;
    TPhotoFileDragObject drag(nullptr);
    drag.SetDragTarget(&target);
    TDragMessage other{TDragMessage::KeyDown, int(kOther), 0};
    drag.WndProc(other);
    EXPECT_EQ(other.Result, 0);
    EXPECT_TRUE(target.Got.empty());
}

TEST(PhotoFileDragObjectTest, AGraphicAreaHandsKeysToItsPrintArea)
{
    TDesignerArea printArea(nullptr, false);
    // Allocated with new because the print area, as its parent, deletes it.
    auto* graphicArea = new TDesignerArea(&printArea, true);
    TPhotoFileDragObject drag(nullptr);
    drag.SetDragTarget(graphicArea);
    // Asking for the cursor has a side effect the next line depends on: an accepted designer area
    // is remembered as LastDesignerArea.
    EXPECT_EQ(drag.GetDragCursor(true, 0, 0), crDrag);
    EXPECT_EQ(drag.LastDesignerArea, graphicArea);

    TDragMessage space{TDragMessage::KeyDown, kVirtualKeySpace, 0};
    drag.WndProc(space);
    EXPECT_TRUE(graphicArea->Got.empty());
    // Space was sent with the graphic area as target, yet the parent gets it, and the parent also
    // becomes the drag target from then on.
    ASSERT_EQ(printArea.Got.size(), 1u);
    EXPECT_EQ(printArea.Got[0].WParam, 32);
    EXPECT_EQ(drag.GetDragTarget(), &printArea);
    EXPECT_EQ(drag.LastDesignerArea, nullptr); // Space, Up and Down forget the area
}

TEST(PhotoFileDragObjectTest, TellsADesignerSourceOnceAndALeftAreaAtTheEnd)
{
    // Both widgets are declared outside the block, so they outlive the drag object that refers to
    // them.
    TMessageWidget source;
    TDesignerArea area(nullptr, false);
    {
        TPhotoFileDragObject drag(&source);
        drag.Data->FromDesigner = true;
        drag.SetDragTarget(&area);
        drag.GetDragCursor(false, 0, 0); // not accepted: nothing
        EXPECT_TRUE(source.Got.empty());
        drag.GetDragCursor(true, 0, 0);
        // The second accepted ask must not notify again; SourceNotified records that it has been
        // done.
        drag.GetDragCursor(true, 0, 0);
        ASSERT_EQ(source.Got.size(), 1u);
        EXPECT_EQ(source.Got[0].Msg, kDragSourceNotifyMessage);
        EXPECT_TRUE(drag.SourceNotified);
        drag.Finished(nullptr, 0, 0, false); // from the designer: the area is not told
        EXPECT_TRUE(area.Got.empty());
    }
    // From a view: a preview shown on an area that the drop did not land on is taken back.
    TMessageWidget elsewhere;
    // The area is told unless the drop was accepted on that very area: no target, another widget,
    // or a refusal by the area itself each lead to one message.
    const struct {
        QWidget* Target;
        bool Accepted;
        bool Told;
    } ends[] = {{nullptr, false, true}, {&elsewhere, true, true}, {&area, true, false}, {&area, false, true}};
    for (const auto& e : ends) {
        // The area is shared by all rows, so messages from the previous row must be cleared.
        area.Got.clear();
        TPhotoFileDragObject drag(nullptr);
        drag.SetDragTarget(&area);
        // The accepted ask has to come before Finished, since it is what makes the drag remember
        // the area.
        drag.GetDragCursor(true, 0, 0);
        drag.Finished(e.Target, 0, 0, e.Accepted);
        ASSERT_EQ(area.Got.size(), e.Told ? 1u : 0u);
        if (e.Told) {
            // The area is told by the same key message as a pressed Escape.
            EXPECT_EQ(area.Got[0].WParam, kVirtualKeyEscape);
        }
    }
}

} // namespace
} // namespace woc
