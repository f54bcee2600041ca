/*
 * Shows the pictures of one folder, keeps them grouped, and handles their file operations, drag
 * and drop and orientation tags. A folder or filter change asks the directory server for an image
 * source, takes over the pictures found so far and listens for more; the end of the scan comes
 * back as a posted event, restores the sort and group criteria and regroups. A second, private
 * thread then reads the orientation tags and queues its list to the view. Both kinds of result
 * carry a generation number, and one from an earlier scan is dropped. The actions at the end drive
 * the same file operations from menus and shortcuts.
 */
#include "browser/folders/folder_image_view.h"

#include "app/core/language_texts.h"
#include "browser/folders/image_grid_adapter.h"
#include "controls/base/ec_control.h"
#include "foundation/files/file_utils.h"
#include "foundation/files/shell_operations.h"
#include "foundation/files/shell_verbs.h"
#include "foundation/log/log.h"
#include "foundation/messages/handover.h"
#include "foundation/text/date_format.h"
#include "foundation/text/string_utils.h"
#include "foundation/text/utf8_text.h"
#include "imaging/files/exif_helpers.h"
#include "imaging/files/image_utils.h"
#include "imaging/server/directory_server.h"
#include "imaging/server/file_stamp.h"
#include "imaging/server/image_server.h"
#include "imaging/server/image_source.h"
#include "imaging/server/meta_data_source.h"
#include "imaging/server/photo_file_data.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>

#include <algorithm>

