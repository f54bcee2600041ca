#pragma once
// Turning and mirroring photo files, one at a time or in batches.
//
// The data module TBaseImageTransformations holds the eight rotation actions. In direct mode
// (no rotation dialog) an action works on the main browser view at once: the changes go into
// the pending list and a TTransformationThread rewrites the photos. In dialog mode the
// rotation dialog first collects the changes on preview copies of the selected photos; its OK
// action runs the batch, after which the dialog is told to close (message 1129).
//
// Each changed photo is rebuilt from its file, turned, given a new EXIF thumbnail and the
// program's stamp, saved as a new file in the program's private temporary folder and only then
// put in place of the photo (a complete copy beside the photo, renamed over it). The page that
// shows photos is told of every changed file by message 1182, which the worker sends and waits
// for.
//
// The views, the application's settings list, the folder tree's clipboard mode, the help and
// the current page belong to other parts of the program; they are reached through the small
// interfaces below.

#include "foundation/messages/message_numbers.h"
#include "foundation/threads/woc_thread.h"
#include "foundation/messages/messages.h"
#include "imaging/server/abstract_image.h"

#include <QAction>
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class QPainter;

namespace woc {

class TImageServer;

// ---------------------------------------------------------------------------------------------
// Messages

// kCloseDialogMessage (1129) is posted to the rotation dialog when a batch has finished: the
// dialog ends dialog mode and closes. kPhotoFileChangedMessage (1182) is sent (the worker waits
// for the answer) to the current page frame for every photo file a batch changed. The file name
// travels in the message object (TPhotoFileChangedMessage), wParam and lParam are 0.
// The name under which the application registers its current page frame (SetNamedReceiver);
// pages without a handler ignore the message.
inline constexpr char kCurrentPageFrameReceiver[] = "CurrentPageFrame";

class TPhotoFileChangedMessage : public TWOCMessage {
public:
    explicit TPhotoFileChangedMessage(const QString& fileName);
    QString FileName; // full path of the changed photo
};

// The message `e` carries when it is message 1182 with its file name, else nullptr.
TPhotoFileChangedMessage* AsPhotoFileChangedMessage(QEvent* e);
// Delivers message 1182 about the file to the receiver and returns its result; from another
// thread the call blocks until the receiver's thread has handled it. 0 without a receiver (also
// when the receiver goes away before it handled the message).
intptr_t SendPhotoFileChanged(QObject* receiver, const QString& fileName);

// ---------------------------------------------------------------------------------------------
// Orientation lists

// One photo whose EXIF orientation is not upright.
struct TFileOrientation {
    QString FileName;   // without folder
    QString FilePath;   // full path
    int32_t Orientation = 1;
};

// The photos of a view with a non-upright orientation, as the view's orientation scan found them.
// Photos are told apart by their full path, letter case included.
class TFileOrientationList {
public:
    int Count() const { return static_cast<int>(Items.size()); }
    bool IsEmpty() const { return Items.empty(); }
    const TFileOrientation& Item(int index) const { return Items.at(static_cast<size_t>(index)); }
    void Add(const TFileOrientation& item) { Items.push_back(item); }
    void Delete(int index);
    void Clear() { Items.clear(); }
    // The entry whose full path is the file's, or for an entry without a path the one whose name
    // is the file's name; -1 when none.
    int IndexOfFile(const QString& fileName) const;
    bool ContainsFile(const QString& fileName) const { return IndexOfFile(fileName) >= 0; }

    std::vector<TFileOrientation> Items;
};

// ---------------------------------------------------------------------------------------------
// What the module needs of its neighbours

// The picture grid of the browser and of the rotation dialog (implemented by the image views
// of the photo browser). Indexes are grid positions.
class IImageGridView {
public:
    virtual ~IImageGridView() = default;

