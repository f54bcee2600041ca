/*
 * Keeps lists of photo records and carries them through drags, inside the program and to other
 * programs. A drag object shares one data object with the mime data it hands to Qt; a receiver in
 * this process gets that object back and copies its records, while a foreign drop is turned into
 * records from its local file URLs. During a drag between the program's own controls, the drag
 * object also picks the cursor, relays keys to the target and remembers the last designer area, so
 * that Finished can tell it when the drag ended elsewhere.
 */
#include "imaging/server/photo_file_data.h"

#include "foundation/log/log.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"

#include <QDrag>
#include <QUrl>
#include <QWidget>

namespace woc {

TPhotoFileData::TPhotoFileData(const QString& fileName, const QString& originalName, const QString& transferName,
                               uint8_t isTemporary, uint8_t canDrag, uint8_t reserved, int32_t tag,
                               int32_t photoNumber)
    : FileName(fileName), OriginalName(originalName), TransferName(transferName), IsTemporary(isTemporary),
      CanDrag(canDrag), Reserved(reserved), Tag(tag), PhotoNumber(photoNumber)
{
}

std::unique_ptr<TPhotoFileData> TPhotoFileData::Clone() const
{
    // Copies this class's fields only; a derived class with fields of its own must override Clone,
    // or AddCopy and Assign drop them.
    return std::make_unique<TPhotoFileData>(*this);
}

// ---- TPhotoFileList ----

int TPhotoFileList::Add(std::unique_ptr<TPhotoFileData> data)
{
    Items.push_back(std::move(data));
    return Count() - 1;
}

TPhotoFileData* TPhotoFileList::Add(const QString& fileName, const QString& originalName,
                                    const QString& transferName, uint8_t isTemporary, uint8_t canDrag,
                                    uint8_t reserved, int32_t tag, int32_t photoNumber)
{
    auto entry = std::make_unique<TPhotoFileData>(fileName, originalName, transferName, isTemporary, canDrag,
                                                  reserved, tag, photoNumber);
    // Taken before the move, which empties entry. The record stays at its address when the vector
    // grows, so the pointer holds until the record is removed or the list cleared.
    TPhotoFileData* added = entry.get();
    Add(std::move(entry));
    return added;
}

TPhotoFileData* TPhotoFileList::AddCopy(const TPhotoFileData& entry)
{
    std::unique_ptr<TPhotoFileData> copy = entry.Clone();
    TPhotoFileData* added = copy.get();
    Add(std::move(copy));
    return added;
}

void TPhotoFileList::Assign(const TPhotoFileList& source)
{
    // Without this test, assigning a list to itself would clear the very entries it is about to
    // copy.
    if (&source == this)
        return;
    Clear();
    for (const auto& entry : source.Items)
        AddCopy(*entry);
}

std::unique_ptr<TPhotoFileList> TPhotoFileList::Clone() const
{
    auto copy = std::make_unique<TPhotoFileList>();
    copy->Assign(*this);
    return copy;
}

void TPhotoFileList::RemoveEmptyEntries()
{
    // Runs from the end, so an erase moves only entries already checked. With "a", "", "", "b" it
    // erases index 2, then index 1, and skips nothing.
    for (int i = Count() - 1; i >= 0; --i)
        if (Items[static_cast<size_t>(i)]->FileName.isEmpty())
            Items.erase(Items.begin() + i);
}

QStringList TPhotoFileList::GetFileNames() const
{
    QStringList names;
    for (const auto& entry : Items)
        names << entry->FileName;
    return names;
}

int TPhotoFileList::IndexOfFile(const QString& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items[static_cast<size_t>(i)]->FileName == name)
            return i;
    return -1;
}

TPhotoFileData* TPhotoFileList::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return Items[static_cast<size_t>(index)].get();
}

// ---- TPhotoFileDataObject ----