namespace woc {

namespace {

// The folder's scan read each photo's orientation into the metadata database: one it holds as
// upright, unchanged since, needs no second read of the file. Other entries (none held, an
// orientation other than 1, none read) are read as before.
bool KnownUpright(const QString& fileName)
{
    const TMetaDataRef entry = GetMetaDataSource()->FindMetaData(fileName);
    // Without the test for zero, an entry that holds no date would match a stamp of zero and pass
    // as unchanged.
    return entry && entry->Orientation == 1 && entry->FileDate != 0 && entry->FileDate == GetFileStamp(fileName).Time;
}

// The language text of the key (texts are keyed in the ANSI code page); the key while the
// texts hold none.
QString LanguageText(const QString& key)
{
    const QString text = GetLanguageText(WideToAnsi(key));
    return text.isEmpty() ? key : text;
}

// A line of the language texts with its values; a text whose placeholders do not fit the
// values falls back to the built-in one.
QString FormatText(const QString& key, const TVarRecArray& args)
{
    try {
        return FormatWide(LanguageText(key), args);
    } catch (const std::exception&) {
        return FormatWide(key, args);
    }
}

// Posted by the source's end-of-scan notice: hands the finished scan over on the main thread.
class TScanHandOver : public QEvent {
public:
    TScanHandOver(TImageSource* source, uint32_t generation)
        : QEvent(kScanHandOverEvent), Source(source), Generation(generation)
    {
    }
    // Only compared with the view's current source, never followed, so it may outlive the source
    // it names.
    TImageSource* Source;
    uint32_t Generation;
};

// The key for comparing names and extensions without regard to case.
QString Folded(const QString& text)
{
    return text.toCaseFolded();
}

// Null for an empty cell, a cell without a picture, and a picture that does not come from a file.
const TAbstractFileImage* FileOf(const TImageInfo* cell)
{
    return cell != nullptr ? dynamic_cast<const TAbstractFileImage*>(cell->GetImageObject()) : nullptr;
}

QString ParentFolder(const QString& file)
{
    return QFileInfo(file).absolutePath();
}

} // namespace

// Turns a comma-separated list into trimmed, case-folded, sorted extensions without duplicates:
// ".PNG, .jpg,.JPG" gives ".jpg" and ".png". The entries need their leading dot, because
// DropEffect compares them with a dot plus the file's suffix.
QStringList FormatSetExtensions(const QString& formatSet)
{
    QStringList list;
    for (const QString& part : formatSet.split(u',', Qt::SkipEmptyParts)) {
        const QString ext = Folded(part.trimmed());
        if (!ext.isEmpty() && !list.contains(ext))
            list.append(ext);
    }
    list.sort();
    return list;
}

// Makes one line per fact, joined by CR LF. A negative size leaves the size line out, and size and
// keywords appear only in the extended hint, so a plain hint has exactly two lines. The German
// texts are both the lookup keys and the fallback wording.
QString BuildFileHintText(const QString& fileName, int width, int height, bool extended, int64_t fileSize,
                          const QStringList& keywords)
{
    QStringList lines;
    lines << FormatText(QStringLiteral("Dateiname: %s"), {QFileInfo(fileName).fileName()});
    lines << FormatText(QStringLiteral("Abmessungen: %d x %d"), {width, height});
    if (extended) {
        if (fileSize >= 0)
            lines << FormatText(QStringLiteral("Größe: %s"), {QString::fromUtf8(FormatByteSize(fileSize))});
        for (const QString& keyword : keywords) {
            const QString trimmed = keyword.trimmed();
            if (!trimmed.isEmpty())
                lines << trimmed;
        }
    }
    return lines.join(QStringLiteral("\r\n"));
}

// ---------------------------------------------------------------------------------------------

TImageViewEx::TImageViewEx(QWidget* parent) : TImageView(parent)
{
    GroupImagesEngine = std::make_unique<TGroupImagesEngine>();
    EngineItems = std::make_unique<TImageInfoListItems>(CellList());
    GroupImagesEngine->SetImages(EngineItems.get());
    GroupImagesEngine->SetSortCriterion(3);
    GroupImagesEngine->SetSortOrder(1);
    // Connected after the criteria are set, so nothing that setting them starts can reach Grouped
    // while the view is still being built.
    GroupImagesEngine->OnGrouped = [this](TGroupImagesEngine*) { Grouped(); };
    SetGroupEngine(GroupImagesEngine.get());
}

TImageViewEx::~TImageViewEx()
{
    // The order matters: the source is stopped and the orientation thread joined while the members
    // they use still exist. Then the base grid lets go of the engine, which as a member of this
    // class is destroyed before the base part is.
    StopScan(true);
    StopOrientationScan();
    ClearSelection();
    SetGroupEngine(nullptr);
    GroupImagesEngine->OnGrouped = nullptr;
}

bool TImageViewEx::IsCellBusy(const TImageInfo* cell) const
{
    // The adapter exists only once RotationGridView was called; until then no cell is busy. The
    // cheap question whether any picture is busy comes before the search for the cell's index.
    return GridAdapter && GridAdapter->HasBusyImages() && GridAdapter->IsImageBusy(IndexOfCell(cell));
}

IImageGridView* TImageViewEx::RotationGridView()
{
    if (!GridAdapter)
        GridAdapter = std::make_unique<TImageGridAdapter>(*this);
    return GridAdapter.get();
}

void TImageViewEx::SetFormatSet(const QString& formatSet)
{
    // The raw text is compared, so the same extensions in another order count as a change and
    // reload the folder. With no folder set, ReloadFolder returns at once and the new set waits
    // for the next one.
    if (formatSet == FormatSetValue)
        return;
    FormatSetValue = formatSet;
    Extensions = FormatSetExtensions(formatSet);
    ReloadFolder(false);
}

void TImageViewEx::SetKeywordsNeeded(bool needed)
{
    if (needed == KeywordsNeededValue)
        return;
    KeywordsNeededValue = needed;
    ReloadFolder(false);
}

void TImageViewEx::SetIncludeSubfolders(bool include)
{
    if (include == IncludeSubfoldersValue)
        return;
    IncludeSubfoldersValue = include;
    TImageView::SetIncludeSubfolders(include);
    ReloadFolder(false);
}

void TImageViewEx::SetDragBehaviour(uint8_t behaviour)
{
    DragBehaviourValue = behaviour;
    setAcceptDrops((behaviour & (dbAcceptIDataObject | dbAcceptPhotoFileDragObject)) != 0);
    // Without a start flag DragMode is left as the owner set it.
    if ((behaviour & (dbStartIDataObject | dbStartPhotoFileDragObject)) != 0)
        DragMode = dmAutomatic;
}

// ---------------------------------------------------------------------------------------------
// Folder

void TImageViewEx::SetFolder(const QString& path)
{
    // The same path is skipped only while pictures are shown; on an empty view, choosing the
    // folder again loads it again.
    if (GetImageCount() > 0 && path == FolderValue)
        return;
    if (OnBeforeDirChange)
        OnBeforeDirChange(this);
    if (GroupImagesEngine->IsGrouping())
        GroupImagesEngine->Groups.clear();
    FolderValue = path;
    ReloadFolder(false);
    // The grid reports a move to the top whatever the offset was.
    ScrollTo(HorzOffset(), 1);
    ScrollTo(HorzOffset(), 0);
}

// The quiet counterpart of SetFolder: it neither calls OnBeforeDirChange nor scrolls to the top,
// and an unchanged path does nothing even when the view is empty.
void TImageViewEx::ChangeFolderPath(const QString& path)
{
    if (path == FolderValue)
        return;
    FolderValue = path;
    ReloadFolder(false);
}

void TImageViewEx::ReloadFolder(bool forceRescan)
{
    if (FolderValue.isEmpty())
        return;
    // Everything EndOfScan reads or resets must be in place before StartFolderScan is called,
    // because a source that has already scanned ends the scan inside that call. The engine is
    // suspended for the time of the scan, and the criteria saved here are put back at its end.
    ScanRunningValue = true;
    GroupImagesEngine->Suspended = 1;
    SavedGroupCriterion = static_cast<uint8_t>(GroupImagesEngine->GroupCriterion());
    SavedSortCriterion = static_cast<uint8_t>(GroupImagesEngine->SortCriterion());
    SavedGroupOrder = static_cast<uint8_t>(GroupImagesEngine->GroupOrder());
    SavedSortOrder = static_cast<uint8_t>(GroupImagesEngine->SortOrder());
    StartFolderScan(forceRescan);
}

void TImageViewEx::LoadIfEmpty()
{
    if (!FolderValue.isEmpty() && GetImageCount() == 0)
        StartFolderScan(true);
}

void TImageViewEx::StartFolderScan(bool forceRescan)
{
    // Makes hand-overs still waiting in the event queue stale. The source pointer alone would not
    // tell them apart if the server answered with the same source again.
    ++ScanGeneration;
    ScanFinishedValue = false;
    TScanSettings settings;
    // Cleaning makes different spellings of a folder ask for the same scan: "C:/Photos/" and
    // "C:/Photos" both become "C:/Photos".
    settings.Folder = QDir::cleanPath(FolderValue);
    settings.Recursive = IncludeSubfoldersValue;
    settings.KeywordsNeeded = KeywordsNeededValue;
    settings.FormatSet = FormatSetValue;
    settings.PreloadSize = UniformPreloadSize();
    const QPointer<TImageViewEx> self(this);
    const uint32_t generation = ScanGeneration;
    // The source calls this on the main thread; the hand-over is posted so that it runs outside
    // the source's own call.
    settings.OnScanDone = [self, generation](TImageSource* source) {
        // The source may finish after the view is gone, hence the guarded pointer. The event queue
        // takes ownership of the posted event.
        if (!self.isNull())
            QCoreApplication::postEvent(self.data(), new TScanHandOver(source, generation));
    };

    // The cells go before the source does: they were set without ownership of the pictures, so
    // they must not outlast the object that holds them.
    ClearImages();
    if (Source != nullptr && GetSourceListener())
        Source->RemoveListener(GetSourceListener().get());
    Source = nullptr;
    if (forceRescan)
        ClearSelection();

    Source = GetDirectoryServer()->GetImageSource(settings, forceRescan);
    if (Source == nullptr)
        return;
    // Shows at once what the source already holds. When the scan ends, event() takes the whole
    // list again, so this first take may be incomplete.
    TakeSourceImages();
    Source->AddListener(GetSourceListener());
    // A source that scanned before hands its result over at once.
    if (!Source->IsScanning())
        EndOfScan();
    StartOrientationScan();
}

void TImageViewEx::TakeSourceImages()
{
    // The list stays locked while the cells are made from it, and both ways out unlock it; an
    // exception that skipped the unlock would leave the source's list locked. The pictures stay
    // the source's property.
    TISImageList& images = Source->LockImages();
    try {
        SetImages(images, false);
    } catch (...) {
        Source->UnlockImages();
        throw;
    }
    Source->UnlockImages();
}

void TImageViewEx::EndOfScan()
{
    // KeepCriteria lets criteria set during the scan survive its end. It counts for one scan only
    // and is taken back below.
    if (!GroupImagesEngine->KeepCriteria) {
        GroupImagesEngine->SetGroupCriterion(SavedGroupCriterion);
        GroupImagesEngine->SetSortCriterion(SavedSortCriterion);
        GroupImagesEngine->SetGroupOrder(SavedGroupOrder);
        GroupImagesEngine->SetSortOrder(SavedSortOrder);
    }
    ScanRunningValue = false;
    // The suspension is lifted before Regroup, so that the complete list is grouped with the
    // restored criteria.
    GroupImagesEngine->Suspended = 0;
    GroupImagesEngine->Regroup();
    GroupImagesEngine->KeepCriteria = false;
    // Set before OnScanFinished runs, so the handler already sees a finished scan. From here on
    // event() ignores another hand-over, and AddImages only regroups instead of ending the scan
    // again.
    ScanFinishedValue = true;
    if (OnScanFinished)
        OnScanFinished(this);
    ForgetMouseDownNames(false);
    EnsureSelection();
    StartOrientationScan();
}

// Waits for the scanning work only when asked to and only while a scan runs. A hand-over already
// in the queue then finds Source null in event() and is dropped, so the pictures shown stay as
// they are.
void TImageViewEx::StopScan(bool wait)
{
    StopOrientationScan();
    if (Source == nullptr)
        return;
    if (ScanRunningValue) {
        if (wait)
            Source->StopAndWait();
        ScanRunningValue = false;
        GroupImagesEngine->Suspended = 0;
    }
    Source->RemoveListener(GetSourceListener().get());
    Source = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Content

void TImageViewEx::ClearImages()
{
    // Goes straight to the base class, past this class's SetImages, so emptying the view neither
    // calls OnRefresh nor picks a selection.
    TAbstractImageList none;
    TImageView::SetImages(none, false);
    ForgetMouseDownNames(true);
}

void TImageViewEx::SetImages(TAbstractImageList& images, bool ownsImages)
{
    // Preloading rests while the cells are exchanged and is resumed on the failing path too;
    // otherwise one exception would leave it paused. A view without a source leaves the server
    // alone.
    TImageServer* server = Source != nullptr ? GetImageServer() : nullptr;
    if (server != nullptr)
        server->PausePreload();
    try {
        TImageView::SetImages(images, ownsImages);
    } catch (...) {
        if (server != nullptr)
            server->ResumePreload();
        throw;
    }
    if (server != nullptr)
        server->ResumePreload();
    if (OnRefresh)
        OnRefresh(this);
    ForgetMouseDownNames(false);
    EnsureSelection();
}

void TImageViewEx::AddImages(const TAbstractImageList& images)
{
    TImageView::AddImages(images);
    // Three cases meet here. After the scan, or while the source still scans, the arrivals are
    // just regrouped. If the source has stopped but the end was not yet handled, this is the batch
    // the end was waiting for, and EndOfScan runs now.
    if (ScanFinishedValue || (Source != nullptr && Source->IsScanning())) {
        GroupImagesEngine->Regroup();
    } else {
        EndOfScan();
        // EndOfScan has already regrouped, told the owner and started the orientation scan.
        return;
    }
    if (ScanFinishedValue) {
        StartOrientationScan();
        // Pictures that arrive after the scan (pasted, copied in from outside): the owner's
        // counts and actions follow.
        if (OnRefresh)
            OnRefresh(this);
    }
}

void TImageViewEx::RemoveImages(const TAbstractImageList& images)
{
    TImageView::RemoveImages(images);
    GroupImagesEngine->Regroup();
    // The list of orientations may still name the removed files, so it is read anew for the
    // pictures left.
    StartOrientationScan();
    if (OnRefresh)
        OnRefresh(this);
}

void TImageViewEx::ImagesChanged(const TAbstractImageList& images)
{
    TImageView::ImagesChanged(images);
    GroupImagesEngine->Regroup();
    StartOrientationScan();
}

void TImageViewEx::SourceCleared(TImageSource* source)
{
    // A late notice from a source the view has already left must not empty the pictures of the
    // current one.
    if (source != nullptr && source == Source)
        TImageView::SourceCleared(source);
}

void TImageViewEx::Grouped()
{
    // The offsets are read first and put back last, after the zoom and group steps, so a
    // regrouping does not lose the user's place.
    const int horz = HorzOffset();
    const int vert = VertOffset();
    if (GroupImagesEngine->GroupCriterion() != 0) {
        // Free placing is off while pictures are grouped, and the wish for it is kept aside. With
        // free placing on, the first grouping stores true and switches it off; the next one finds
        // true stored and does not overwrite it with the current false; ungrouping brings it back.
        if (!GroupImagesEngine->Groups.empty() && !FreePlacingWanted)
            FreePlacingWanted = FreePlacing;
        FreePlacing = false;
    } else {
        FreePlacing = FreePlacingWanted;
    }
    SetZoom(Zoom());
    GroupsChanged();
    ScrollTo(horz, vert);
    update();
}

void TImageViewEx::AddImageFiles(const QStringList& fileNames, bool append, bool skipPresent)
{
    TISImageList collected;
    for (const QString& name : fileNames) {
        if (!QFileInfo(name).isFile())
            continue;
        try {
            auto image = std::make_unique<TISImage>(GetImageServer());
            int width = 0;
            int height = 0;
            int depth = 0;
            // A file whose dimensions cannot be read is left out, and the unfinished picture is
            // freed with its pointer.
            if (!GetImageUtils().GetImageFileSize(name, width, height, depth))
                continue;
            image->Width = width;
            image->Height = height;
            image->BitsPerPixel = depth;
            image->SetFileName(name);
            image->SetFileDate(DateTimeToDays(QFileInfo(name).lastModified()));
            collected.Add(std::move(image));
        } catch (const std::exception&) {
            // An unreadable file is left out.
        }
    }
    // Appending adds to what is shown; otherwise the collected pictures replace everything, so a
    // list without a readable picture empties the view. The view owns the pictures in either case.
    if (append)
        AddImageObjects(collected, skipPresent);
    else
        SetImages(collected, true);
}

void TImageViewEx::AddImageObjects(TAbstractImageList& images, bool skipPresent)
{
    if (!skipPresent) {
        AddImageList(images, true);
        return;
    }
    // With "A/x.jpg" shown and "a/X.JPG", "A/y.jpg" and "A/Y.jpg" offered, the first pass drops
    // the first as present, the second drops the last as a twin, and "A/y.jpg" alone is added.
    QSet<QString> present;
    for (int i = 0; i < GetImageCount(); ++i)
        if (const TAbstractImage* image = GetImage(i))
            present.insert(Folded(image->GetName()));
    // Runs from the end so that a deletion does not shift entries still to be looked at. Null
    // entries go here as well, which lets the next pass use each item without a check.
    for (int i = images.Count() - 1; i >= 0; --i) {
        const TAbstractImage* image = images.GetItem(i);
        if (image == nullptr || present.contains(Folded(image->GetName())))
            images.Delete(i);
    }
    // Two names of the list that differ only in case are one picture, too.
    QSet<QString> seen;
    // Runs forward so that the first of several twins stays. The index moves on only when nothing
    // was deleted, since a deletion brings the next item to the same place.
    for (int i = 0; i < images.Count();) {
        const QString key = Folded(images.GetItem(i)->GetName());
        if (seen.contains(key)) {
            images.Delete(i);
        } else {
            seen.insert(key);
            ++i;
        }
    }
    AddImageList(images, true);
}

bool TImageViewEx::IsImageSelected(int index) const
{
    // The cast is needed only to reach the cell list from a const method; nothing is changed
    // through it.
    const TImageInfo* cell = const_cast<TImageViewEx*>(this)->CellList().Get(index);
    return cell != nullptr && cell->Selected;
}

void TImageViewEx::BuildImageHint(TImageInfo* cell)
{
    const TAbstractFileImage* file = FileOf(cell);
    if (file != nullptr && !file->GetFileName().isEmpty()) {
        const QString name = file->GetFileName();
        int width = 0;
        int height = 0;
        if (TMetaDataSource* meta = GetMetaDataSource()) {
            // The picture's file date goes along, so the entry is checked against this state of
            // the file. Without a valid entry the dimensions stay 0 x 0.
            if (TMetaDataRef entry = meta->GetValidMetaData(name, false, file->GetFileDate())) {
                width = entry->Width;
                height = entry->Height;
            }
        }
        int64_t size = -1;
        QStringList keywords;
        // Size and keywords are read from the file itself at the moment of the hint, so this cost
        // falls on the extended hint alone. A size left at -1 drops its line.
        if (ShowExtendedHint) {
            const QFileInfo info(name);
            if (info.isFile())
                size = info.size();
            try {
                if (auto read = TImageUtils::GetIPTCKeywords(name))
                    keywords = *read;
            } catch (...) {
                // Keywords are a courtesy of the hint.
            }
        }
        cell->SetHint(BuildFileHintText(name, width, height, ShowExtendedHint, size, keywords));
    }
    TImageView::BuildImageHint(cell);
}

void TImageViewEx::InvalidateCell(TImageInfo* cell)
{
    // With cells of varying size the layout depends on the picture's dimensions, so they are
    // copied from the image object before the base class works with the cell.
    if (Source != nullptr && !UseFixedCellSize() && cell != nullptr && cell->GetImageObject() != nullptr) {
        cell->PictureWidth = cell->GetImageObject()->Width;
        cell->PictureHeight = cell->GetImageObject()->Height;
    }
    TImageView::InvalidateCell(cell);
}

// ---------------------------------------------------------------------------------------------
// File operations

bool TImageViewEx::OperationFiles(const QStringList* files, QString& baseFolder, QStringList& relative)
{
    // Splits the work into a base folder and names relative to it: in "C:/Photos", the file
    // "C:/Photos/Trip/a.jpg" becomes "Trip/a.jpg". A null list stands for the view's own folder
    // and selection. A given list takes its base from the first file, so a file from a
    // neighbouring folder gets a name starting with "../". False means there is nothing to do.
    QStringList paths;
    if (files == nullptr) {
        baseFolder = FolderValue;
        paths = GetFileNames(false);
    } else {
        if (files->isEmpty())
            return false;
        baseFolder = ParentFolder(files->first());
        paths = *files;
    }
    if (baseFolder.isEmpty() || paths.isEmpty())
        return false;
    const QDir base(baseFolder);
    for (const QString& path : paths)
        relative << base.relativeFilePath(path);
    return true;
}

void TImageViewEx::DoFileOperation(int operation, const QStringList* files)
{
    // Paste and select-all ignore the file list. Copy, cut and delete go to the shell as verbs on
    // the base folder's files, and an empty selection ends quietly.
    switch (operation) {
    case kImageViewPaste:
        if (!FolderValue.isEmpty())
            PasteIntoFolder(FolderValue);
        return;
    case kImageViewSelectAll:
        SelectAll();
        return;
    case kImageViewCopy:
    case kImageViewCut:
    case kImageViewDelete: {
        QString base;
        QStringList relative;
        if (!OperationFiles(files, base, relative))
            return;
        const QByteArray verb = operation == kImageViewCopy ? QByteArray("copy")
                                : operation == kImageViewCut ? QByteArray("cut")
                                                             : QByteArray("delete");
        InvokeVerbOnFolderFiles(base, relative, verb);
        return;
    }
    default:
        return;
    }
}

bool TImageViewEx::CanDoFileOperation(int operation) const
{
    // Judges by the selection, so the answer fits calls of DoFileOperation without a file list.
    // Paste asks the clipboard for file URLs or the program's own drag object, whichever program
    // put them there.
    switch (operation) {
    case kImageViewCopy:
    case kImageViewCut:
    case kImageViewDelete:
        return GetSelectedCount() > 0;
    case kImageViewPaste: {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data != nullptr && (data->hasUrls() || GetDroppedObject(data) != nullptr);
    }
    case kImageViewSelectAll:
        return GetImageCount() > 0;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

void TImageViewEx::StartImageDrag()
{
    if ((DragBehaviourValue & dbStartIDataObject) == 0) {
        TImageView::StartImageDrag();
        return;
    }
    // The files travel either in the order GetFileNames gives or in the order of the selection;
    // the second way passes over pictures that have no file.
    const QStringList names = SortedDragDropObjects ? GetFileNames(false) : [this] {
        QStringList list;
        for (const TImageInfo* cell : GetSelection().ItemsInOrder())
            if (const TAbstractFileImage* file = FileOf(cell))
                list << file->GetFileName();
        return list;
    }();
    if (names.isEmpty())
        return;
    auto data = TPhotoFileDataObject::CreateForView(this);
    for (const QString& name : names)
        data->AddFile(name, name, QString(), 0, 0);
    TPhotoFileDragObject drag(this);
    drag.Data = data;
    drag.Execute(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

Qt::DropAction TImageViewEx::DropEffect(const QMimeData* data, Qt::KeyboardModifiers keys) const
{
    // The one place that decides on a drop: entering, moving and dropping all ask here, so the
    // cursor shown and the action taken follow the same rules.
    if ((DragBehaviourValue & dbAcceptIDataObject) == 0 || data == nullptr)
        return Qt::IgnoreAction;
    const auto effectFor = [&](const QString& file) {
        return GetDropFileOperation(file, FolderValue, keys) == kFO_COPY ? Qt::CopyAction : Qt::MoveAction;
    };
    if (const auto own = GetDroppedObject(data)) {
        // Pictures dragged within their own view can only be placed anew, which needs free
        // placing; no file is touched.
        if (own->SourceView == this)
            return FreePlacing ? Qt::MoveAction : Qt::IgnoreAction;
        if (own->IsFolder || own->FileNames.isEmpty())
            return Qt::IgnoreAction;
        return effectFor(own->FileNames.first());
    }
    // The first existing file of a shown format decides for the whole drop. With ".jpg" as the
    // only extension, "note.txt" is passed over and "b.JPG" matches after folding; a drop without
    // any match is refused.
    for (const QString& file : GetDroppedFileNames(data)) {
        const QFileInfo info(file);
        if (info.isFile() && Extensions.contains(Folded(QLatin1Char('.') + info.suffix())))
            return effectFor(file);
    }
    return Qt::IgnoreAction;
}

bool TImageViewEx::DropData(const QMimeData* data, Qt::KeyboardModifiers keys, const QPoint& pos)
{
    const Qt::DropAction effect = DropEffect(data, keys);
    if (effect == Qt::IgnoreAction)
        return false;
    const auto own = GetDroppedObject(data);
    if (own && own->SourceView == this) {
        MoveSelectedToPoint(pos.x(), pos.y());
        return true;
    }
    const QStringList files = own ? own->FileNames : GetDroppedFileNames(data);
    if (ContentMode == cmDirectory) {
        LogMessage("File System Drag detected");
        if (FolderValue.isEmpty())
            return false;
        // Straight into the folder: the user's clipboard is no go-between. Files already here
        // stay where they are.
        const QString target = QDir::cleanPath(FolderValue);
        QStringList from;
        for (const QString& file : files)
            if (QDir::cleanPath(ParentFolder(file)) != target)
                from << file;
        // Everything dropped is already in this folder: the drop counts as handled although no
        // file operation runs.
        if (from.isEmpty())
            return true;
        return RunShellFileOperation(this, from, target, effect == Qt::CopyAction ? kFO_COPY : kFO_MOVE,
                                     kFOF_ALLOWUNDO);
    }
    // Outside directory mode the view is a mere collection: the files stay where they are and are
    // only added to the display, those already shown left out.
    LogMessage("ContentMode clipboard Drag detected");
    AddImageFiles(files, true, true);
    return true;
}

void TImageViewEx::dragEnterEvent(QDragEnterEvent* e)
{
    try {
        const Qt::DropAction effect = DropEffect(e->mimeData(), e->modifiers());
        if (effect == Qt::IgnoreAction) {
            e->ignore();
            return;
        }
        e->setDropAction(effect);
        e->accept();
    } catch (...) {
        ReportHandlerException("TImageViewEx");
    }
}

void TImageViewEx::dragMoveEvent(QDragMoveEvent* e)
{
    try {
        const QPoint pos = e->position().toPoint();
        // Near the upper or lower edge the grid scrolls, so a drop can reach pictures out of sight.
        if ((DragBehaviourValue & dbAcceptIDataObject) != 0)
            AutoScrollForDrag(pos.x(), pos.y());
        const Qt::DropAction effect = DropEffect(e->mimeData(), e->modifiers());
        // Pictures moved inside the view: the marker shows where they will land.
        const auto own = GetDroppedObject(e->mimeData());
        if (own && own->SourceView == this && (FreePlacing || DragReorder))
            SetDropTargetAt(pos.x(), pos.y());
        else
            ClearDropMarker();
        // Scrolling and the marker come before this test, so the grid also scrolls while the
        // pointer is at a place that takes no drop.
        if (effect == Qt::IgnoreAction) {
            e->ignore();
            return;
        }
        e->setDropAction(effect);
        e->accept();
    } catch (...) {
        ReportHandlerException("TImageViewEx");
    }
}

void TImageViewEx::dragLeaveEvent(QDragLeaveEvent* e)
{
    ClearDropMarker();
    TImageView::dragLeaveEvent(e);
}

void TImageViewEx::ClearDropMarker()
{
    // Off every cell: a point outside the grid would be taken as its nearest cell.
    if (DropMarkerCell == nullptr)
        return;
    DropMarkerCell = nullptr;
    update();
}

void TImageViewEx::dropEvent(QDropEvent* e)
{
    try {
        ClearDropMarker();
        // Worked out before DropData runs: a move takes the files away from their old place, and
        // asking afterwards could find none of them and answer with no action.
        const Qt::DropAction effect = DropEffect(e->mimeData(), e->modifiers());
        if (DropData(e->mimeData(), e->modifiers(), e->position().toPoint())) {
            e->setDropAction(effect);
            e->accept();
        } else {
            e->ignore();
        }
    } catch (...) {
        ReportHandlerException("TImageViewEx");
    }
}

// ---------------------------------------------------------------------------------------------
// Orientation scan

void TImageViewEx::StopOrientationScan()
{
    // The thread looks at the flag between files, so the join waits at most for the file being
    // read. Calling this without a running scan does nothing.
    if (OrientationStop)
        OrientationStop->store(true);
    if (OrientationThread.joinable())
        OrientationThread.join();
    OrientationStop.reset();
}

void TImageViewEx::StartOrientationScan()
{
    // A scan of the earlier content would describe the wrong pictures: stop it, drop its result.
    StopOrientationScan();
    // A thread that passed its last look at the stop flag may already have queued its list. The
    // raised number lets OrientationScanDone recognise that list as stale.
    ++OrientationGeneration;
    if (FolderValue.isEmpty()) {
        Orientations.Clear();
        return;
    }
    // The names are copied here, before the thread starts, so the thread works on its own list and
    // never reads the view's cells.
    const QStringList names = GetFileNames(true);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    OrientationStop = stop;
    const uint32_t generation = OrientationGeneration;
    // The view joins the thread before it goes, so posting to it stays safe.
    TImageViewEx* view = this;
    OrientationThread = std::thread([names, stop, generation, view] {
        auto list = std::make_shared<TOrientationFileList>();
        for (const QString& name : names) {
            if (stop->load())
                return;
            try {
                if (KnownUpright(name))
                    continue;
                if (auto entry = GetOrientationInfo(name))
                    list->Add(std::move(entry));
            } catch (...) {
                // A file that cannot be read carries no orientation.
            }
        }
        if (stop->load())
            return;
        // A queued call rather than an event of our own: every event filter of the program reads
        // an event before the view could take the list over.
        HandOver(list.get());
        PostCall(view, [view, list, generation] { view->OrientationScanDone(list, generation); });
    });
}

void TImageViewEx::OrientationScanDone(const std::shared_ptr<TOrientationFileList>& list, uint32_t generation)
{
    // Comes before the generation test, because a stale list was handed over as well and needs its
    // counterpart.
    TakeOver(list.get());
    if (generation != OrientationGeneration)
        return;
    try {
        // The thread has nothing left to do after queuing this call, so the join is short; it
        // leaves the thread object ready for the next scan.
        if (OrientationThread.joinable())
            OrientationThread.join();
        OrientationStop.reset();
        Orientations.Clear();
        Orientations.AppendCopies(*list);
        // The owner and the rotation bar are told only after the new orientations are in place, as
        // both may read them.
        if (OnOrientationScanFinished)
            OnOrientationScanFinished(this);
        if (RotationControl != nullptr)
            RotationControl->RefreshState();
    } catch (...) {
        ReportHandlerException("TImageViewEx");
    }
}

void TImageViewEx::SetRotationControl(IImageRotationBar* bar)
{
    // The first bar bound keeps its place; a later one is ignored.
    if (RotationControl == nullptr && bar != nullptr)
        RotationControl = bar;
}

bool TImageViewEx::event(QEvent* e)
{
    if (e->type() == kScanHandOverEvent) {
        try {
            auto* handOver = static_cast<TScanHandOver*>(e);
            // The hand-over counts only if it belongs to the latest scan, its source is still the
            // view's, and the end was not handled yet. A stale one is swallowed all the same,
            // since the event means nothing to the base class.
            if (handOver->Generation == ScanGeneration && handOver->Source == Source && Source != nullptr
                && !ScanFinishedValue) {
                TakeSourceImages();
                // Pictures found last may still wait for the source's next hand-out: their
                // arrival ends the scan (AddImages), so that the scan's end sees every picture.
                if (!Source->IsScanning())
                    EndOfScan();
            }
        } catch (...) {
            ReportHandlerException("TImageViewEx");
        }
        return true;
    }
    return TImageView::event(e);
}

// ---------------------------------------------------------------------------------------------
// Actions

TImageViewAction::TImageViewAction(const QString& caption, const QKeySequence& shortcut, QObject* parent)
    : QAction(caption, parent)
{
    setShortcut(shortcut);
    connect(this, &QAction::triggered, this, [this] {
        // Exceptions are caught here because Qt does not support them passing through a signal's
        // delivery.
        try {
            ExecuteTarget();
        } catch (...) {
            ReportHandlerException("TImageViewAction");
        }
    });
}

void TImageViewAction::UpdateTarget()
{
    // The guarded pointer turns null when the view is destroyed, so the action then greys out, and
    // ExecuteTarget does nothing.
    setEnabled(!ImageView.isNull() && Enabled(*ImageView));
}

void TImageViewAction::ExecuteTarget()
{
    if (!ImageView.isNull())
        Run(*ImageView);
}

// The German caption is the key into the language texts and appears itself when they hold no
// translation; the other actions here do the same.
TImageViewCopy::TImageViewCopy(QObject* parent)
    : TImageViewAction(LanguageText(QStringLiteral("Kopieren")), QKeySequence(Qt::CTRL | Qt::Key_C), parent)
{
}

TImageViewCut::TImageViewCut(QObject* parent)
    : TImageViewAction(LanguageText(QStringLiteral("Ausschneiden")), QKeySequence(Qt::CTRL | Qt::Key_X), parent)
{
}

TImageViewPaste::TImageViewPaste(QObject* parent)
    : TImageViewAction(LanguageText(QStringLiteral("Einfügen")), QKeySequence(Qt::CTRL | Qt::Key_V), parent)
{
}

TImageViewDelete::TImageViewDelete(QObject* parent)
    : TImageViewAction(LanguageText(QStringLiteral("Entfernen")), QKeySequence(Qt::Key_Delete), parent)
{
}

void TImageViewDelete::Run(TImageViewEx& view)
{
    // The deletion reads the selection, so it must run before the selection is cleared. The owner
    // is then told explicitly, which brings its counts and actions up to date.
    view.DoFileOperation(kImageViewDelete);
    view.ClearSelection();
    if (view.OnSelectionChanged)
        view.OnSelectionChanged(&view);
}

TImageViewSelectAll::TImageViewSelectAll(QObject* parent)
    : TImageViewAction(LanguageText(QStringLiteral("Alle auswählen")), QKeySequence(Qt::CTRL | Qt::Key_A), parent)
{
}

TImageViewRefresh::TImageViewRefresh(QObject* parent)
    : TImageViewAction(LanguageText(QStringLiteral("Aktualisieren")), QKeySequence(Qt::Key_F5), parent)
{
}

} // namespace woc