    // Number of cells (0 without a list).
    virtual int GetImageCount() const = 0;
    // The picture item of the cell (a file image in these views), or nullptr out of range.
    virtual TAbstractImage* GetImage(int index) const = 0;
    // The selected cells, in selection order: their number and the grid index of each.
    virtual int GetSelectedCount() const = 0;
    virtual int GetSelectedIndex(int selected) const = 0;
    // The file names of all images (all) in grid order, or of the selected ones.
    virtual QStringList GetFileNames(bool all) const = 0;
    // With add the image joins the selection; out of range is ignored.
    virtual void SelectImage(int index, bool add) = 0;
    virtual void ClearSelection() = 0;
    // Appends every item as a new cell (the view takes them over), re-lays out and keeps the
    // selection.
    virtual void AddImageList(std::unique_ptr<TAbstractImageList> images, bool keepSelection) = 0;
    // Reads every cell's picture size again, re-lays out and repaints.
    virtual void RefreshImageSizes() = 0;
    // The first cell whose file image has exactly that file name, or -1.
    virtual int FindImageInfoByFile(const QString& fileName) const = 0;
    // The first cell whose file name (with bare: its name part) equals the name, or -1.
    virtual int IndexOfFileName(const QString& name, bool bare) const = 0;
    // Removes every image and the selection.
    virtual void ClearImages() = 0;
    // Starts the background scan of the EXIF orientations of the folder's photos, whose result
    // becomes the orientation list.
    virtual void ScanOrientationTags() = 0;
    // The view's photos whose EXIF orientation is not upright (a copy).
    virtual TFileOrientationList GetOrientationList() const = 0;
    // The folder the view shows.
    virtual QString GetFolder() const = 0;
    // Marks a cell as being worked on (drawn busy until cleared or reloaded).
    virtual void SetImageBusy(int index, bool busy) = 0;
    // Repaints the cells.
    virtual void RefreshDisplay() = 0;
};

// What the module needs of the application object.
class IRotationHost {
public:
    virtual ~IRotationHost() = default;
    // A Boolean of the settings list, the default when it is missing or not a Boolean text.
    virtual bool ReadBoolSetting(const QByteArray& name, bool defaultValue) = 0;
    // The folder tree-view server's clipboard mode.
    virtual bool IsTreeViewClipboardMode() = 0;
    // The application's action dispatcher (the help is action 9 with the topic number).
    virtual void ExecuteAction(int action, const QString& argument) = 0;
    // The main browser view, or nullptr when none is shown.
    virtual IImageGridView* GetMainBrowserView() = 0;
};

// The rotation dialog's data: Init sets its help callback.
struct TRotationDialogRecord {
    std::function<void()> OnHelp;
};

// The batch pauses the folder watcher of each file it rewrites through the directory server's
// hook (SuspendWatcherOf in imaging/server/directory_server.h).

// ---------------------------------------------------------------------------------------------
// Pending changes

struct TTransformation {
    uint8_t Kind = 0;   // 0 = rotate-flip, the only kind applied
    int32_t Value = 0;  // the rotate-flip code
};

struct TFileTransformationInfo {
    QString FileName; // full path
    std::vector<std::unique_ptr<TTransformation>> Transformations; // applied in order
};

// The pending changes, one entry per photo. Photos are told apart by their full path, letter
// case included (two files differing only in case are two photos).
class TFileTransformationList {
public:
    int Count() const { return static_cast<int>(Items.size()); }
    bool IsEmpty() const { return Items.empty(); }
    TFileTransformationInfo* GetItem(int index) const { return Items.at(static_cast<size_t>(index)).get(); }
    int IndexOfFile(const QString& fileName) const;
    TFileTransformationInfo* FindFile(const QString& fileName) const;
    // Appends the change to the file's entry, making the entry when missing.
    void AddTransformation(const QString& fileName, uint8_t kind, int32_t value);
    void Delete(int index);
    // Removes every entry of the file.
    void RemoveFile(const QString& fileName);
    void Clear() { Items.clear(); }
    std::unique_ptr<TFileTransformationList> Copy() const;

