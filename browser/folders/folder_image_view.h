#pragma once
// The folder image view: the image grid that fills itself from a folder of picture files (or,
// in clipboard mode, from files handed to it), groups its cells with its own grouping engine,
// offers copy, cut, paste and delete on the selected files, takes part in drag and drop with the
// program's views and other programs, shows a rich hint per picture and keeps the list of the
// pictures that carry an EXIF orientation for the rotation bar.
//
// Main thread. The folder scan runs on the image server's threads; the orientation scan on its
// own thread, which hands its list over on the main thread.

#include "browser/folders/group_images_engine.h"
#include "browser/grid/image_view.h"
#include "controls/dragdrop/drag_objects.h"
#include "foundation/xml/value_types.h"

#include <QAction>
#include <QEvent>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class QMimeData;

namespace woc {

class TImageGridAdapter;
class TImageSource;

// The content mode and the drag behaviour set are the drag objects' (one definition for every view).

// File operations of the view.
enum : int {
    kImageViewCopy = 0,
    kImageViewPaste = 1,
    kImageViewCut = 2,
    kImageViewDelete = 3,
    kImageViewSelectAll = 5,
};

// The event a folder source may post to hand a finished scan over.
inline constexpr QEvent::Type kScanHandOverEvent = static_cast<QEvent::Type>(QEvent::User + 2026);

// The sorted, case-insensitive extension list of a format set (".jpg,.jpeg").
QStringList FormatSetExtensions(const QString& formatSet);
// The hint lines of a picture file: name, dimensions and, extended, the size (when known, not
// negative) and the keywords, trimmed; CR LF between lines.
QString BuildFileHintText(const QString& fileName, int width, int height, bool extended, int64_t fileSize,
                          const QStringList& keywords);

class TImageViewEx : public TImageView {
    Q_OBJECT

public:
    explicit TImageViewEx(QWidget* parent = nullptr);
    ~TImageViewEx() override;

    // ---- published properties
    const QString& FormatSet() const { return FormatSetValue; }
    void SetFormatSet(const QString& formatSet);
    bool KeywordsNeeded() const { return KeywordsNeededValue; }
    void SetKeywordsNeeded(bool needed);
    void SetIncludeSubfolders(bool include) override;
    bool GetIncludeSubfolders() const { return IncludeSubfoldersValue; }
    uint8_t DragBehaviour() const { return DragBehaviourValue; }
    void SetDragBehaviour(uint8_t behaviour);
    bool ShowExtendedHint = false;
    bool RefreshOnFileChange = true;
    bool FreePlacing = false;
    TContentMode ContentMode = cmDirectory;
    bool SortedDragDropObjects = true;
    double ZoomFactor = 1.0;

    std::function<void(TImageViewEx*)> OnRefresh;
    std::function<void(TImageViewEx*)> OnScanFinished;
    std::function<void(TImageViewEx*)> OnBeforeDirChange;
    std::function<void(TImageViewEx*)> OnOrientationScanFinished;

    // ---- folder
    const QString& Folder() const { return FolderValue; }
    void SetFolder(const QString& path);
    // The shown folder was renamed: follow it without announcing a folder change.
    void ChangeFolderPath(const QString& path);
    void ReloadFolder(bool forceRescan);
    void LoadIfEmpty();
    void StopScan(bool wait);
    TImageSource* ImageSource() const { return Source; }
    bool ScanRunning() const { return ScanRunningValue; }
    bool ScanFinished() const { return ScanFinishedValue; }

    // ---- content
    void ClearImages();
    // Pictures of the existing files among the names (a file that cannot be read is skipped);
    // appended (skipping, without case, names shown already) or replacing the content.
    void AddImageFiles(const QStringList& fileNames, bool append, bool skipPresent);
    // The cells own the added pictures (taken out of the list).
    void AddImageObjects(TAbstractImageList& images, bool skipPresent);
    bool IsImageSelected(int index) const;

    // ---- file operations (copy 0, paste 1, cut 2, delete 3, select all 5)
    // Without files the selected pictures; an empty given list does nothing.
    void DoFileOperation(int operation, const QStringList* files = nullptr);
    bool CanDoFileOperation(int operation) const;

    // ---- drag and drop
    // What a drop of the data with these keys would do here; Qt::IgnoreAction when refused.
    Qt::DropAction DropEffect(const QMimeData* data, Qt::KeyboardModifiers keys) const;
    // Carries the drop out; false when refused.
    bool DropData(const QMimeData* data, Qt::KeyboardModifiers keys, const QPoint& pos);

    // ---- orientation
    // The pictures of the shown folder whose EXIF orientation is not 1, as of the last finished
    // orientation scan.
    const TOrientationFileList& OrientationFiles() const { return Orientations; }
    bool OrientationScanRunning() const { return OrientationThread.joinable(); }
    // Restarts the scan for the pictures now shown; an earlier scan is stopped and its result
    // dropped.
    void StartOrientationScan();
    void SetRotationControl(IImageRotationBar* bar);
    bool HasRotationControl() const { return RotationControl != nullptr; }
    IImageRotationBar* RotationBar() override { return RotationControl; }
    // The view as the rotation module's picture grid (made on first use).
    IImageGridView* RotationGridView() override;

