/*
 * Organizes a folder's pictures by keyword: it counts the keywords they carry, filters the view by
 * the checked ones, and edits keywords and writes them into the picture files. AssignKeyword and
 * RenameKeyword change the pictures' keyword objects, SaveKeywords writes them and gives up what
 * was not written, RebuildKeywordFilter counts anew, and the view reloads through KeywordFilter.
 * Keywords and Filter are parallel lists matched by index, so they are always rebuilt together.
 * The slide show, print and backup actions are short checks that hand over to a port, and a
 * missing port ends or skips the step.
 */
#include "browser/organizer/ctx_organizing.h"

#include "app/core/language_texts.h"
#include "browser/organizer/backup_register.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <map>

namespace woc {

namespace {

// A keyword save retries a failing write once after this pause, at most this often per save.
constexpr int kSaveRetryPauseMs = 500;
// The limit covers the whole save, not each file. Five failing files therefore cost at most 5 x
// 500 ms = 2.5 s of pauses, and a sixth gets no second try.
constexpr int kMaxSaveRetries = 5;
// The progress display appears once the save is estimated to take longer than this; the
// estimate is made only after this much time has passed.
constexpr int64_t kProgressEstimateMs = 3000;
constexpr int64_t kEstimateAfterMs = 300;

constexpr int32_t kActionPrints = 4;
constexpr int32_t kActionCdBackup = 49;

// Get, Set and Free all go through this one owner. Being a function-local static, it is built on
// first use and does not depend on the initialization order of other globals.
std::unique_ptr<TCtxOrganizing>& Instance()
{
    static std::unique_ptr<TCtxOrganizing> instance;
    return instance;
}

// Replaces every "%d" in a copy of the format, so "(%d)" with 3 gives "(3)". A format without the
// placeholder comes back unchanged.
QString FormatCount(const QString& format, int count)
{
    QString text = format;
    return text.replace(QLatin1String("%d"), QString::number(count));
}

// Keywords that are not loaded and a loaded but empty list both count as "no keywords".
bool HasKeywords(const TOrganizerPicture& picture)
{
    return picture.Keywords && picture.Keywords->GetCount() > 0;
}

QAction* MakeAction(QObject* parent, const char* name, const QString& caption, const QString& hint = {})
{
    auto* action = new QAction(caption, parent);
    action->setObjectName(QLatin1String(name));
    // Without a tooltip of its own, a QAction shows its caption text as the tooltip.
    if (!hint.isEmpty())
        action->setToolTip(hint);
    return action;
}

} // namespace

// Splits at either kind of slash and drops blank components.
// "HKEY_LOCAL_MACHINE\Software\Lab\Path" gives SystemScope true, Key "Software/Lab" and ValueName
// "Path"; with only a root and a name, Key is empty.
std::optional<TRegistryValuePath> ParseRegistryValuePath(const QString& path)
{
    QStringList parts = QString(path).replace(QLatin1Char('/'), QLatin1Char('\\')).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (QString& part : parts)
        part = part.trimmed();
    // Components of spaces only pass SkipEmptyParts and become empty through the trimming above,
    // so they are removed before the count is checked.
    parts.removeAll(QString());
    if (parts.size() < 2)
        return std::nullopt;
    TRegistryValuePath result;
    // The root has to be read before removeFirst drops it. The size check guarantees that it is
    // still there after takeLast has removed the value name.
    result.SystemScope = parts.front().compare(QLatin1String("HKEY_LOCAL_MACHINE"), Qt::CaseInsensitive) == 0;
    result.ValueName = parts.takeLast();
    parts.removeFirst(); // the root: any other names the user's own settings
    result.Key = parts.join(QLatin1Char('/'));
    return result;
}

bool EditingNeedsExactlyOneSelectedPicture(int selectedCount)
{
    return selectedCount == 1;
}

bool DoubleClickEditsPicture(bool pictureSelected)
{
    return pictureSelected;
}

// The time is written with a hyphen, 14:05 as "14-05", because a colon is not allowed in Windows
// file names. Two calls within the same minute give the same name.
QString BackupFolderName(const QDateTime& when)
{
    return QStringLiteral("Backup %1").arg(when.toString(QStringLiteral("yyyy-MM-dd HH-mm")));
}

TCtxOrganizing* GetCtxOrganizing()
{
    return Instance().get();
}

void SetCtxOrganizing(std::unique_ptr<TCtxOrganizing> module)
{
    Instance() = std::move(module);
}

// Destroys the module at a moment the program chooses; otherwise it would live until static
// destruction. GetCtxOrganizing returns nullptr afterwards.
void FreeCtxOrganizing()
{
    Instance().reset();
}

TCtxOrganizing::TCtxOrganizing(TOrganizerPorts ports, QObject* parent)
    : QObject(parent)
    , PortsValue(std::move(ports))
{
    NewKeywordAction = MakeAction(this, "NewKeywordAction", TranslateText("Create"), TranslateText("Add keyword"));
    SlideStartAction = MakeAction(this, "SlideStartAction", TranslateText("Show as slide show"), TranslateText("Show pictures in slideshow"));
    BackupAction = MakeAction(this, "BackupAction", TranslateText("Burn backup on CD"), TranslateText("Create backup copies of your pictures"));
    OrderPrintsAction = MakeAction(this, "OrderPrintsAction", TranslateText("Add to print order"), TranslateText("Order prints of selected pictures"));
    WriteDiscAction = MakeAction(this, "WriteDiscAction", TranslateText("Write CD"));
    UpdateMediaInfoAction = MakeAction(this, "UpdateMediaInfoAction", TranslateText("Refresh"));
    EraseMediumAction = MakeAction(this, "EraseMediumAction", TranslateText("Delete"));
    CloseBackupAction = MakeAction(this, "CloseBackupAction", TranslateText("Cancel"));
    SelectAllKeywordsAction = MakeAction(this, "SelectAllKeywordsAction", TranslateText("All"));
    SelectNoKeywordAction = MakeAction(this, "SelectNoKeywordAction", TranslateText("None"));

    // Every handler is a boundary of Qt's event dispatch: nothing may pass it.
    const auto bind = [this](QAction* action, void (TCtxOrganizing::*handler)()) {
        // The action is the sender and the module the context object, so Qt drops the connection
        // when either one is destroyed. The handler pointer is captured by value because it is a
        // parameter of bind, which has returned long before the action triggers.
        connect(action, &QAction::triggered, this, [this, handler] {
            try {
                (this->*handler)();
            } catch (const std::exception& e) {
                LogWide(QStringLiteral("Organizer action failed: %1").arg(QString::fromUtf8(e.what())));
            }
        });
    };
    bind(NewKeywordAction, &TCtxOrganizing::NewKeywordActionExecute);
    bind(SlideStartAction, &TCtxOrganizing::SlideStartActionExecute);
    bind(BackupAction, &TCtxOrganizing::BackupActionExecute);
    bind(OrderPrintsAction, &TCtxOrganizing::OrderPrintsActionExecute);
    bind(WriteDiscAction, &TCtxOrganizing::WriteDiscActionExecute);
    bind(UpdateMediaInfoAction, &TCtxOrganizing::UpdateMediaInfoActionExecute);
    bind(EraseMediumAction, &TCtxOrganizing::EraseMediumActionExecute);
    bind(CloseBackupAction, &TCtxOrganizing::CloseBackupActionExecute);
    // The entries are changed directly rather than through SetFilterChecked, so the view reloads
    // once and not once per entry. The signal comes first, so that the page can redraw its check
    // marks.
    connect(SelectAllKeywordsAction, &QAction::triggered, this, [this] {
        for (TFilterEntry& entry : Filter)
            entry.Checked = true;
        Q_EMIT KeywordFilterRebuilt();
        FilterChanged();
    });
    connect(SelectNoKeywordAction, &QAction::triggered, this, [this] {
        for (TFilterEntry& entry : Filter)
            entry.Checked = false;
        Q_EMIT KeywordFilterRebuilt();
        FilterChanged();
    });
    // These start disabled because there is nothing to act on yet: RebuildKeywordFilter enables
    // the first two once entries exist, NewKeywordActionUpdate the third once pictures are
    // selected and a text is typed.
    SelectAllKeywordsAction->setEnabled(false);
    SelectNoKeywordAction->setEnabled(false);
    NewKeywordAction->setEnabled(false);
}

TCtxOrganizing::~TCtxOrganizing()
{
    // The filter held by the view captures this module, and the view is not owned here and may
    // live on, so the filter is taken back.
    if (ViewValue)
        ViewValue->SetFilter({});
    // The recorder is not owned either. With its callbacks cleared, an erase or write that ends
    // later no longer calls back.
    if (Recorder) {
        Recorder->OnEraseFinished = nullptr;
        Recorder->OnFinished = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Opening

void TCtxOrganizing::OpenOrganizer()
{
    const QString managerPath =
        PortsValue.Setting ? QString::fromUtf8(PortsValue.Setting("external_manager_registrykey")).trimmed() : QString();
    // A configured external manager replaces the organizing page entirely: this branch returns in
    // every case, even when neither a program nor a web page could be opened.
    if (!managerPath.isEmpty()) {
        // The lab's own photo manager: its program is named by a settings value that any program
        // of the user can set, so only an existing executable file runs, without a shell.
        QString program;
        if (const auto path = ParseRegistryValuePath(managerPath); path && PortsValue.ReadRegistryValue) {
            if (const auto value = PortsValue.ReadRegistryValue(path->SystemScope, path->Key, path->ValueName))
                program = value->trimmed();
        }
        // An unparsable path, a missing value and an unusable file all end in the same fallback,
        // the download page. A relative path is refused because it would depend on the current
        // directory.
        const QFileInfo info(program);
        if (!program.isEmpty() && info.isAbsolute() && info.isFile() && info.isExecutable()) {
            if (PortsValue.StartProgram)
                PortsValue.StartProgram(info.absoluteFilePath(), {});
        } else if (PortsValue.OpenUrl && PortsValue.Setting) {
            PortsValue.OpenUrl(QString::fromUtf8(PortsValue.Setting("external_manager_download_url")).trimmed());
        }
        return;
    }
    // A missing port counts as a refusal, just like a page that would not be left. Nothing of the
    // filter is touched then.
    if (!PortsValue.ShowOrganizingPage || !PortsValue.ShowOrganizingPage())
        return;
    // The main window's own step for a page change it did not dispatch (navigation marks).
    if (PortsValue.ExecuteAction)
        PortsValue.ExecuteAction(0, {});
    RebuildKeywordFilter(false);
    // Only now is the page the current one, which the clipboard source's reset asks for.
    ShowFolderView();
}

// Keeps a plain pointer without ownership. The old view is still called here to remove its filter,
// so a view must be unbound with nullptr or replaced before it is destroyed.
void TCtxOrganizing::SetView(IOrganizerView* view)
{
    if (ViewValue == view)
        return;
    if (ViewValue)
        ViewValue->SetFilter({});
    ViewValue = view;
    if (ViewValue)
        ViewValue->SetFilter([this](const TOrganizerPicture& picture) { return KeywordFilter(picture); });
}

// Filter still describes the old folder at this point, and KeywordFilter would hide pictures whose
// keywords are not in its list. FolderScanFinished puts the filter back.
void TCtxOrganizing::BeforeDirChange()
{
    // The next folder's pictures are all shown until its scan finished and its keywords are known.
    if (ViewValue)
        ViewValue->SetFilter({});
}

void TCtxOrganizing::FolderScanFinished()
{
    if (ViewValue)
        ViewValue->SetFilter([this](const TOrganizerPicture& picture) { return KeywordFilter(picture); });
    RebuildKeywordFilter(false);
    // Cleared only after the rebuild, which reads the flag to decide whether the check states
    // carry over.
    KeywordsChanged = false;
    UpdateActions();
    // Comes last, when the folder's pictures are loaded and can be selected again by file name.
    ReselectRemembered();
}

// ---------------------------------------------------------------------------------------------
// Keyword filter

bool TCtxOrganizing::KeywordFilter(const TOrganizerPicture& picture) const
{
    // Before the folder's keywords are known there is nothing to choose from: everything shows.
    if (Filter.empty())
        return true;
    // Binary search works because Keywords comes from a std::map and has the same case-sensitive
    // order. A keyword that is not in the list counts as unchecked.
    const auto checked = [this](const QString& keyword) {
        const auto it = std::lower_bound(Keywords.begin(), Keywords.end(), keyword);
        if (it == Keywords.end() || *it != keyword)
            return false;
        const auto index = static_cast<size_t>(it - Keywords.begin());
        return index < Filter.size() && Filter[index].Checked;
    };
    if (!picture.FileName.isEmpty() && HasKeywords(picture)) {
        const QStringList own = picture.Keywords->GetKeywords();
        // One checked keyword is enough. A picture with "cat" and "dog" stays visible while only
        // "dog" is checked.
        return std::any_of(own.begin(), own.end(), checked);
    }
    // Pictures without keywords, and pictures without a file name, depend on the entry for the
    // empty keyword. If the folder has no such entry, they are hidden.
    return checked(QString());
}

void TCtxOrganizing::RebuildKeywordFilter(bool reload)
{
    BackupAction->setEnabled(false);
    UpdateActions();
    BackupActionUpdate();

    // Check states survive only a rebuild after the user's own changes; a new folder starts with
    // everything checked.
    std::optional<std::map<QString, bool>> states;
    if (reload || KeywordsChanged) {
        states.emplace();
        for (const TFilterEntry& entry : Filter)
            states->emplace(entry.Keyword, entry.Checked);
    }

    std::map<QString, int> counts; // sorted, case-sensitive; the empty keyword first
    NoKeywordEntry = false;
    if (ViewValue) {
        // Counts the unfiltered source, not the grid; otherwise unchecking a keyword would remove
        // its own entry from the list.
        for (const TOrganizerPicture& picture : ViewValue->SourcePictures()) {
            if (!HasKeywords(picture)) {
                if (!picture.FileName.isEmpty()) {
                    ++counts[QString()];
                    NoKeywordEntry = true;
                }
                continue;
            }
            for (const QString& keyword : picture.Keywords->GetKeywords()) {
                if (!keyword.isEmpty())
                    ++counts[keyword];
            }
        }
    }
    Keywords.clear();
    KeywordCounts.clear();
    Filter.clear();
    for (const auto& [keyword, count] : counts) {
        Keywords << keyword;
        KeywordCounts.push_back(count);
        TFilterEntry entry;
        entry.Keyword = keyword;
        entry.Count = count;
        entry.Caption = QStringLiteral("%1 (%2)").arg(keyword.isEmpty() ? TranslateText("Photos without a keyword") : keyword).arg(count);
        if (states) {
            const auto it = states->find(keyword);
            // A keyword that was not in the old list, such as one just added, starts checked so
            // that its pictures do not vanish.
            entry.Checked = it == states->end() || it->second;
        }
        Filter.push_back(entry);
    }
    SelectAllKeywordsAction->setEnabled(!Filter.empty());
    SelectNoKeywordAction->setEnabled(!Filter.empty());
    Q_EMIT KeywordFilterRebuilt();
    // Must follow the filling of Filter, since the reload runs every picture through
    // KeywordFilter.
    if (reload)
        FilterChanged();
    UpdateKeywordEditor();
}

// An unchanged state returns early, so a page that sets its check boxes from these entries and
// reports them back causes no further reload.
void TCtxOrganizing::SetFilterChecked(int index, bool checked)
{
    if (index < 0 || index >= static_cast<int>(Filter.size()) || Filter[static_cast<size_t>(index)].Checked == checked)
        return;
    Filter[static_cast<size_t>(index)].Checked = checked;
    FilterChanged();
}

void TCtxOrganizing::FilterChanged()
{
    // Makes the next RebuildKeywordFilter keep the check states, even when it is called without
    // reload.
    KeywordsChanged = true;
    if (ViewValue)
        ViewValue->Reload();
}

// ---------------------------------------------------------------------------------------------
// Keyword editor

void TCtxOrganizing::UpdateKeywordEditor()
{
    if (ViewValue) {
        std::vector<TOrganizerPicture> selected;
        for (TOrganizerPicture& picture : ViewValue->GridPictures()) {
            if (picture.Selected && !picture.FileName.isEmpty())
                selected.push_back(std::move(picture));
        }
        Rows.clear();
        for (const QString& keyword : Keywords) {
            if (keyword.isEmpty())
                continue;
            TKeywordRow row;
            row.Keyword = keyword;
            for (const TOrganizerPicture& picture : selected) {
                if (picture.Keywords && picture.Keywords->GetKeywords().contains(keyword))
                    ++row.SelectedCount;
            }
            row.CountCaption = FormatCount(KeywordCountFormat, row.SelectedCount);
            row.LabelStyle = row.SelectedCount > 0 ? KeywordLabelStyle + QLatin1String("Sel") : KeywordLabelStyle;
            // With an empty selection this is 0 < 0, so adding stays disabled.
            row.AddEnabled = row.SelectedCount < static_cast<int>(selected.size());
            row.RemoveEnabled = row.SelectedCount > 0;
            Rows.push_back(row);
        }
        Q_EMIT KeywordRowsChanged();
    }
    UpdateActions();
}

// Changes only the selected pictures of the grid. The picture records are copies, but SaveKeywords
// fetches them anew and finds the edits through IsModified, so the Keywords reference must lead to
// the same object in both.
void TCtxOrganizing::AssignKeyword(const QString& keyword, bool add)
{
    if (!ViewValue || keyword.trimmed().isEmpty())
        return;
    QStringList remembered;
    for (const TOrganizerPicture& picture : ViewValue->GridPictures()) {
        if (!picture.Selected)
            continue;
        remembered << picture.FileName;
        if (!picture.Keywords || picture.FileName.isEmpty())
            continue;
        if (add)
            picture.Keywords->AddKeyword(keyword.trimmed());
        else
            picture.Keywords->RemoveKeyword(keyword);
    }
    // Stored before the save because the save ends by reloading the view. ReselectRemembered uses
    // it up after the next finished scan.
    RememberedSelection = remembered;
    SaveKeywords();
}

// Works on all source pictures that carry the old keyword, including those the filter hides,
// unlike AssignKeyword, which follows the selection.
void TCtxOrganizing::RenameKeyword(const QString& oldKeyword, const QString& newKeyword)
{
    if (!ViewValue || oldKeyword == newKeyword || newKeyword.trimmed().isEmpty())
        return;
    for (const TOrganizerPicture& picture : ViewValue->SourcePictures()) {
        if (!picture.Keywords || picture.FileName.isEmpty() || !picture.Keywords->GetKeywords().contains(oldKeyword))
            continue;
        // Removal has to come first. The check above compares the untrimmed text, so renaming
        // "cat" to "cat " gets here; adding "cat" first and then removing it would lose the
        // keyword.
        picture.Keywords->RemoveKeyword(oldKeyword);
        picture.Keywords->AddKeyword(newKeyword.trimmed());
    }
    SaveKeywords();
}

void TCtxOrganizing::KeywordLabelClick(int index)
{
    if (index < 0 || index >= static_cast<int>(Rows.size()) || !PortsValue.AskKeywordName)
        return;
    // A copy, not a reference: the rename ends in a rebuild that replaces Rows while the old name
    // is still in use.
    const QString old = Rows[static_cast<size_t>(index)].Keyword;
    QString text = old;
    if (PortsValue.AskKeywordName(text))
        RenameKeyword(old, text);
}

// Writes each modified picture, with one retry on failure, then drops the remaining edits and
// rebuilds the filter from what is left. A call made while a save is running returns at once and
// writes nothing.
void TCtxOrganizing::SaveKeywords()
{
    if (SaveRunning)
        return;
    SaveRunning = true;
    SaveAborted = false;
    // Without a clock the elapsed time stays 0, so the progress display never appears.
    const auto now = [this] { return PortsValue.NowMs ? PortsValue.NowMs() : int64_t{0}; };
    const int64_t start = now();

    std::vector<TOrganizerPicture> edited;
    if (ViewValue) {
        for (TOrganizerPicture& picture : ViewValue->SourcePictures()) {
            if (picture.Keywords && !picture.FileName.isEmpty() && picture.Keywords->IsModified())
                edited.push_back(std::move(picture));
        }
    }
    const int total = static_cast<int>(edited.size());
    const auto write = [](const TOrganizerPicture& picture) { picture.Keywords->SaveToFile(picture.FileName); };

    int attempts = 0;
    int successes = 0;
    int retries = 0;
    bool progressShown = false;
    for (const TOrganizerPicture& picture : edited) {
        // Checked before each file, so an abort lets the current file finish. ShowProgress gets
        // the callback that sets the flag.
        if (SaveAborted)
            break;
        ++attempts;
        try {
            write(picture);
            ++successes;
        } catch (const std::exception&) {
            // The retry budget is used up even when the second try succeeds.
            if (retries < kMaxSaveRetries) {
                ++retries;
                if (PortsValue.Pause)
                    PortsValue.Pause(kSaveRetryPauseMs);
                try {
                    write(picture);
                    ++successes;
                } catch (const std::exception& e) {
                    LogWide(QStringLiteral("Keywords of %1 not written: %2").arg(picture.FileName, QString::fromUtf8(e.what())));
                }
            }
        }
        const int64_t elapsed = now() - start;
        // Projects the average time so far onto all files. After 4 of 100 files in 400 ms, 400 *
        // 100 / 4 = 10000 ms is above the limit and the display appears; with 10 files it would be
        // 1000 ms and it stays hidden. attempts is at least 1 here, so the division is valid, and
        // once shown the display stays until the end.
        if (!progressShown && elapsed > kEstimateAfterMs && elapsed * total / attempts > kProgressEstimateMs)
            progressShown = true;
        if (progressShown && PortsValue.ShowProgress)
            PortsValue.ShowProgress(static_cast<double>(attempts) / total, [this] { SaveAborted = true; });
    }
    if (progressShown && PortsValue.HideProgress)
        PortsValue.HideProgress();
    // Only files actually tried are counted. If the user aborts after 6 of 10 and one of them
    // failed, the message speaks of 1 from 6.
    if (successes != attempts && PortsValue.ShowMessage) {
        PortsValue.ShowMessage(
            FormatWide(TranslateText("With %d from %d files setting the references has failed. <br><br>Please be aware that "
                                     "only files with a JPEG extension can be added. Be sure you have the necessary file "
                                     "rights to change the extension."),
                       {attempts - successes, attempts}));
    }
    // What was not written (failed or aborted) is given up, so the view shows the files' truth.
    for (const TOrganizerPicture& picture : edited)
        picture.Keywords->DiscardEdits();
    KeywordsChanged = true;
    SaveRunning = false;
    // Runs after the discards, so the new counts no longer include keywords that never reached a
    // file.
    RebuildKeywordFilter(true);
}

// A missing count port disables both picture actions. The page's callback runs last, when the
// actions and NewKeywordEditEnabled already have their new state.
void TCtxOrganizing::UpdateActions()
{
    const bool hasPictures = PortsValue.CurrentViewImageCount && PortsValue.CurrentViewImageCount() > 0;
    OrderPrintsAction->setEnabled(hasPictures);
    SlideStartAction->setEnabled(hasPictures);
    NewKeywordActionUpdate();
    if (OnUpdateImageViewControls)
        OnUpdateImageViewControls();
}

// The selection is used once and then forgotten. Without a view it is kept. A remembered empty
// list still calls SelectFiles and so clears the selection, whereas no list leaves it alone.
void TCtxOrganizing::ReselectRemembered()
{
    if (!RememberedSelection || !ViewValue)
        return;
    ViewValue->SelectFiles(*RememberedSelection);
    RememberedSelection.reset();
}

void TCtxOrganizing::NewKeywordEditChanged(const QString& text)
{
    NewKeywordTextValue = text;
    NewKeywordActionUpdate();
}

// Recounts the grid's selection on each call, so it has to be called again after the selection or
// the text changes. The edit field needs only a selection, the action also a text that is not
// blank.
void TCtxOrganizing::NewKeywordActionUpdate()
{
    int selected = 0;
    if (ViewValue) {
        for (const TOrganizerPicture& picture : ViewValue->GridPictures())
            selected += picture.Selected ? 1 : 0;
    }
    NewKeywordEditEnabledValue = selected > 0;
    NewKeywordAction->setEnabled(selected > 0 && !NewKeywordTextValue.trimmed().isEmpty());
}

void TCtxOrganizing::NewKeywordActionExecute()
{
    const QString text = NewKeywordTextValue.trimmed();
    // Cleared before the assignment because the save that follows refreshes the actions, and with
    // an empty text this one ends up disabled.
    NewKeywordTextValue.clear();
    AssignKeyword(text, true);
}

// ---------------------------------------------------------------------------------------------
// The other actions

void TCtxOrganizing::SlideStartActionExecute()
{
    if (!PortsValue.CurrentViewFiles || !PortsValue.RunSlideShow)
        return;
    QStringList files = PortsValue.CurrentViewFiles(false);
    // With nothing selected the slide show takes all pictures without asking, unlike the print
    // order below.
    if (files.isEmpty())
        files = PortsValue.CurrentViewFiles(true);
    if (!files.isEmpty())
        PortsValue.RunSlideShow(files);
}

void TCtxOrganizing::OrderPrintsActionExecute()
{
    if (!PortsValue.CheckPrintsProduct || !PortsValue.CheckPrintsProduct() || !PortsValue.CurrentViewFiles)
        return;
    QStringList files = PortsValue.CurrentViewFiles(false);
    if (files.isEmpty()) {
        // Without a way to ask, the answer counts as no, so the whole folder is never ordered
        // unasked.
        if (!PortsValue.AskYesNo ||
            !PortsValue.AskYesNo({}, TranslateText("No Image has been selected. Do you want to put all images in the shopping cart?")))
            return;
        files = PortsValue.CurrentViewFiles(true);
    }
    if (PortsValue.AddPrints)
        PortsValue.AddPrints(files);
    if (PortsValue.ExecuteAction)
        PortsValue.ExecuteAction(kActionPrints, QStringLiteral("Prints"));
}

void TCtxOrganizing::ShowFolderView()
{
    // The organizer has no view of the picture clipboard: with it as the source its root goes
    // to the home folder and the check starts again (once: a root that cannot be set stays).
    for (int round = 0; round < 2; ++round) {
        // Repeated in each round, because the root may have moved to the home folder since the
        // first one.
        if (OnUpdateFolderButton)
            OnUpdateFolderButton();
        if (PortsValue.TreeRootShowsFolders && PortsValue.TreeRootShowsFolders()) {
            if (OnShowFolderPictures)
                OnShowFolderPictures();
            break;
        }
        // Only the clipboard source leads to a second round. Any other root without folder
        // pictures leaves the loop here and goes on to load the current view.
        if (round > 0 || !PortsValue.ClipboardSourceOnOrganizingPage || !PortsValue.ClipboardSourceOnOrganizingPage() ||
            !PortsValue.SetTreeRootToHomeFolder)
            break;
        PortsValue.SetTreeRootToHomeFolder();
    }
    if (PortsValue.LoadCurrentViewIfEmpty)
        PortsValue.LoadCurrentViewIfEmpty();
    UpdateActions();
}

// The backup page is opened only after the recorder check has succeeded; a missing check port
// counts as no recorder.
void TCtxOrganizing::BackupActionExecute()
{
    if (PortsValue.CheckDiscRecorder && PortsValue.CheckDiscRecorder() && PortsValue.ExecuteAction)
        PortsValue.ExecuteAction(kActionCdBackup, {});
}

void TCtxOrganizing::BackupActionUpdate()
{
    BackupAction->setEnabled(PortsValue.CurrentViewImageCount && PortsValue.CurrentViewImageCount() > 0);
}

} // namespace woc
