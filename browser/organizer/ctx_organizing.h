#pragma once
// The organizer's data module: its actions (keywords, slide show, print order, backup to disc),
// the keyword filter and keyword editor of the organizing page, the keyword save into the
// picture files and the picture backup to disc.
//
// The module works on the folder view through IOrganizerView and reaches the application, the
// dialogs, the settings and the outside world through TOrganizerPorts, so its logic runs
// headless; the organizing page and the backup page only mirror its state (the filter entries,
// the keyword rows, the backup captions) into their controls and call back on user input.
// There is one instance per process (GetCtxOrganizing), freed at program end.
//
// Main thread only. The save guard only keeps a second keyword save from starting while one
// runs (the progress display processes events).

#include "imaging/server/keywords.h"

#include <QAction>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace woc {

class TBackupRegister;

// One picture as the organizer sees it.
struct TOrganizerPicture {
    QString FileName;      // empty: not a file picture
    TKeywordsRef Keywords; // none: not loaded
    bool Selected = false;
};

// The organizer's folder view.
class IOrganizerView {
public:
    virtual ~IOrganizerView() = default;
    // The shown folder, without trailing separator.
    virtual QString Folder() const = 0;
    // Every picture of the folder source, unfiltered.
    virtual std::vector<TOrganizerPicture> SourcePictures() = 0;
    // The pictures the grid shows, in grid order, with their selection.
    virtual std::vector<TOrganizerPicture> GridPictures() = 0;
    // The filter every picture of the source passes before the grid shows it; empty: none.
    virtual void SetFilter(std::function<bool(const TOrganizerPicture&)> filter) = 0;
    // Shows the source's pictures again through the filter (no rescan).
    virtual void Reload() = 0;
    // Clears the selection and selects the pictures with these file names.
    virtual void SelectFiles(const QStringList& fileNames) = 0;
};

// The disc recorder as the backup uses it.
class IBackupRecorder {
public:
    virtual ~IBackupRecorder() = default;
    virtual QStringList Recorders() = 0;
    virtual void SelectRecorder(const QString& name) = 0;
    virtual void SetMultisessionMode(uint8_t mode) = 0;
    virtual void SetAllowDVD(bool allow) = 0;
    // Whether the medium takes `neededKB` kilobytes; the medium's description and whether it is
    // rewritable come back.
    virtual bool CheckMedium(bool interactive, QString& info, bool& erasable, int64_t neededKB) = 0;
    // Starts erasing; OnEraseFinished reports the end.
    virtual void EraseMedium() = 0;
    virtual void ResetFileSet() = 0;
    virtual void ImportLastSession() = 0;
    virtual void AddFile(const QString& sourceFile, const QString& discPath) = 0;
    // Starts writing; OnFinished reports the end (code 0 success).
    virtual void StartWrite(bool finalize, bool reload, const QString& volumeLabel) = 0;

    std::function<void(const QString& text, int32_t code)> OnEraseFinished;
    std::function<void(const QString& text, int32_t code)> OnFinished;
};

// Where the module reaches beyond itself. A port left empty does nothing (and answers "no").
struct TOrganizerPorts {
    std::function<QByteArray(const QByteArray& name)> Setting;
    // The application's message dialog and its Yes/No question (true: first answer).
    std::function<void(const QString& text)> ShowMessage;
    std::function<bool(const QString& title, const QString& text)> AskYesNo;
    std::function<bool(int32_t action, const QString& arguments)> ExecuteAction;
    // The progress display: a fraction and the abort callback; hidden again.
    std::function<void(double fraction, const std::function<void()>& onAbort)> ShowProgress;
    std::function<void()> HideProgress;
    // Milliseconds of a monotonic clock and a pause (events are served meanwhile).
    std::function<int64_t()> NowMs;
    std::function<void(int milliseconds)> Pause;
    // A value of the per-user or system-wide settings (group path and value name); none when
    // missing.
    std::function<std::optional<QString>(bool systemScope, const QString& key, const QString& name)> ReadRegistryValue;
    std::function<bool(const QString& program, const QStringList& arguments)> StartProgram;
    std::function<bool(const QString& url)> OpenUrl;
    // Shows the organizing page; false when the current page refused to be left.
    std::function<bool()> ShowOrganizingPage;
    // The current view's pictures (all or the selected ones) and whether it has any.
    std::function<QStringList(bool all)> CurrentViewFiles;
    std::function<int()> CurrentViewImageCount;
    // The catalogue's "Prints" is available for the cart (tells the user when not); adding the
    // files as prints, marking the prints list for rebuilding and unchecking "Include
    // subdirectories".
    std::function<bool()> CheckPrintsProduct;
    std::function<void(const QStringList& files)> AddPrints;
    std::function<bool()> CheckDiscRecorder;
    std::function<void(const QStringList& files)> RunSlideShow;
    // The rename-keyword dialog prefilled with the text; true on OK with the edited text.
    std::function<bool(QString& text)> AskKeywordName;
    // The folder tree's root: the desktop or the home folder (the folder's pictures show); the
    // picture clipboard as the source while the organizing page is the current page; the root
    // set to the home folder. The application's current view loaded when it is empty.
    std::function<bool()> TreeRootShowsFolders;
    std::function<bool()> ClipboardSourceOnOrganizingPage;
    std::function<void()> SetTreeRootToHomeFolder;
    std::function<void()> LoadCurrentViewIfEmpty;
    // The backup register's file; empty: none is kept.
    QString BackupRegisterFile;
};