    TGroupImagesEngine& Engine() { return *GroupImagesEngine; }
    bool FreePlacingWanted = false;

    // ---- grid steps
    void BuildImageHint(TImageInfo* cell) override;
    void StartImageDrag() override;
    void InvalidateCell(TImageInfo* cell) override;
    void SetImages(TAbstractImageList& images, bool ownsImages) override;
    void AddImages(const TAbstractImageList& images) override;
    void RemoveImages(const TAbstractImageList& images) override;
    void ImagesChanged(const TAbstractImageList& images) override;
    void SourceCleared(TImageSource* source) override;

protected:
    // The cells the rotation module marked through the grid adapter.
    bool IsCellBusy(const TImageInfo* cell) const override;
    bool event(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;

private:
    void ClearDropMarker();
    void StartFolderScan(bool forceRescan);
    void EndOfScan();
    void TakeSourceImages();
    void Grouped();
    void StopOrientationScan();
    // The orientation thread's result, in the view's thread; a result of an earlier scan is dropped.
    void OrientationScanDone(const std::shared_ptr<TOrientationFileList>& list, uint32_t generation);
    // The files an operation works on, relative to their base folder.
    bool OperationFiles(const QStringList* files, QString& baseFolder, QStringList& relative);

    QString FormatSetValue;
    QStringList Extensions; // sorted, folded
    bool KeywordsNeededValue = false;
    bool IncludeSubfoldersValue = false;
    uint8_t DragBehaviourValue = 0;
    QString FolderValue;
    TImageSource* Source = nullptr;
    bool ScanRunningValue = false;
    bool ScanFinishedValue = false;
    uint8_t SavedGroupCriterion = 0;
    uint8_t SavedSortCriterion = 0;
    uint8_t SavedGroupOrder = 0;
    uint8_t SavedSortOrder = 0;
    uint32_t ScanGeneration = 0;
    std::unique_ptr<TGroupImagesEngine> GroupImagesEngine;
    std::unique_ptr<TImageInfoListItems> EngineItems;
    TOrientationFileList Orientations;
    std::thread OrientationThread;
    std::shared_ptr<std::atomic<bool>> OrientationStop;
    uint32_t OrientationGeneration = 0;
    IImageRotationBar* RotationControl = nullptr;
    std::unique_ptr<TImageGridAdapter> GridAdapter;
};

// ---------------------------------------------------------------------------------------------
// Actions bound to a view; each does nothing and is disabled without one.

class TImageViewAction : public QAction {
    Q_OBJECT

public:
    TImageViewAction(const QString& caption, const QKeySequence& shortcut, QObject* parent = nullptr);
    QPointer<TImageViewEx> ImageView;
    // Enables the action by its rule.
    void UpdateTarget();
    virtual void ExecuteTarget();

protected:
    virtual bool Enabled(TImageViewEx& view) const = 0;
    virtual void Run(TImageViewEx& view) = 0;
};

class TImageViewCopy : public TImageViewAction {
public:
    explicit TImageViewCopy(QObject* parent = nullptr);

protected:
    bool Enabled(TImageViewEx& view) const override { return view.CanDoFileOperation(kImageViewCopy); }
    void Run(TImageViewEx& view) override { view.DoFileOperation(kImageViewCopy); }
};

class TImageViewCut : public TImageViewAction {
public:
    explicit TImageViewCut(QObject* parent = nullptr);

protected:
    bool Enabled(TImageViewEx& view) const override { return view.CanDoFileOperation(kImageViewCut); }
    void Run(TImageViewEx& view) override { view.DoFileOperation(kImageViewCut); }
};

class TImageViewPaste : public TImageViewAction {
public:
    explicit TImageViewPaste(QObject* parent = nullptr);

protected:
    bool Enabled(TImageViewEx& view) const override { return view.CanDoFileOperation(kImageViewPaste); }
    void Run(TImageViewEx& view) override { view.DoFileOperation(kImageViewPaste); }
};

class TImageViewDelete : public TImageViewAction {
public:
    explicit TImageViewDelete(QObject* parent = nullptr);

protected:
    bool Enabled(TImageViewEx& view) const override { return view.CanDoFileOperation(kImageViewDelete); }
    // The selection is left empty even when the deletion was declined.
    void Run(TImageViewEx& view) override;
};

class TImageViewSelectAll : public TImageViewAction {
public:
    explicit TImageViewSelectAll(QObject* parent = nullptr);

protected:
    bool Enabled(TImageViewEx& view) const override { return view.CanDoFileOperation(kImageViewSelectAll); }
    void Run(TImageViewEx& view) override { view.DoFileOperation(kImageViewSelectAll); }
};

class TImageViewRefresh : public TImageViewAction {
public:
    explicit TImageViewRefresh(QObject* parent = nullptr);
    bool ForceReScan = false;

protected:
    bool Enabled(TImageViewEx&) const override { return true; }
    void Run(TImageViewEx& view) override { view.ReloadFolder(ForceReScan); }
};

} // namespace woc