    std::vector<std::unique_ptr<TFileTransformationInfo>> Items;
};

// ---------------------------------------------------------------------------------------------
// The data module

class TTransformationThread;

class TBaseImageTransformations : public QObject {
    Q_OBJECT
public:
    explicit TBaseImageTransformations(QObject* parent = nullptr);
    // Stops a running batch and waits for it; removes the preview copies of an open dialog.
    ~TBaseImageTransformations() override;

    // The actions (owned by the module; object names as given).
    QAction* ActionAutoRotate;
    QAction* ActionRotateLeft;
    QAction* ActionRotateRight;
    QAction* ActionRotate180;
    QAction* ActionAutoRotateAll;
    QAction* ActionExecuteTransformation;
    QAction* ActionMirrorHorizontally;
    QAction* ActionMirrorVertically;

    // Neighbours. The host and the image server default to none and the process-wide server.
    void SetHost(IRotationHost* host) { Host = host; }
    void SetImageServer(TImageServer* server) { ImageServer = server; }
    void SetNotifyWindow(QObject* window) { NotifyWindow = window; }
    void SetDialogRecord(TRotationDialogRecord* record) { DialogRecord = record; }
    // Set before Init.
    void SetSourceView(IImageGridView* view) { SourceView = view; }
    void SetDialogView(IImageGridView* view) { DialogView = view; }

    // Starts dialog mode. Code 1 "ActiveImageview not defined." (tag "TBaseTransformations.Init")
    // without a source view.
    void Init();
    // Ends dialog mode: the dialog view's images are released and the view forgotten, the
    // preview copies this module made are deleted (no other file), the dialog's lists, the mark
    // and the changes not executed are dropped.
    void EndDialog();
    // The name other units know EndDialog by.
    void EndSession() { EndDialog(); }
    bool IsDialogMode() const { return DialogView != nullptr; }

    // In dialog mode, draws the auto-rotate mark at the cell's bottom-right corner when the file
    // is in the dialog's orientation list.
    void DrawAutoRotateMark(const QString& fileName, const QRect& cell, QPainter& canvas);

    // Shows or hides the actions and enables them (call on selection changes and before menus
    // are shown); reads the setting "allow_image_rotation" each time.
    void UpdateActions();
    // Rotate left, Rotate right and Auto-rotate are hidden while the folder tree is in clipboard
    // mode.
    void UpdateRotateActions();

    // Turns or mirrors the selected photos by the rotate-flip code.
    void Transform(int32_t code);
    // Sets the photos with a non-upright orientation upright: the selected ones or all.
    void AutoRotate(bool selectedOnly);
    // One change of one file: in dialog mode with preview on its preview copy (recorded as
    // pending), otherwise on the batch's working copy in the temporary folder. A code of 0 with
    // an orientation takes the code that sets the orientation upright.
    void ApplyTransformation(const QString& fileName, int32_t code, bool preview, int32_t orientation);
    // Starts the batch thread on the pending changes (nothing while a batch runs).
    void ExecuteTransformation();

    // A batch is running.
    bool IsBusy() const { return Thread != nullptr; }
    const TFileTransformationList& GetPending() const { return *Pending; }
    const TFileOrientationList* GetDialogOrientations() const { return DialogOrientations.get(); }
    const TAbstractImageList* GetDialogImages() const { return DialogImages.get(); }
    const QString& GetWorkFolder() const { return WorkFolder; }
    TTransformationThread* GetThread() const { return Thread; }
    // The folder of the batch's working copies: temp + "Transformations/".
    static QString TransformationFolder();

    // The overlay picture "Images/auto_rotatable.png" (null when the resource manager has none).
    QImage AutoRotateMark;

private:
    friend class TTransformationThread;

    void ActionAutoRotateExecute();
    void ActionRotateLeftExecute();
    void ActionRotateRightExecute();
    void ActionRotate180Execute();
    void ActionAutoRotateAllExecute();
    void ActionExecuteTransformationExecute();
    void ActionMirrorHorizontallyExecute();
    void ActionMirrorVerticallyExecute();
    // Runs an action's work; failures are shown to the user instead of leaving the handler.
    void RunAction(const std::function<void()>& work);

    void TransformationFinished(TWOCThread* sender);

