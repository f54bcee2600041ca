/*
 * Turns and mirrors photos for the main view and for a rotation dialog. Outside the dialog a
 * change goes into Pending and a batch starts at once; in the dialog it is first made on a small
 * preview file and waits in Pending until the execute action runs. The batch thread works on its
 * own copy of Pending, writes each result to a working copy in a temporary folder, and replaces
 * the photos only after that stage ended without an exception. ResultFiles, ResultPaths and
 * ChangedFiles are shared between the two threads under ResultLock. Preloading by the image server
 * is paused when a batch starts and resumed when it ends.
 */
#include "imaging/rotation/base_image_transformations.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/program_folders.h"
#include "foundation/log/log.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/messages/progress.h"
#include "imaging/rotation/image_transformations.h"
#include "imaging/files/image_utils.h"
#include "imaging/server/directory_server.h"
#include "imaging/server/image_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

namespace woc {

namespace {

const QByteArray kModuleTag = "TBaseImageTransformations";
const QString kAutoRotateMarkResource = QStringLiteral("Images/auto_rotatable.png");
const QByteArray kAllowRotationSetting = "allow_image_rotation";
constexpr int kHelpAction = 9;
const QString kHelpTopic = QStringLiteral("52");
// The size asked of GetBitmap for a preview. Previews are made from that bitmap, whereas the batch
// loads the photo file itself, so preview quality has no effect on the result.
constexpr int kPreviewBitmapSize = 100;

QString BareName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The file name of a view's cell, empty for a cell without a file picture.
QString FileNameOfCell(const IImageGridView& view, int index)
{
    // A dynamic_cast of a null pointer gives null, so a missing image and an image of another type
    // both end as an empty name, which callers skip.
    const auto* image = dynamic_cast<const TAbstractFileImage*>(view.GetImage(index));
    return image ? image->GetFileName() : QString();
}

// Takes a snapshot of the selection, so that callers can loop over it while their work changes the
// view.
std::vector<int> SelectedIndexes(const IImageGridView& view)
{
    std::vector<int> indexes;
    const int count = view.GetSelectedCount();
    for (int i = 0; i < count; ++i)
        indexes.push_back(view.GetSelectedIndex(i));
    return indexes;
}

// Runs `done` when the scope ends, also when it ends by an exception.
template <class F>
class TScopeExit {
public:
    explicit TScopeExit(F f) : m_f(std::move(f)) {}
    // Destructors are noexcept by default: an exception leaving the callable here would end the
    // program, so pass one that does not throw.
    ~TScopeExit() { m_f(); }
    // A copy would run the callable a second time.
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

private:
    F m_f;
};

// Holds the one instance behind the three free functions at the end of the namespace's module
// part: Get creates it on demand, Find may answer null, Free destroys it.
std::unique_ptr<TBaseImageTransformations>& ProcessModule()
{
    static std::unique_ptr<TBaseImageTransformations> module;
    return module;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Messages

TPhotoFileChangedMessage::TPhotoFileChangedMessage(const QString& fileName)
    : TWOCMessage(kPhotoFileChangedMessage, 0, 0), FileName(fileName)
{
}

TPhotoFileChangedMessage* AsPhotoFileChangedMessage(QEvent* e)
{
    // The number is compared before the cast, and the cast still guards against another message
    // class that uses the same number.
    if (!e || e->type() != static_cast<QEvent::Type>(kPhotoFileChangedMessage))
        return nullptr;
    return dynamic_cast<TPhotoFileChangedMessage*>(e);
}

intptr_t SendPhotoFileChanged(QObject* receiver, const QString& fileName)
{
    // The message lives on this stack frame, so a receiver must not keep a pointer to it after
    // handling it.
    TPhotoFileChangedMessage message(fileName);
    return SendWOCMessage(receiver, message);
}

// ---------------------------------------------------------------------------------------------
// Pending changes

int TFileTransformationList::IndexOfFile(const QString& fileName) const
{
    // Paths are compared as exact, case-sensitive strings, so one photo must be given with the
    // same spelling each time to be found again.
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i]->FileName == fileName)
            return static_cast<int>(i);
    return -1;
}

// The list keeps ownership of the result. The pointer survives additions, because each entry is a
// heap object of its own, but not the deletion of its entry.
TFileTransformationInfo* TFileTransformationList::FindFile(const QString& fileName) const
{
    const int index = IndexOfFile(fileName);
    return index < 0 ? nullptr : GetItem(index);
}

// Groups changes by photo and keeps their order: a left turn and then a mirror of one photo give
// one entry with two changes, which the batch applies one after the other.
void TFileTransformationList::AddTransformation(const QString& fileName, uint8_t kind, int32_t value)
{
    TFileTransformationInfo* info = FindFile(fileName);
    if (!info) {
        auto entry = std::make_unique<TFileTransformationInfo>();
        entry->FileName = fileName;
        // Taken before the move; moving the unique_ptr into the list leaves the object where it
        // is, so the pointer stays valid.
        info = entry.get();
        Items.push_back(std::move(entry));
    }
    auto change = std::make_unique<TTransformation>();
    change->Kind = kind;
    change->Value = value;
    info->Transformations.push_back(std::move(change));
}

void TFileTransformationList::Delete(int index)
{
    // An index of -1 is accepted and does nothing, so the result of IndexOfFile can be passed
    // straight in.
    if (index >= 0 && index < Count())
        Items.erase(Items.begin() + index);
}

void TFileTransformationList::RemoveFile(const QString& fileName)
{
    // The index is looked up anew after each deletion, since the entries behind the deleted one
    // have moved down.
    for (int index = IndexOfFile(fileName); index >= 0; index = IndexOfFile(fileName))
        Delete(index);
}

std::unique_ptr<TFileTransformationList> TFileTransformationList::Copy() const
{
    // Rebuilds every change as a new object, so the batch thread shares nothing with the list it
    // was copied from. An entry without changes is not carried over.
    auto copy = std::make_unique<TFileTransformationList>();
    for (const auto& info : Items)
        for (const auto& change : info->Transformations)
            copy->AddTransformation(info->FileName, change->Kind, change->Value);
    return copy;
}

// ---------------------------------------------------------------------------------------------
// Orientation lists

void TFileOrientationList::Delete(int index)
{
    // Ignores -1, which lets callers delete the result of IndexOfFile without checking that the
    // photo was listed.
    if (index >= 0 && index < Count())
        Items.erase(Items.begin() + index);
}

int TFileOrientationList::IndexOfFile(const QString& fileName) const
{
    const QString bare = BareName(fileName);
    for (int i = 0; i < Count(); ++i) {
        const TFileOrientation& item = Items[static_cast<size_t>(i)];
        // An item with a path must match the full path; one without is matched by bare name. So an
        // item for D:/a/x.jpg does not match D:/b/x.jpg, while an item that has just the name
        // x.jpg matches both.
        if (!item.FilePath.isEmpty() ? item.FilePath == fileName : item.FileName == bare)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// The data module

TBaseImageTransformations::TBaseImageTransformations(QObject* parent)
    : QObject(parent), Pending(std::make_unique<TFileTransformationList>())
{
    setObjectName(QStringLiteral("BaseImageTransformations"));
    const auto makeAction = [this](const char* name, const char* caption, QKeySequence shortcut, const char* hint,
                                   void (TBaseImageTransformations::*handler)()) {
        // The module is the parent and so deletes the action with itself.
        auto* action = new QAction(QString::fromLatin1(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        if (!shortcut.isEmpty())
            action->setShortcut(shortcut);
        if (hint) {
            action->setToolTip(QString::fromLatin1(hint));
            action->setStatusTip(QString::fromLatin1(hint));
        }
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    ActionAutoRotate = makeAction("ActionAutoRotate", "Auto-rotate", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A),
                                  nullptr, &TBaseImageTransformations::ActionAutoRotateExecute);
    ActionRotateLeft = makeAction("ActionRotateLeft", "Rotate left", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L),
                                  "Rotate photo counter-clockwise", &TBaseImageTransformations::ActionRotateLeftExecute);
    ActionRotateRight = makeAction("ActionRotateRight", "Rotate right", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R),
                                   "Rotate photo clockwise", &TBaseImageTransformations::ActionRotateRightExecute);
    ActionRotate180 = makeAction("ActionRotate180", "Rotate 180", QKeySequence(), nullptr,
                                 &TBaseImageTransformations::ActionRotate180Execute);
    ActionAutoRotateAll = makeAction("ActionAutoRotateAll", "Auto-rotate all photos", QKeySequence(), nullptr,
                                     &TBaseImageTransformations::ActionAutoRotateAllExecute);
    ActionExecuteTransformation = makeAction("ActionExecuteTransformation", "OK", QKeySequence(), nullptr,
                                             &TBaseImageTransformations::ActionExecuteTransformationExecute);
    ActionMirrorHorizontally = makeAction("ActionMirrorHorizontally", "Mirror horizontally", QKeySequence(), nullptr,
                                          &TBaseImageTransformations::ActionMirrorHorizontallyExecute);
    ActionMirrorVertically = makeAction("ActionMirrorVertically", "Mirror vertically", QKeySequence(), nullptr,
                                        &TBaseImageTransformations::ActionMirrorVerticallyExecute);
}

TBaseImageTransformations::~TBaseImageTransformations()
{
    if (Thread) {
        // The worker may be waiting for the main thread (message 1182): FreeThread serves it.
        TWOCThread* thread = Thread;
        // From here on the local variable holds the thread; FreeThread gets it while the member
        // already says that no batch is running.
        Thread = nullptr;
        FreeThread(thread, true);
        // Null when TransformationFinished has already run and resumed the preloading, so it is
        // not resumed twice.
        if (PausedServer)
            PausedServer->ResumePreload();
        // Comes after FreeThread, because the worker writes these files and uses these maps while
        // it runs.
        ForgetResults(true);
    }
    DeletePreviewCopies();
}

TImageServer* TBaseImageTransformations::Server() const
{
    return ImageServer ? ImageServer : GetImageServer();
}

QString TBaseImageTransformations::TransformationFolder()
{
    return GetTempFolder() + QStringLiteral("Transformations/");
}

IImageGridView* TBaseImageTransformations::ActiveView() const
{
    // The dialog's view takes precedence, so the same actions work on the dialog while it is shown
    // and on the main view otherwise. The result may be null.
    if (DialogView)
        return DialogView;
    return Host ? Host->GetMainBrowserView() : nullptr;
}

bool TBaseImageTransformations::GetActiveOrientations(TFileOrientationList& list) const
{
    if (IsDialogMode()) {
        if (!DialogOrientations)
            return false;
        // Callers get a copy. AutoRotate relies on this: it searches its copy while it deletes
        // entries from DialogOrientations.
        list = *DialogOrientations;
        return true;
    }
    IImageGridView* view = Host ? Host->GetMainBrowserView() : nullptr;
    if (!view)
        return false;
    list = view->GetOrientationList();
    return true;
}

// --- Dialog mode ---

void TBaseImageTransformations::Init()
{
    // SourceView has to be set before Init is called. DialogView and DialogRecord are optional
    // here.
    if (!SourceView)
        throw EWOCException::CreateCode(kErrorGeneral, "TBaseTransformations.Init", "ActiveImageview not defined.");
    // Previews of a dialog that was not ended properly go first.
    DeletePreviewCopies();

    WorkFolder = SourceView->GetFolder();
    DialogImages = std::make_unique<TISImageList>();
    // The dialog works on its own list, so the entries it removes as photos are turned stay in the
    // view's list.
    DialogOrientations = std::make_unique<TFileOrientationList>(SourceView->GetOrientationList());

    TImageServer* server = Server();
    // The selected photos; with none chosen (the rotation bar's wizard link opens it on a folder
    // where nothing is selected yet) every photo of the view, so that the wizard never opens empty.
    QStringList fileNames = SourceView->GetFileNames(false);
    if (fileNames.isEmpty())
        fileNames = SourceView->GetFileNames(true);
    for (const QString& fileName : fileNames) {
        auto image = std::make_unique<TISImage>(server);
        image->SetFileName(fileName);
        int width = 0;
        int height = 0;
        int bitsPerPixel = 0;
        try {
            if (GetImageUtils().GetImageFileSize(fileName, width, height, bitsPerPixel)) {
                image->Width = width;
                image->Height = height;
                image->BitsPerPixel = bitsPerPixel;
            }
        } catch (const std::exception&) {
            // Without an image utility the sizes stay unknown.
        }
        DialogImages->Add(std::move(image));
    }

    // The dialog starts without pending changes, so its execute action covers just what is done in
    // it.
    Pending->Clear();
    SavedSelection.clear();
    // The handler captures this module; EndDialog takes it out of the record again before letting
    // go of the record.
    if (DialogRecord)
        DialogRecord->OnHelp = [this] {
            if (Host)
                Host->ExecuteAction(kHelpAction, kHelpTopic);
        };
    LoadAutoRotateMark();
    // The view does not get DialogImages itself, which is why ApplyPreview has to update the image
    // in both places.
    if (DialogView)
        DialogView->AddImageList(DialogImages->CopyFiltered(nullptr, 0), false);
    UpdateActions();
}

void TBaseImageTransformations::LoadAutoRotateMark()
{
    // Cleared first, so that a missing or unreadable resource leaves a null image and
    // DrawAutoRotateMark draws nothing. The dialog works without the mark.
    AutoRotateMark = QImage();
    try {
        TECResourceManager& resources = GetResourceManager();
        if (!resources.ResourceExists(kAutoRotateMarkResource))
            return;
        QImage mark;
        if (mark.loadFromData(resources.GetResourceBytes(kAutoRotateMarkResource), "PNG"))
            AutoRotateMark = mark;
    } catch (const std::exception& e) {
        LogMessage(QByteArray("TBaseImageTransformations: auto-rotate mark not loaded: ") + e.what());
    }
}

void TBaseImageTransformations::EndDialog()
{
    if (DialogView) {
        // The view's images may point at preview files, so they are cleared before
        // DeletePreviewCopies removes those files.
        DialogView->ClearImages();
        DialogView = nullptr;
    }
    SourceView = nullptr;
    DeletePreviewCopies();
    DialogOrientations.reset();
    DialogImages.reset();
    AutoRotateMark = QImage();
    WorkFolder.clear();
    SavedSelection.clear();
    // Changes shown only on previews must not reach the photos with a later batch; a running
    // batch works on its own copy.
    Pending->Clear();
    if (DialogRecord) {
        DialogRecord->OnHelp = nullptr;
        DialogRecord = nullptr;
    }
    // Runs last, when the dialog's view and list are gone, so the actions are judged by the main
    // view again.
    UpdateActions();
}

// Gives back a name that is no preview unchanged, so callers may pass the path of a cell whether
// or not its photo has been turned yet.
QString TBaseImageTransformations::OriginalOf(const QString& fileName) const
{
    const auto it = PreviewOriginals.find(fileName);
    return it == PreviewOriginals.end() ? fileName : it->second;
}

QString TBaseImageTransformations::PreviewFileFor(const QString& original)
{
    // A photo keeps one preview path for the whole dialog; each further turn overwrites the same
    // file.
    const auto known = PreviewCopies.find(original);
    if (known != PreviewCopies.end())
        return known->second;
    if (PreviewFolder.isEmpty()) {
        // A folder of this dialog's own in the private temporary folder: no file of the user
        // can ever share a name with a preview.
        QTemporaryDir folder(GetTempFolder() + QStringLiteral("RotationPreview-XXXXXX"));
        if (!folder.isValid())
            throw EWOCException::CreateCode(kErrorSaveImage, kModuleTag + ".PreviewFileFor",
                                            "Error creating the preview folder", folder.errorString());
        // The QTemporaryDir is local to this block and would delete the folder when it ends.
        // DeletePreviewCopies removes the folder instead.
        folder.setAutoRemove(false);
        PreviewFolder = IncludeTrailingSlash(folder.path());
    }
    // Photos of different folders may share a name: the later ones go to numbered subfolders,
    // so that every copy keeps its photo's name.
    const QString name = BareName(original);
    // With x.jpg from three folders, the first preview is x.jpg, the second 2/x.jpg and the third
    // 3/x.jpg, since the loop goes on until a path is not in PreviewOriginals.
    QString path = PreviewFolder + name;
    for (int n = 2; PreviewOriginals.count(path) != 0; ++n) {
        const QString subFolder = PreviewFolder + QString::number(n) + QLatin1Char('/');
        QDir().mkpath(subFolder);
        path = subFolder + name;
    }
    // The two maps are inverses of each other and must change together: this one leads from
    // preview to photo, the other from photo to preview.
    PreviewOriginals[path] = original;
    PreviewCopies[original] = path;
    return path;
}

void TBaseImageTransformations::DeletePreviewCopies()
{
    // The server is asked for only when there are previews; with none the pointer is null, but the
    // loop that uses it does not run.
    TImageServer* server = PreviewOriginals.empty() ? nullptr : Server();
    for (const auto& [copy, original] : PreviewOriginals) {
        QFile::remove(copy);
        server->RemoveCachedImage(copy);
        const QString folder = IncludeTrailingSlash(QFileInfo(copy).absolutePath());
        if (folder != PreviewFolder)
            QDir().rmdir(folder); // a numbered subfolder, once empty
    }
    if (!PreviewFolder.isEmpty())
        QDir().rmdir(PreviewFolder); // only when nothing else is left in it
    PreviewOriginals.clear();
    PreviewCopies.clear();
    PreviewFolder.clear();
}

void TBaseImageTransformations::DrawAutoRotateMark(const QString& fileName, const QRect& cell, QPainter& canvas)
{
    if (!IsDialogMode() || !DialogOrientations || AutoRotateMark.isNull())
        return;
    // The cell may show a preview, while the orientation list knows the photo by its original
    // path.
    if (!DialogOrientations->ContainsFile(OriginalOf(fileName)))
        return;
    // Puts the mark in the lower right corner: in a cell at x 10 with width 100, a mark 16 wide
    // starts at 10 + 100 - 16 = 94.
    const int x = cell.x() + cell.width() - AutoRotateMark.width();
    const int y = cell.y() + cell.height() - AutoRotateMark.height();
    canvas.drawImage(QPoint(x, y), AutoRotateMark);
}

void TBaseImageTransformations::SaveSelection(IImageGridView* view)
{
    // Keeps bare names and not full paths, because ApplyPreview moves a cell to another path. A
    // preview has the same bare name as its photo, so RestoreSelection still finds it.
    SavedSelection.clear();
    for (const QString& fileName : view->GetFileNames(false))
        SavedSelection.append(BareName(fileName));
}

void TBaseImageTransformations::RestoreSelection(IImageGridView* view)
{
    view->ClearSelection();
    for (const QString& name : SavedSelection) {
        const int index = view->IndexOfFileName(name, true);
        // A name that the view no longer shows is passed over.
        if (index >= 0)
            view->SelectImage(index, true);
    }
}

// --- Actions ---

void TBaseImageTransformations::UpdateRotateActions()
{
    // Without a host rotation counts as allowed.
    const bool allowed = Host ? Host->ReadBoolSetting(kAllowRotationSetting, true) : true;
    const bool clipboardMode = Host && Host->IsTreeViewClipboardMode();
    const bool visible = allowed && !clipboardMode;
    // These three actions are hidden in clipboard mode as well, while UpdateActions hides the
    // mirror actions and the half turn by the setting alone.
    ActionRotateLeft->setVisible(visible);
    ActionRotateRight->setVisible(visible);
    ActionAutoRotate->setVisible(visible);
}

void TBaseImageTransformations::UpdateActions()
{
    const bool allowed = Host ? Host->ReadBoolSetting(kAllowRotationSetting, true) : true;
    const bool clipboardMode = Host && Host->IsTreeViewClipboardMode();
    IImageGridView* view = ActiveView();
    const int selected = view ? view->GetSelectedCount() : 0;
    const bool busy = IsBusy();

    ActionMirrorHorizontally->setVisible(allowed);
    ActionMirrorVertically->setVisible(allowed);
    ActionRotate180->setVisible(allowed);
    UpdateRotateActions();

    const bool singleEnabled = view && !clipboardMode && selected > 0 && !busy;
    for (QAction* action :
         {ActionRotateLeft, ActionRotateRight, ActionRotate180, ActionMirrorHorizontally, ActionMirrorVertically})
        action->setEnabled(singleEnabled);

    // In the dialog this is the dialog's own list, so the auto-rotate actions go grey as its
    // entries are used up.
    TFileOrientationList orientations;
    const bool hasOrientations = GetActiveOrientations(orientations);
    ActionAutoRotateAll->setEnabled(!busy && hasOrientations && !orientations.IsEmpty());

    bool autoRotatable = false;
    if (view && hasOrientations && !busy) {
        for (const int index : SelectedIndexes(*view)) {
            const QString original = OriginalOf(FileNameOfCell(*view, index));
            // One selected photo is enough to enable the action: it needs an orientation entry and
            // must have no pending change yet.
            if (!original.isEmpty() && orientations.ContainsFile(original)
                && !Pending->FindFile(original)) {
                autoRotatable = true;
                break;
            }
        }
    }
    ActionAutoRotate->setEnabled(autoRotatable);
    // Matters for the dialog, where changes wait in Pending; outside it Transform and AutoRotate
    // start the batch themselves.
    ActionExecuteTransformation->setEnabled(!busy && !Pending->IsEmpty());
}

// Common frame of the action handlers: shows a failure to the user instead of letting the
// exception pass into Qt's signal delivery, and refreshes the actions after success and failure
// alike.
void TBaseImageTransformations::RunAction(const std::function<void()>& work)
{
    try {
        work();
    } catch (const EWOCException& e) {
        // This exception already carries an error record; other standard exceptions are turned
        // into one below.
        ShowWOCError(e.Error());
    } catch (const std::exception& e) {
        ShowWOCError(SetLastWOCErrorFromException(e, kModuleTag));
    }
    UpdateActions();
}

void TBaseImageTransformations::ActionAutoRotateExecute()
{
    RunAction([this] { AutoRotate(true); });
}

void TBaseImageTransformations::ActionRotateLeftExecute()
{
    // The code turns clockwise, so 270 degrees is a quarter turn to the left.
    RunAction([this] { Transform(Rotate270FlipNone); });
}

void TBaseImageTransformations::ActionRotateRightExecute()
{
    RunAction([this] { Transform(Rotate90FlipNone); });
}

void TBaseImageTransformations::ActionRotate180Execute()
{
    RunAction([this] { Transform(Rotate180FlipNone); });
}

void TBaseImageTransformations::ActionAutoRotateAllExecute()
{
    RunAction([this] { AutoRotate(false); });
}

void TBaseImageTransformations::ActionExecuteTransformationExecute()
{
    RunAction([this] { ExecuteTransformation(); });
}

void TBaseImageTransformations::ActionMirrorHorizontallyExecute()
{
    RunAction([this] { Transform(RotateNoneFlipX); });
}

void TBaseImageTransformations::ActionMirrorVerticallyExecute()
{
    RunAction([this] { Transform(RotateNoneFlipY); });
}

// --- Changes ---

void TBaseImageTransformations::Transform(int32_t code)
{
    IImageGridView* view = ActiveView();
    // One batch at a time: two would rewrite the same working copies.
    if (!view || IsBusy())
        return;
    const bool dialogMode = IsDialogMode();

    // All names are collected before the first change, because making a preview gives cells new
    // file names and refreshes the view.
    QStringList files;
    for (const int index : SelectedIndexes(*view)) {
        const QString fileName = FileNameOfCell(*view, index);
        if (fileName.isEmpty())
            continue;
        files.append(fileName);
        if (!dialogMode) {
            view->SetImageBusy(index, true);
            // Remembered by name, so that TransformationFinished can find the cells and release
            // them even if their positions have changed by then.
            BusyFiles.push_back(fileName);
        }
    }

    if (dialogMode) {
        SaveSelection(view);
        // Restores the selection also when a preview fails and the exception goes on to RunAction.
        TScopeExit restore([this, view] { RestoreSelection(view); });
        for (qsizetype i = files.size() - 1; i >= 0; --i) {
            const QString original = OriginalOf(files[i]);
            // When this throws, the photo keeps its auto-rotate entry, since that is deleted only
            // after the preview was made.
            ApplyTransformation(files[i], code, true, 0);
            // A turn by hand supersedes auto-rotation.
            DialogOrientations->Delete(DialogOrientations->IndexOfFile(original));
        }
        return;
    }

    // Added from last to first, because the batch takes entries from the end: photos a, b, c are
    // stored as c, b, a and worked on as a, b, c.
    for (qsizetype i = files.size() - 1; i >= 0; --i)
        Pending->AddTransformation(files[i], 0, code);
    WorkFolder = view->GetFolder();
    if (!Pending->IsEmpty())
        ExecuteTransformation();
}

void TBaseImageTransformations::AutoRotate(bool selectedOnly)
{
    IImageGridView* view = ActiveView();
    TFileOrientationList orientations;
    if (!view || !GetActiveOrientations(orientations) || IsBusy())
        return;
    const bool dialogMode = IsDialogMode();

    std::vector<int> indexes;
    if (selectedOnly) {
        indexes = SelectedIndexes(*view);
    } else {
        for (int i = 0; i < view->GetImageCount(); ++i)
            indexes.push_back(i);
    }

    SaveSelection(view);
    {
        // The inner block makes the selection come back before a batch is started below.
        TScopeExit restore([this, view] { RestoreSelection(view); });
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
            const QString fileName = FileNameOfCell(*view, *it);
            if (fileName.isEmpty())
                continue;
            const QString original = OriginalOf(fileName);
            const int entry = orientations.IndexOfFile(original);
            if (entry < 0)
                continue;
            const int32_t orientation = orientations.Item(entry).Orientation;
            if (dialogMode) {
                // Code 0 together with an orientation lets ApplyTransformation work out the turn;
                // the other branch works it out here, because Pending stores finished codes.
                ApplyTransformation(fileName, 0, true, orientation);
                // The position is looked up again, because the index in entry belongs to the local
                // copy and DialogOrientations has already lost the entries handled before.
                DialogOrientations->Delete(DialogOrientations->IndexOfFile(original));
            } else {
                Pending->AddTransformation(original, 0, OrientationToRotateFlip(orientation));
            }
        }
    }
    if (!dialogMode) {
        WorkFolder = view->GetFolder();
        if (!Pending->IsEmpty())
            ExecuteTransformation();
    }
}

void TBaseImageTransformations::ApplyTransformation(const QString& fileName, int32_t code, bool preview,
                                                    int32_t orientation)
{
    // The worker calls this with preview off: it then touches only the batch's own files.
    preview = preview && IsDialogMode();
    // An explicit code wins over the orientation. The orientation decides only when the code is 0,
    // and with both 0 the code stays 0.
    if (code == 0 && orientation > 0)
        code = OrientationToRotateFlip(orientation);
    if (preview)
        ApplyPreview(fileName, OriginalOf(fileName), code);
    else
        ApplyToWorkingCopy(fileName, code, orientation);
}

// Makes one change visible in the dialog without touching the photo. After a first turn the cell
// points at the preview, so a second turn starts from the already turned picture and needs just
// its own code, while Pending collects both codes under the original's path.
void TBaseImageTransformations::ApplyPreview(const QString& fileName, const QString& original, int32_t code)
{
    const QByteArray tag = kModuleTag + ".ApplyTransformation";
    const int index = DialogView->FindImageInfoByFile(fileName);
    TAbstractImage* image = index >= 0 ? DialogView->GetImage(index) : nullptr;
    if (!image)
        throw EWOCException::CreateCode(kErrorGeneral, tag, "Image not shown in the dialog", fileName);
    const QImage small = image->GetBitmap(kPreviewBitmapSize);
    if (small.isNull())
        throw EWOCException::CreateCode(kErrorLoadImage, tag, "Error loading the preview bitmap", fileName);

    TGPBitmap bitmap(small.convertToFormat(QImage::Format_RGB32));
    const QString target = PreviewFileFor(original);
    TransformBitmap(bitmap, code, target, false, 0);
    SaveTransformedBitmap(bitmap, target);

    // Recorded after the preview was saved: a failure above leaves Pending as it was, so the batch
    // does not make a change the user did not see.
    Pending->AddTransformation(original, 0, code);

    const auto pointAtPreview = [&](TAbstractImage* item) {
        if (auto* fileImage = dynamic_cast<TAbstractFileImage*>(item)) {
            fileImage->SetFileName(target);
            // The sizes come from the changed bitmap, so they are those of the preview and no
            // longer those of the photo.
            fileImage->Width = bitmap.Width();
            fileImage->Height = bitmap.Height();
        }
    };
    pointAtPreview(image);
    if (DialogImages) {
        for (int i = 0; i < DialogImages->Count(); ++i) {
            auto* item = dynamic_cast<TAbstractFileImage*>(DialogImages->GetItem(i));
            // An item still has the photo's path before its first turn and the preview's path
            // afterwards, so both are compared.
            if (item && (item->GetFileName() == fileName || item->GetFileName() == original))
                pointAtPreview(item);
        }
    }
    // Each turn overwrites the same preview path, so a bitmap cached under it would show the state
    // before. It has to go before the display is refreshed.
    Server()->RemoveCachedImage(target);
    DialogView->RefreshDisplay();
}

QString TBaseImageTransformations::ResultFileFor(const QString& original, bool* written)
{
    // The lock covers both maps, so the search for a free name and its reservation are one step.
    std::lock_guard guard(ResultLock);
    auto it = ResultFiles.find(original);
    if (it == ResultFiles.end()) {
        // Photos of different folders may share a name: each gets a working copy of its own.
        const QString name = BareName(original);
        // With x.jpg from three folders the working copies are x.jpg, ~2_x.jpg and ~3_x.jpg.
        QString path = TransformationFolder() + name;
        for (int n = 2; ResultPaths.count(path) != 0; ++n)
            path = TransformationFolder() + QStringLiteral("~%1_").arg(n) + name;
        ResultPaths.insert(path);
        // The path is reserved before any file exists there; Written stays false until
        // ApplyToWorkingCopy has saved a result.
        it = ResultFiles.emplace(original, TResultFile{path, false}).first;
    }
    if (written)
        *written = it->second.Written;
    return it->second.Path;
}

void TBaseImageTransformations::ApplyToWorkingCopy(const QString& original, int32_t code, int32_t orientation)
{
    bool written = false;
    const QString target = ResultFileFor(original, &written);
    // An earlier change of the same batch goes on from its result; otherwise from the photo.
    const bool continueCopy = written && QFileInfo::exists(target);
    TGPBitmap bitmap = LoadBitmapForTransformation(continueCopy ? target : original);
    TransformBitmap(bitmap, code, continueCopy ? target : QString(), true, orientation);
    QDir().mkpath(TransformationFolder());
    SaveTransformedBitmap(bitmap, target);
    // Set after the save, so a copy whose save threw is not taken for a finished result. Loading
    // and saving run without the lock, which is held just for the map.
    std::lock_guard guard(ResultLock);
    ResultFiles[original].Written = true;
}

void TBaseImageTransformations::ForgetResults(bool deleteFiles)
{
    std::lock_guard guard(ResultLock);
    // The set also holds reserved paths that were not written; removing a file that does not exist
    // simply fails and is ignored.
    if (deleteFiles)
        for (const QString& path : ResultPaths)
            QFile::remove(path);
    ResultFiles.clear();
    ResultPaths.clear();
}

void TBaseImageTransformations::ExecuteTransformation()
{
    if (IsBusy())
        return;
    // Kept in a member so that the server resumed later is the one paused here, even if Server()
    // would then answer with another.
    PausedServer = Server();
    PausedServer->PausePreload();

    // Taken from the main view, or else the source view, and not from DialogOrientations, which
    // loses the entry of each photo turned in the dialog. With neither view the list stays empty.
    TFileOrientationList orientations;
    IImageGridView* mainView = Host ? Host->GetMainBrowserView() : nullptr;
    if (!mainView)
        mainView = SourceView;
    if (mainView)
        orientations = mainView->GetOrientationList();

    // Clears what an earlier batch left behind before the new thread can reserve names; otherwise
    // an old Written mark could make it continue from an old result.
    ForgetResults(true);
    {
        std::lock_guard guard(ResultLock);
        ChangedFiles.clear();
    }
    // The thread gets its own copy of the changes, so EndDialog may clear Pending while the batch
    // runs.
    Thread = CreateWOCThread<TTransformationThread>(this, Pending->Copy(), std::move(orientations));
    Thread->SetOnTerminate([this](TWOCThread* sender) { TransformationFinished(sender); });
    // Comes after the terminate handler is set, so that even a very short batch reports its end.
    Thread->Resume();
    UpdateActions();
}

void TBaseImageTransformations::TransformationFinished(TWOCThread* /*sender*/)
{
    // Just forgotten here, not deleted: the thread was told to free itself when it ends.
    Thread = nullptr;
    TImageServer* server = PausedServer ? PausedServer : Server();
    PausedServer = nullptr;
    server->ResumePreload();

    std::vector<QString> changed;
    {
        std::lock_guard guard(ResultLock);
        // Swapped out under the lock, so the server is called below without holding it.
        changed.swap(ChangedFiles);
    }
    // The photos changed on disk while their watchers were paused: no stale bitmaps.
    for (const QString& fileName : changed)
        server->RemoveCachedImage(fileName);

    IImageGridView* mainView = Host ? Host->GetMainBrowserView() : nullptr;
    if (mainView) {
        for (const QString& fileName : BusyFiles) {
            // Looked up by name, as the view may have changed during the batch; a photo no longer
            // shown is passed over.
            const int index = mainView->FindImageInfoByFile(fileName);
            if (index >= 0)
                mainView->SetImageBusy(index, false);
        }
        mainView->ScanOrientationTags();
    }
    BusyFiles.clear();

    // Done whether or not the batch succeeded, so failed changes are dropped and not tried again
    // with the next batch.
    Pending->Clear();
    ForgetResults(true);
    if (NotifyWindow)
        PostWOCMessage(NotifyWindow.data(), kCloseDialogMessage);
    UpdateActions();
}

TBaseImageTransformations* GetBaseImageTransformations()
{
    auto& module = ProcessModule();
    if (!module)
        module = std::make_unique<TBaseImageTransformations>();
    return module.get();
}

TBaseImageTransformations* FindBaseImageTransformations()
{
    // Does not create the module, so the answer is null before the first
    // GetBaseImageTransformations and after FreeBaseImageTransformations.
    return ProcessModule().get();
}

void FreeBaseImageTransformations()
{
    // The destructor deals with a batch that is still running, so this call may have to wait for
    // it.
    ProcessModule().reset();
}

// ---------------------------------------------------------------------------------------------
// The batch thread

TTransformationThread::TTransformationThread(TBaseImageTransformations* owner,
                                             std::unique_ptr<TFileTransformationList> work,
                                             TFileOrientationList orientations)
    : TWOCThread(true, "TransformationThread"), Work(std::move(work)), Orientations(std::move(orientations)),
      m_owner(owner)
{
    SetPriority(QThread::NormalPriority);
    SetFreeOnTerminate(true);
    // Execute uses Work without checking it, so a null list is replaced by an empty one.
    if (!Work)
        Work = std::make_unique<TFileTransformationList>();
    // The display's cancel button stops the batch; a thread already gone is left alone.
    QPointer<TTransformationThread> self(this);
    m_onCancel = [self](QObject*) {
        if (self)
            self->Terminate();
    };
}

TTransformationThread::~TTransformationThread()
{
    // Has to happen in this destructor: once the base class destructor runs, Work, Orientations
    // and m_onCancel, which Execute uses, are already destroyed.
    EndBeforeDestruction();
}

void TTransformationThread::Progress(uint8_t kind, float value)
{
    // Hiding the display needs neither a caption nor a cancel handler; the other kinds carry both.
    if (kind == kAppProgressHide)
        PostAppProgress(kind, QByteArray(), nullptr, value);
    else
        PostAppProgress(kind, QByteArray(kProgressCaption), m_onCancel, value);
}

bool TTransformationThread::PutInPlace(const QString& photo, const QString& copy)
{
    SuspendWatcherOf(photo, false);
    // Resumes the watcher on each way out, including the early return when the copy fails.
    TScopeExit resume([&photo] { SuspendWatcherOf(photo, true); });
    // A complete copy beside the photo, renamed over it: a failure leaves the photo as it was.
    if (!CopyFileReplacing(copy, photo)) {
        LogWide(QStringLiteral("TransformationThread: the photo could not be replaced: ") + photo);
        // The working copy stays in its folder; TransformationFinished deletes it through
        // ForgetResults.
        return false;
    }
    Work->RemoveFile(photo);
    {
        std::lock_guard guard(m_owner->ResultLock);
        // Read by TransformationFinished on the other side, which drops the cached bitmaps of
        // these photos.
        m_owner->ChangedFiles.push_back(photo);
    }
    SendPhotoFileChanged(GetNamedReceiver(kCurrentPageFrameReceiver), photo);
    // Also serves as a mark: Execute skips a photo whose working copy is gone, so a photo with two
    // changes is replaced once.
    QFile::remove(copy);
    Progress(kProgressKind, 1.0f);
    return true;
}

// Works in two stages. First all changes are made on working copies, with the photos untouched;
// then the copies are put in place one by one. Cancelling in the first stage therefore leaves the
// photos alone, while cancelling in the second keeps those already replaced.
void TTransformationThread::Execute()
{
    QDir().mkpath(TBaseImageTransformations::TransformationFolder());
    Progress(kProgressKind, 0.0f);

    // Gets one entry for each change, not for each photo, so a path can occur more than once.
    std::vector<QString> done;
    bool failed = false;
    // The extra one keeps the divisor above zero. With three photos the total is 4, and the loop
    // reports 2/4, 3/4 and 4/4 as the list shrinks to 2, 1 and 0.
    const int total = Work->Count() + 1;
    try {
        // Runs from the end, so that deleting entry i does not move the entries still to come.
        for (int i = Work->Count() - 1; i >= 0; --i) {
            if (Terminated()) {
                m_success.store(false);
                Progress(kAppProgressHide, 0.0f);
                break;
            }
            const TFileTransformationInfo* info = Work->GetItem(i);
            const QString fileName = info->FileName;
            const int entry = Orientations.IndexOfFile(fileName);
            // Stays 0 for a photo without an orientation entry.
            const int32_t orientation = entry >= 0 ? Orientations.Item(entry).Orientation : 0;
            for (const auto& change : info->Transformations) {
                // Only changes of kind 0 are carried out. Others still enter the done list, but
                // with no written copy the second stage skips them.
                if (change->Kind == 0)
                    m_owner->ApplyTransformation(fileName, change->Value, false, orientation);
                done.push_back(fileName);
            }
            Work->Delete(i);
            Progress(kProgressKind, float(total - Work->Count()) / float(total));
        }
    } catch (const std::exception& e) {
        // No photo is replaced when a change of the batch failed.
        SetLastWOCErrorFromException(e, "TransformationThread.Execute");
        m_success.store(false);
        failed = true;
    } catch (...) {
        SetLastWOCErrorFromException(std::current_exception(), "TransformationThread.Execute");
        m_success.store(false);
        failed = true;
    }

    if (!failed) {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            // Checked between photos, so a cancel does not interrupt a replacement that has begun.
            if (Terminated()) {
                m_success.store(false);
                break;
            }
            bool written = false;
            const QString copy = m_owner->ResultFileFor(*it, &written);
            if (!written || !QFileInfo::exists(copy))
                continue; // put in place already (a second change of the same photo)
            // One photo that cannot be replaced marks the batch as unsuccessful but does not keep
            // the others from being replaced.
            if (!PutInPlace(*it, copy))
                m_success.store(false);
        }
    }

    Progress(kAppProgressHide, 0.0f);
    QDir().rmdir(TBaseImageTransformations::TransformationFolder()); // only when empty
}

} // namespace woc