// The external photo manager's setting "external_manager_registrykey" as a value path.
struct TRegistryValuePath {
    bool SystemScope = false; // "HKEY_LOCAL_MACHINE" first
    QString Key;              // the components between, joined by "/"
    QString ValueName;        // the last component
};
// None for a path with fewer than two components.
std::optional<TRegistryValuePath> ParseRegistryValuePath(const QString& path);

// The rules of the organizing page's edit button and double click.
bool EditingNeedsExactlyOneSelectedPicture(int selectedCount);
bool DoubleClickEditsPicture(bool pictureSelected);

// "Backup YYYY-MM-DD HH-MM".
QString BackupFolderName(const QDateTime& when);

class TCtxOrganizing : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(TCtxOrganizing)

public:
    explicit TCtxOrganizing(TOrganizerPorts ports, QObject* parent = nullptr);
    ~TCtxOrganizing() override;

    TOrganizerPorts& Ports() { return PortsValue; }

    // ---- actions
    QAction* NewKeywordAction;
    QAction* SlideStartAction;
    QAction* BackupAction;
    QAction* OrderPrintsAction;
    QAction* WriteDiscAction;
    QAction* UpdateMediaInfoAction;
    QAction* EraseMediumAction;
    QAction* CloseBackupAction;
    QAction* SelectAllKeywordsAction;
    QAction* SelectNoKeywordAction;

    // ---- opening
    void OpenOrganizer();
    // The view the organizer works on (the page's folder view); nullptr unbinds.
    void SetView(IOrganizerView* view);
    IOrganizerView* View() const { return ViewValue; }
    // Folder view events.
    void FolderScanFinished();
    void BeforeDirChange();

    // ---- keyword filter
    struct TFilterEntry {
        QString Keyword; // empty: the pictures without a keyword
        int Count = 0;
        QString Caption;
        bool Checked = true;
    };
    const std::vector<TFilterEntry>& FilterEntries() const { return Filter; }
    const QStringList& KeywordList() const { return Keywords; }
    bool HasNoKeywordEntry() const { return NoKeywordEntry; }
    bool KeywordFilter(const TOrganizerPicture& picture) const;
    void RebuildKeywordFilter(bool reload);
    // The page's check list changed entry `index`.
    void SetFilterChecked(int index, bool checked);
    void FilterChanged();

    // ---- keyword editor
    struct TKeywordRow {
        QString Keyword;
        int SelectedCount = 0; // selected file pictures carrying it
        QString LabelStyle;    // KeywordLabelStyle, + "Sel" when SelectedCount > 0
        QString CountCaption;  // KeywordCountFormat with the count
        bool AddEnabled = false;
        bool RemoveEnabled = false;
    };
    const std::vector<TKeywordRow>& KeywordRows() const { return Rows; }
    QString KeywordCountFormat = QStringLiteral("(%d)");
    QString KeywordLabelStyle = QStringLiteral("KeywordList");
    void UpdateKeywordEditor();
    void AssignKeyword(const QString& keyword, bool add);
    void RenameKeyword(const QString& oldKeyword, const QString& newKeyword);
    // A click on row `index`'s label: the rename dialog.
    void KeywordLabelClick(int index);
    void SaveKeywords();
    void UpdateActions();
    void ReselectRemembered();
    // The new-keyword edit's text.
    void NewKeywordEditChanged(const QString& text);
    QString NewKeywordText() const { return NewKeywordTextValue; }
    bool NewKeywordEditEnabled() const { return NewKeywordEditEnabledValue; }

    std::function<void()> OnUpdateImageViewControls;
    // The page's folder button follows the tree's root; the page shows the folder's pictures
    // (not the imported ones) and makes their view the application's current one.
    std::function<void()> OnUpdateFolderButton;
    std::function<void()> OnShowFolderPictures;
    // After a change of the picture source: the folder's pictures, the clipboard source replaced
    // by the home folder on the organizing page.
    void ShowFolderView();

    // ---- backup to disc
    enum TBackupState : uint8_t { bsIdle = 0, bsErasing = 1, bsWriting = 2, bsWritten = 3 };
    struct TBackupTotals {
        int32_t Count = 0;
        int64_t Bytes = 0;
    };
    // Binds the recorder (nullptr unbinds); the backup page registers it before PrepareBackup.
    void SetBackupRecorder(IBackupRecorder* recorder);
    void PrepareBackup();
    // 0 count, 1 add to the disc, 2 mark as saved.
    void ScanBackupFiles(int operation);
    void SetBackupState(TBackupState state);
    TBackupState BackupState() const { return BackupStateValue; }
    bool IsBackupIdle() const { return BackupStateValue == bsIdle || BackupStateValue == bsWritten; }
    const std::array<TBackupTotals, 3>& BackupTotals() const { return Totals; }
    // The chosen mode: 0 not yet saved, 1 all, 2 selected.
    int BackupMode = 0;
    bool CloseMedium = false;
    // "%d data - %.1f MB" of a mode.
    QString BackupTotalsText(int mode) const;
    QString MediumInfo() const { return MediumInfoValue; }
    QString BurnStatus() const { return BurnStatusValue; }
    bool WritePossible() const { return WritePossibleValue; }
    bool MediumIsErasable() const { return MediumIsErasableValue; }
    // The backup page's controls follow these (state changes, captions, texts).
    std::function<void()> OnBackupChanged;
    // The moment the backup folder is named after; empty: now.
    std::function<QDateTime()> BackupClock;

    void UpdateMediaInfoActionExecute();
    void UpdateMediaInfoActionUpdate();
    void EraseMediumActionExecute();
    void WriteDiscActionExecute();
    void CloseBackupActionExecute();
    void EraseFinished(const QString& text, int32_t code);
    void BackupFinished(const QString& text, int32_t code);

    // ---- the other actions
    void SlideStartActionExecute();
    void OrderPrintsActionExecute();
    void BackupActionExecute();
    void BackupActionUpdate();
    void NewKeywordActionExecute();
    void NewKeywordActionUpdate();