    // The view the actions work on: the dialog's, or the main browser view.
    IImageGridView* ActiveView() const;
    // The orientation list the actions read: the dialog's, or the main browser view's; false
    // when there is none.
    bool GetActiveOrientations(TFileOrientationList& list) const;
    TImageServer* Server() const;

    void SaveSelection(IImageGridView* view);
    void RestoreSelection(IImageGridView* view);
    // The photo a name of the dialog view stands for (a preview copy stands for its photo).
    QString OriginalOf(const QString& fileName) const;
    // The preview copy of the photo, made up once per photo in this dialog's preview folder.
    QString PreviewFileFor(const QString& original);
    void DeletePreviewCopies();
    void LoadAutoRotateMark();
    void ApplyPreview(const QString& fileName, const QString& original, int32_t code);
    void ApplyToWorkingCopy(const QString& original, int32_t code, int32_t orientation);
    // The batch's working copy of the photo (temp + "Transformations/" + its name, another name
    // when two photos of the batch share a name); written tells whether the batch made it.
    QString ResultFileFor(const QString& original, bool* written = nullptr);
    void ForgetResults(bool deleteFiles);

    IImageGridView* DialogView = nullptr;
    IImageGridView* SourceView = nullptr;
    QString WorkFolder;
    std::unique_ptr<TFileTransformationList> Pending;
    QPointer<QObject> NotifyWindow;
    TRotationDialogRecord* DialogRecord = nullptr;
    TTransformationThread* Thread = nullptr;
    std::unique_ptr<TFileOrientationList> DialogOrientations;
    std::unique_ptr<TAbstractImageList> DialogImages;
    QStringList SavedSelection;

    IRotationHost* Host = nullptr;
    TImageServer* ImageServer = nullptr;
    TImageServer* PausedServer = nullptr; // whose preload threads the running batch paused

    // Preview copies this dialog made: copy -> photo, and photo -> copy. Only these are ever
    // deleted by EndDialog.
    QString PreviewFolder;
    std::map<QString, QString> PreviewOriginals;
    std::map<QString, QString> PreviewCopies;

    // Working copies of the running batch (photo -> copy, and whether it was written).
    struct TResultFile {
        QString Path;
        bool Written = false;
    };
    mutable std::mutex ResultLock;
    std::map<QString, TResultFile> ResultFiles;
    std::set<QString> ResultPaths;
    // Photos the batch put in place, for the caches and the busy marks.
    std::vector<QString> ChangedFiles;
    std::vector<QString> BusyFiles;
};

// The process-wide module (made on first use in the main thread) and its end.
TBaseImageTransformations* GetBaseImageTransformations();
// The module when it was made, else nullptr (for callers that only borrow its actions).
TBaseImageTransformations* FindBaseImageTransformations();
void FreeBaseImageTransformations();

// ---------------------------------------------------------------------------------------------
// The batch thread

class TTransformationThread : public TWOCThread {
    Q_OBJECT
public:
    // Takes over its own copies of the pending changes and of the orientation list. Made
    // suspended, frees itself once ended.
    TTransformationThread(TBaseImageTransformations* owner, std::unique_ptr<TFileTransformationList> work,
                          TFileOrientationList orientations);
    ~TTransformationThread() override;

    // The caption of the progress display.
    static constexpr char kProgressCaption[] = "Applying selected modification to the images.";
    // Progress kind of the display (message 1225).
    static constexpr uint8_t kProgressKind = 13;

    // False once the thread was stopped or a change failed.
    bool Success() const { return m_success.load(); }

    std::unique_ptr<TFileTransformationList> Work;
    TFileOrientationList Orientations;

protected:
    void Execute() override;

private:
    void Progress(uint8_t kind, float value);
    // Puts the working copy in place of the photo and tells the current page; false when the
    // photo could not be replaced (it stays as it was).
    bool PutInPlace(const QString& photo, const QString& copy);

    TBaseImageTransformations* m_owner;
    std::atomic<bool> m_success{true};
    std::function<void(QObject*)> m_onCancel;
};

} // namespace woc
