#pragma once
// Photo records and the drag data that carries them: what a view hands over when photos are
// dragged out of it (the thumbnail view, the browser, the photo book editor's lists, the
// designer), and the list of photos the editor's commands and the automatic filling place.
//
// Inside the program a drop carries the data object itself: TPhotoFileMimeData holds a shared
// pointer to it and a receiver gets it back with GetDroppedObject. Nothing ever carries an
// address in a clipboard format; a drop that merely offers a format named
// "sClipboardFormatPointer" (another program can) gives nullptr like any foreign drop. Other
// programs get the files as "text/uri-list", and foreign drops are read from it
// (GetDroppedFileNames).
//
// TPhotoFileDragObject is the drag object of photos between the program's own controls (run by
// the drag controller of controls/dragdrop); its Execute is the one place that hands photos to
// other programs through QDrag.

#include "foundation/ui/drag_object.h"

#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QObject;
class QWidget;

namespace woc {

// One dragged or listed photo. An entry without a file name is a placeholder (the automatic
// filling leaves a frame empty with it).
class TPhotoFileData {
public:
    TPhotoFileData() = default;
    TPhotoFileData(const QString& fileName, const QString& originalName, const QString& transferName,
                   uint8_t isTemporary, uint8_t canDrag, uint8_t reserved = 0, int32_t tag = 0,
                   int32_t photoNumber = 0);
    virtual ~TPhotoFileData() = default;
    // A copy of the same class, every field included.
    virtual std::unique_ptr<TPhotoFileData> Clone() const;

    QString FileName;
    // The name the photo was first known by (the file name again when it comes from a view).
    QString OriginalName;
    // A photo element's transfer name (when the file is a temporary copy); empty from views.
    QString TransferName;
    uint8_t IsTemporary = 0;
    // Set for photos taken out of a designer page.
    uint8_t CanDrag = 0;
    uint8_t Reserved = 0;
    // Carried between a picture element and the list; the automatic filling sets bit 0 on each
    // entry it placed.
    int32_t Tag = 0;
    // The photo element's number; 0 from views.
    int32_t PhotoNumber = 0;
};

// Owning list of photo records.
class TPhotoFileList {
public:
    TPhotoFileList() = default;
    virtual ~TPhotoFileList() = default;
    TPhotoFileList(const TPhotoFileList&) = delete;
    TPhotoFileList& operator=(const TPhotoFileList&) = delete;

    int Add(std::unique_ptr<TPhotoFileData> data);
    TPhotoFileData* Add(const QString& fileName, const QString& originalName, const QString& transferName,
                        uint8_t isTemporary, uint8_t canDrag, uint8_t reserved, int32_t tag, int32_t photoNumber);
    TPhotoFileData* AddCopy(const TPhotoFileData& entry);
    // Clears the list, then appends a copy of every entry of the source.
    void Assign(const TPhotoFileList& source);
    std::unique_ptr<TPhotoFileList> Clone() const;
    void RemoveEmptyEntries();
    QStringList GetFileNames() const;
    // The first entry with exactly that file name (letter case counts), or -1.
    int IndexOfFile(const QString& name) const;
    TPhotoFileData* GetItem(int index) const;
    int Count() const { return static_cast<int>(Items.size()); }
    void Clear() { Items.clear(); }

protected:
    std::vector<std::unique_ptr<TPhotoFileData>> Items;
};

// The payload of a photo drag.
class TPhotoFileDataObject {
public:
    TPhotoFileDataObject() = default;
    // Records the view the drag starts from, so it can recognise its own drop.
    static std::shared_ptr<TPhotoFileDataObject> CreateForView(QObject* view);
    TPhotoFileDataObject(const TPhotoFileDataObject&) = delete;
    TPhotoFileDataObject& operator=(const TPhotoFileDataObject&) = delete;

    // Appends an entry (not reserved, tag 0, photo number 0) and its name.
    void AddFile(const QString& fileName, const QString& originalName, const QString& transferName,
                 uint8_t isTemporary, uint8_t canDrag);
    int GetCount() const { return static_cast<int>(FileNames.size()); }
    QString GetFileName(int index) const;
    QStringList GetFileNames() const { return FileNames; }
    void SetShellPaste(bool value) { ShellPaste = value; }
    void SetIsFolder(bool value) { IsFolder = value; }

    // The file name of every entry, in entry order.
    QStringList FileNames;
    // The target should paste ShellItems through the file manager's copy and paste.
    bool ShellPaste = false;
    // A folder is dragged (image views refuse it).
    bool IsFolder = false;
    // The dragged items as paths, for ShellPaste.
    QStringList ShellItems;
    // 1 move, 2 copy: set by the folder tree for the place the pointer is over.
    uint8_t DropOperation = 0;
    QPointer<QObject> SourceView;
    TPhotoFileList Items;
    // The photos come out of picture frames of a designer page.
    bool FromDesigner = false;
};

// The data of a drag or a clipboard copy as Qt carries it: the data object itself inside the
// program, the files as URLs for others.
class TPhotoFileMimeData : public QMimeData {
    Q_OBJECT
public:
    explicit TPhotoFileMimeData(std::shared_ptr<TPhotoFileDataObject> data);
    const std::shared_ptr<TPhotoFileDataObject>& GetDataObject() const { return m_data; }

private:
    std::shared_ptr<TPhotoFileDataObject> m_data;
};

// The name under which the old private format carried an address. It is never offered nor read.
inline constexpr char kPointerClipboardFormatName[] = "sClipboardFormatPointer";

// The data object a drop carries when it comes from the program itself, else nullptr (whatever
// formats the drop offers).
std::shared_ptr<TPhotoFileDataObject> GetDroppedObject(const QMimeData* data);
// The local files a drop names (text/uri-list); other URLs are left out.
QStringList GetDroppedFileNames(const QMimeData* data);
// The records of a drop: copies of the program's own entries, else one entry per local file
// (both names the path).
std::unique_ptr<TPhotoFileList> ReadDroppedFiles(const QMimeData* data);

// Photos dragged between the program's controls.
class TPhotoFileDragObject : public TDragObject {
public:
    explicit TPhotoFileDragObject(QWidget* sourceControl);
    ~TPhotoFileDragObject() override;

    // No-drop 40 when not accepted; the copy cursor 41 when AlwaysCopyCursor is set; else by
    // the drop operation, Shift asking for the plain drag cursor and Ctrl (winning) for 41.
    // Remembers designer areas it passes and tells a designer source once (message 1179).
    int GetDragCursor(bool accepted, int x, int y) override;
    // Over a target: Ctrl, Escape, Space, Up and Down (and the right button, as Down) go to it
    // as message 1180, a graphic area's to its print area.
    void WndProc(TDragMessage& message) override;
    // A drag from a view that showed a preview on a designer area and ended elsewhere tells
    // that area (1180 with Escape).
    void Finished(QWidget* target, int x, int y, bool accepted) override;

    // Runs the drag through the system's drag and drop, for drags that may leave the program.
    Qt::DropAction Execute(Qt::DropActions actions, Qt::DropAction defaultAction);

    bool AlwaysCopyCursor = false;
    std::shared_ptr<TPhotoFileDataObject> Data;
    bool SourceNotified = false;
    QPointer<QWidget> LastDesignerArea;
    // Set and cleared by a picture area that handed the drag on to its print area.
    bool Retargeted = false;

private:
    // The target, moved from a graphic area to its print area.
    QWidget* RetargetToPrintArea();
};

} // namespace woc