Q_SIGNALS:
    void KeywordFilterRebuilt();
    void KeywordRowsChanged();

private:
    void BackupChanged();
    bool FileNeedsBackup(const QString& fileName) const;
    TBackupRegister& Register();

    TOrganizerPorts PortsValue;
    IOrganizerView* ViewValue = nullptr;
    QStringList Keywords;             // sorted, the empty keyword first
    std::vector<int> KeywordCounts;   // per entry of Keywords
    bool NoKeywordEntry = false;
    std::vector<TFilterEntry> Filter; // in Keywords' order
    bool KeywordsChanged = false;
    std::optional<QStringList> RememberedSelection;
    std::vector<TKeywordRow> Rows;
    bool SaveRunning = false;
    bool SaveAborted = false;
    QString NewKeywordTextValue;
    bool NewKeywordEditEnabledValue = false;

    IBackupRecorder* Recorder = nullptr;
    TBackupState BackupStateValue = bsIdle;
    std::array<TBackupTotals, 3> Totals{};
    bool WritePossibleValue = false;
    bool MediumIsErasableValue = false;
    QString MediumInfoValue;
    QString BurnStatusValue;
    std::unique_ptr<TBackupRegister> RegisterValue;
};

// The process-wide module: made by the program at start with its ports; nullptr before.
TCtxOrganizing* GetCtxOrganizing();
void SetCtxOrganizing(std::unique_ptr<TCtxOrganizing> module);
// Frees it (program end).
void FreeCtxOrganizing();

} // namespace woc