std::shared_ptr<TPhotoFileDataObject> TPhotoFileDataObject::CreateForView(QObject* view)
{
    // SourceView is a QPointer, so it turns null by itself if the view is destroyed while the
    // payload lives on.
    auto data = std::make_shared<TPhotoFileDataObject>();
    data->SourceView = view;
    return data;
}

void TPhotoFileDataObject::AddFile(const QString& fileName, const QString& originalName,
                                   const QString& transferName, uint8_t isTemporary, uint8_t canDrag)
{
    // Items and FileNames grow together, so an index means the same photo in both. GetCount and
    // GetFileName read FileNames alone; adding to Items directly would put them out of step.
    Items.Add(fileName, originalName, transferName, isTemporary, canDrag, 0, 0, 0);
    FileNames << fileName;
}

QString TPhotoFileDataObject::GetFileName(int index) const
{
    return index >= 0 && index < FileNames.size() ? FileNames.at(index) : QString();
}

// ---- Drop data ----

TPhotoFileMimeData::TPhotoFileMimeData(std::shared_ptr<TPhotoFileDataObject> data) : m_data(std::move(data))
{
    // Placeholders without a name get no URL, so other programs may see fewer files than Items
    // holds. A null data object gives an empty URL list.
    QList<QUrl> urls;
    if (m_data)
        for (const QString& name : m_data->FileNames)
            if (!name.isEmpty())
                urls << QUrl::fromLocalFile(name);
    setUrls(urls);
}

std::shared_ptr<TPhotoFileDataObject> GetDroppedObject(const QMimeData* data)
{
    // Only an object made in this process is ours; a format name proves nothing.
    if (const auto* own = qobject_cast<const TPhotoFileMimeData*>(data))
        return own->GetDataObject();
    return nullptr;
}

QStringList GetDroppedFileNames(const QMimeData* data)
{
    QStringList names;
    if (data == nullptr || !data->hasUrls())
        return names;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            names << url.toLocalFile();
    return names;
}

std::unique_ptr<TPhotoFileList> ReadDroppedFiles(const QMimeData* data)
{
    // The receiver gets its own copies and can change or keep them without touching the dragged
    // payload. For foreign drops the result may be an empty list, but not null.
    if (const auto own = GetDroppedObject(data))
        return own->Items.Clone();
    auto list = std::make_unique<TPhotoFileList>();
    for (const QString& name : GetDroppedFileNames(data))
        list->Add(name, name, QString(), 0, 0, 0, 0, 0);
    return list;
}

// ---- TPhotoFileDragObject ----

TPhotoFileDragObject::TPhotoFileDragObject(QWidget* sourceControl)
    : TDragObject(sourceControl), Data(std::make_shared<TPhotoFileDataObject>())
{
}

TPhotoFileDragObject::~TPhotoFileDragObject() = default;

int TPhotoFileDragObject::GetDragCursor(bool accepted, int, int)
{
    if (!accepted)
        return kNoDropScreenCursor;
    // Reached only for an accepted position, so an area that refused the drag is not remembered
    // here.
    if (QWidget* target = GetDragTarget(); target && dynamic_cast<IDesignerDragArea*>(target))
        LastDesignerArea = target;
    if (!SourceNotified && Data->FromDesigner && GetControl()) {
        // Set before sending, so the source is told once even if its handler throws or leads back
        // here.
        SourceNotified = true;
        try {
            SendWOCMessage(GetControl(), kDragSourceNotifyMessage, 0, 0);
        } catch (const std::exception& e) {
            LogMessage(QByteArray("Drag source notification failed: ") + e.what());
        }
    }
    if (AlwaysCopyCursor)
        return kCopyScreenCursor;
    // Operations 0 and 1 give the drag cursor, 2 the copy cursor. Ctrl is tested after Shift and
    // therefore wins when both are held.
    int cursor = Data->DropOperation < 2 ? crDrag : kCopyScreenCursor;
    if (GetShiftState() & Qt::ShiftModifier)
        cursor = crDrag;
    if (GetShiftState() & Qt::ControlModifier)
        cursor = kCopyScreenCursor;
    return cursor;
}

QWidget* TPhotoFileDragObject::RetargetToPrintArea()
{
    QWidget* target = GetDragTarget();
    const auto* area = dynamic_cast<IDesignerDragArea*>(target);
    // The drag's own target is moved to the parent, not just the address of this one message. With
    // no target the cast gives null and null is returned.
    if (area && area->IsDesignerGraphicArea() && target->parentWidget()) {
        target = target->parentWidget();
        SetDragTarget(target);
    }
    return target;
}

void TPhotoFileDragObject::WndProc(TDragMessage& message)
{
    message.Result = 0;
    if (GetDragTarget() == nullptr)
        return; // the class library's own handling
    // The receiver gets the list's address as a plain number, good only as long as Data keeps the
    // object alive.
    const auto items = reinterpret_cast<intptr_t>(&Data->Items);
    try {
        switch (message.Kind) {
        case TDragMessage::KeyDown:
        case TDragMessage::KeyUp: {
            const int key = message.Key;
            if (key != kVirtualKeyControl && key != kVirtualKeyEscape && key != kVirtualKeySpace &&
                key != kVirtualKeyUp && key != kVirtualKeyDown)
                return;
            // Forgetting the area means Finished sends it no Escape, unless GetDragCursor records
            // an area again before the drag ends.
            if (key == kVirtualKeySpace || key == kVirtualKeyUp || key == kVirtualKeyDown)
                LastDesignerArea = nullptr;
            QWidget* target = RetargetToPrintArea();
            message.Result = 1;
            // A press is relayed for each of the five keys, a release only for Ctrl. Releasing
            // Escape, for example, is marked as handled but sends nothing.
            if (message.Kind == TDragMessage::KeyDown || key == kVirtualKeyControl)
                SendWOCMessage(target, kDragKeyMessage, key, items);
            break;
        }
        case TDragMessage::RightButtonDown:
            message.Result = 1;
            SendWOCMessage(RetargetToPrintArea(), kDragKeyMessage, kVirtualKeyDown, items);
            break;
        case TDragMessage::RightButtonUp:
            message.Result = 1;
            break;
        }
    } catch (const std::exception& e) {
        // A fault in a target's handler must not break the running drag.
        LogMessage(QByteArray("Drag key relay failed: ") + e.what());
    }
}

void TPhotoFileDragObject::Finished(QWidget* target, int x, int y, bool accepted)
{
    try {
        // An area that itself accepted the drop is left alone; a refused drop, or one accepted by
        // another control, sends it Escape. The QPointer is null if the area is gone.
        if (!Data->FromDesigner && LastDesignerArea && (!accepted || target != LastDesignerArea)) {
            const auto* area = dynamic_cast<IDesignerDragArea*>(LastDesignerArea.data());
            if (area == nullptr || !area->IsBeingDestroyed())
                SendWOCMessage(LastDesignerArea, kDragKeyMessage, kVirtualKeyEscape,
                               reinterpret_cast<intptr_t>(&Data->Items));
        }
    } catch (const std::exception& e) {
        LogMessage(QByteArray("Drag end notification failed: ") + e.what());
    }
    // Stands outside the try block, so the base class ends the drag even when the notification
    // failed.
    TDragObject::Finished(target, x, y, accepted);
}

Qt::DropAction TPhotoFileDragObject::Execute(Qt::DropActions actions, Qt::DropAction defaultAction)
{
    QWidget* source = GetControl();
    if (!Data || !source)
        return Qt::IgnoreAction;
    auto* drag = new QDrag(source); // the source control owns it; the drag owns the mime data
    // The mime data holds its own share of Data, so the payload stays valid even if this drag
    // object goes first.
    drag->setMimeData(new TPhotoFileMimeData(Data));
    return drag->exec(actions, defaultAction);
}

} // namespace woc
