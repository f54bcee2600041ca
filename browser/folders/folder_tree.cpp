/*
 * Drives the browser's folder tree: it keeps the nodes in step with the disk, hands the chosen
 * folder to the image view, and turns menu commands, drags and drops into file operations. Nodes
 * are remembered across a re-read as caption paths, innermost caption first, because node pointers
 * may not survive one. Changes arrive as posted events, pass through RefreshFolders and the
 * throttle, and end in RefreshNow, directly or by way of a retry timer. Busy is shared by
 * transfers, commands and refreshes; while it is set, CurrentNodeChanged ignores selection changes
 * and RefreshFolders drops requests. The free functions at the top hold the path, drop and naming
 * rules that the tree's methods apply.
 */
#include "browser/folders/folder_tree.h"

#include "browser/folders/folder_image_view.h"
#include "browser/folders/folder_watcher.h"
#include "app/core/language_texts.h"
#include "controls/base/ec_control.h"
#include "controls/dragdrop/drag_controller.h"
#include "foundation/files/file_utils.h"
#include "foundation/files/shell_operations.h"
#include "foundation/files/shell_verbs.h"
#include "foundation/log/log.h"
#include "imaging/server/directory_server.h"
#include "imaging/server/photo_file_data.h"

#include <QHeaderView>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QGuiApplication>
#include <QMenu>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QFileInfo>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <stdexcept>

#include <sys/stat.h>

namespace woc {

namespace {

// A double quote is quoted too: a lone caption of two double quotes would read as the empty one.
bool NeedsQuotes(const QString& caption)
{
    // Codes below 33 are the control characters and the space; the comma and the bar have to be
    // quoted because they are the delimiter and the quote of a node path.
    for (const QChar c : caption)
        if (c.unicode() < 33 || c == u',' || c == u'|' || c == u'"')
            return true;
    return false;
}

// Ends a path in exactly one slash so that a prefix test compares whole folder names: "/a/bc/"
// does not start with "/a/b/", though "/a/bc" starts with "/a/b". The root stays "/".
QString WithSlash(const QString& path)
{
    QString cleaned = QDir::cleanPath(path);
    if (!cleaned.endsWith(u'/'))
        cleaned += u'/';
    return cleaned;
}

// The file system a path lies on; the nearest existing ancestor answers for a missing path.
bool DeviceOf(const QString& path, dev_t& device)
{
    QString probe = QDir::cleanPath(path);
    struct stat info {};
    // Climbs one folder at a time until stat succeeds. A path that is its own parent, such as "/",
    // ends the climb, so the loop cannot run forever.
    while (::stat(QFile::encodeName(probe).constData(), &info) != 0) {
        const QString parent = QFileInfo(probe).path();
        if (parent == probe)
            return false;
        probe = parent;
    }
    device = info.st_dev;
    return true;
}

// A path for which no device can be found counts as lying on another file system, which makes
// CanDropPhotoFiles report a copy rather than a move.
bool SameFileSystem(const QString& a, const QString& b)
{
    dev_t first = 0;
    dev_t second = 0;
    return DeviceOf(a, first) && DeviceOf(b, second) && first == second;
}

// Posted to the tree after a transfer: re-read the folders, then select PathToSelect.
constexpr QEvent::Type kFoldersChangedEvent = static_cast<QEvent::Type>(QEvent::User + 1126);
constexpr QEvent::Type kSelectPendingPathEvent = static_cast<QEvent::Type>(QEvent::User + 1127);

} // namespace

// Joins captions with commas, enclosing those that need it in bars and doubling the bars inside.
// {"My Docs", "home"} becomes |My Docs|,home and the single caption a|b becomes |a||b|.
// DecodeNodePath has to reverse each of these rules, so change the two together.
QString EncodeNodePath(const QStringList& captions)
{
    // A lone empty caption needs a form of its own: joined plainly it would give an empty string,
    // which DecodeNodePath reads as no captions at all.
    if (captions.size() == 1 && captions.first().isEmpty())
        return QStringLiteral("\"\"");
    QStringList parts;
    for (const QString& caption : captions) {
        if (NeedsQuotes(caption)) {
            QString quoted = caption;
            quoted.replace(QStringLiteral("|"), QStringLiteral("||"));
            parts << u'|' + quoted + u'|';
        } else {
            parts << caption;
        }
    }
    return parts.join(u',');
}

// Reverses EncodeNodePath in one pass, with i standing at the start of a caption on each round of
// the outer loop. An empty string gives an empty list, and a quoted caption whose closing bar is
// absent runs to the end of the text.
QStringList DecodeNodePath(const QString& path)
{
    QStringList captions;
    if (path.isEmpty())
        return captions;
    if (path == QStringLiteral("\"\""))
        return {QString()};
    QString current;
    qsizetype i = 0;
    const qsizetype n = path.size();
    while (i <= n) {
        current.clear();
        if (i < n && path.at(i) == u'|') {
            ++i;
            while (i < n) {
                if (path.at(i) == u'|') {
                    // Two bars in a row are one literal bar and the caption goes on; a single bar
                    // closes it.
                    if (i + 1 < n && path.at(i + 1) == u'|') {
                        current += u'|';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                current += path.at(i++);
            }
            // Anything up to the next delimiter belongs to the caption as written.
            while (i < n && path.at(i) != u',')
                current += path.at(i++);
        } else {
            while (i < n && path.at(i) != u',')
                current += path.at(i++);
        }
        captions << current;
        if (i >= n)
            break;
        ++i; // the delimiter
        // A comma at the very end announces one more caption, an empty one: "a," gives {"a", ""}.
        // Without this step the empty caption would be lost.
        if (i == n) {
            captions << QString();
            break;
        }
    }
    return captions;
}

// Strips the characters listed below and outer blanks, so "New: Folder?" becomes "New Folder". If
// that leaves nothing, or only "." or "..", the given text is returned unchanged.
QString MakeNewFolderName(const QString& resourceText)
{
    QString name = resourceText;
    for (const QChar bad : QStringLiteral("\"*/:<>?\\|"))
        name.remove(bad);
    name = name.trimmed();
    if (name.isEmpty() || name == u'.' || name == QStringLiteral(".."))
        return resourceText;
    return name;
}

// Tries the plain name first, then "name (1)", "name (2)" and so on until no entry of that name
// exists. Nothing is created here; CreateNewFolder does that with the result.
QString FreeNewFolderPath(const QString& parentFolder, const QString& name)
{
    const QString base = QDir::cleanPath(parentFolder) + u'/' + name;
    QString candidate = base;
    // arg() works on the suffix alone, so a folder name that itself contains "%1" is not altered.
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = base + QStringLiteral(" (%1)").arg(n);
    return candidate;
}

// Judges a drop by its first file only. transferKind becomes 1 when source and target share a file
// system and 2 when they do not, and it is left untouched when the first check fails. A target
// that is the dragged entry itself or lies below it is refused: "/a/b" cannot go to "/a/b/c", but
// it can go to "/a/bc".
bool CanDropPhotoFiles(const QString& targetFolder, const TPhotoFileDataObject* data, int& transferKind)
{
    if (targetFolder.isEmpty() || data == nullptr || data->FileNames.isEmpty())
        return false;
    const QString first = data->FileNames.first();
    transferKind = SameFileSystem(first, targetFolder) ? 1 : 2;
    return !WithSlash(targetFolder).startsWith(WithSlash(first));
}

bool CanPasteClipboardData(const QMimeData* data)
{
    return data != nullptr && (!GetDroppedFileNames(data).isEmpty() || GetDroppedObject(data) != nullptr);
}

// Wraps one existing folder as the program's own drag data; anything that is not a directory gives
// null, which callers take as nothing to drag. The folder mark set here is what later makes
// DropPhotoFiles and TransferFilesToFolder treat the name as a folder to be moved or copied whole.
std::unique_ptr<QMimeData> MakeFolderDragData(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return nullptr;
    const QString path = QDir::cleanPath(folder);
    auto object = std::make_shared<TPhotoFileDataObject>();
    object->AddFile(path, path, QString(), 0, 0);
    object->SetShellPaste(false);
    object->SetIsFolder(true);
    return std::make_unique<TPhotoFileMimeData>(object);
}

// Runs the copy or move for a drop, with the operation chosen from the first name, the target and
// the keys. With folderMark set only the first name is used. A false result also covers drops that
// would do nothing or cannot work: a missing target, a folder onto itself or into its own branch,
// or files that are already in the target.
bool TransferFilesToFolder(QWidget* owner, const QStringList& names, const QString& targetFolder, bool folderMark,
                           Qt::KeyboardModifiers keys)
{
    if (names.isEmpty() || !QFileInfo(targetFolder).isDir())
        return false;
    const QString target = QDir::cleanPath(targetFolder);
    if (folderMark) {
        const QString source = QDir::cleanPath(names.first());
        if (source == target || WithSlash(target).startsWith(WithSlash(source)))
            return false;
        const int operation = GetDropFileOperation(source, target, keys);
        // The server is asked to refresh the source before the move starts, while the folder still
        // has its old path.
        if (operation == kFO_MOVE && GetDirectoryServer() != nullptr)
            GetDirectoryServer()->RefreshPath(source);
        return RunShellFileOperation(owner, {source}, target, operation, kFOF_ALLOWUNDO);
    }
    // Only the first file's folder is compared: dropping "/a/x.jpg" on "/a" ends here.
    if (QDir::cleanPath(QFileInfo(names.first()).absolutePath()) == target)
        return false;
    const int operation = GetDropFileOperation(names.first(), target, keys);
    return RunShellFileOperation(owner, names, target, operation, kFOF_ALLOWUNDO);
}

// Tells whether a folder is to be left out because it lies in or is a hidden one. With "/opt/app"
// hidden and "/opt/app/pics" shown, "/opt/app/bin" is left out, "/opt/app/pics/x" stays because it
// is inside the shown folder, and "/opt/app" stays because it leads there. Empty entries in either
// list are ignored.
bool IsInsideHiddenFolders(const QString& path, const QStringList& hidden, const QStringList& shown)
{
    if (path.isEmpty())
        return false;
    const QString folder = WithSlash(path);
    const auto inside = [&folder](const QString& outer) { return !outer.isEmpty() && folder.startsWith(WithSlash(outer)); };
    if (std::none_of(hidden.begin(), hidden.end(), inside))
        return false;
    // A shown folder keeps its own folders, and the folders that lead to it stay reachable.
    for (const QString& offered : shown) {
        if (offered.isEmpty())
            continue;
        if (inside(offered) || WithSlash(offered).startsWith(folder))
            return false;
    }
    return true;
}

// Lets a refresh through only when at least kMinGap has passed since the last request, granted or
// refused. A refused request moves Last forward too, so a burst keeps extending the wait: with
// requests at 0, 0.5 and 1.2 times kMinGap, the third is refused as well, being only 0.7 after the
// second. Retry records that a refresh is still owed.
bool TRefreshThrottle::Request(int64_t now)
{
    // HasLast lets the very first request through whatever the clock shows.
    if (HasLast && now - Last < kMinGap) {
        Last = now;
        Retry = true;
        return false;
    }
    HasLast = true;
    Last = now;
    Retry = false;
    return true;
}

// ---------------------------------------------------------------------------------------------

TWOCShellTreeView::TWOCShellTreeView(QWidget* parent) : TModCustomShellTreeView(parent)
{
    // Refreshing is driven by kFoldersChangedEvent and the throttle instead, so that it can wait
    // for an open caption editor.
    SetAutoRefresh(false);
    // Names are shown whole, never cut to an ellipsis: a long or deep one makes the column wider
    // and the tree scrolls sideways on request. Selecting a folder keeps the view at its left edge,
    // where every name of the branch begins.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideNone);
    // Clock counts milliseconds from construction, not the time of day, so setting the system
    // clock does not disturb the throttle.
    Uptime.start();
    Clock = [this] { return Uptime.elapsed(); };
    // The timer fires once per start; whoever still has to wait starts it again, as the handler
    // below does while a caption is being edited or the throttle says no.
    RefreshTimer.setSingleShot(true);
    RefreshTimer.setInterval(static_cast<int>(TRefreshThrottle::kRetryDelay));
    connect(&RefreshTimer, &QTimer::timeout, this, [this] {
        // Exceptions must not travel through Qt's signal and event code, so this handler and those
        // below catch and report them on the spot.
        try {
            // Re-reading the nodes would take the caption editor's node away: wait for it.
            if (state() == QAbstractItemView::EditingState)
                RefreshTimer.start();
            else if (Throttle.RetryFired(Clock()))
                RefreshNow();
            else
                RefreshTimer.start();
        } catch (...) {
            ReportHandlerException("TWOCShellTreeView");
        }
    });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
        try {
            CurrentNodeChanged(current, previous);
        } catch (...) {
            ReportHandlerException("TWOCShellTreeView");
        }
    });
    ExpandTimer.setSingleShot(true);
    ExpandTimer.setInterval(1000);
    connect(&ExpandTimer, &QTimer::timeout, this, [this] {
        try {
            if (QTreeWidgetItem* node = ExpandCandidate()) {
                // Expanding may re-read the branch and replace nodes, so the node pointer is not
                // used afterwards. The persistent index follows the row and turns invalid if the
                // row disappears.
                const QPersistentModelIndex index = Candidate;
                ExpandNode(node);
                if (index.isValid())
                    itemFromIndex(index)->setExpanded(true);
            }
        } catch (...) {
            ReportHandlerException("TWOCShellTreeView");
        }
    });
    // The default name in the program's language; the texts are keyed by the original name.
    NewFolderName = MakeNewFolderName(TranslateText("Neuer Ordner"));
    // While SelectionBlocked is set, CurrentNodeChanged puts each new selection back to the
    // previous one.
    SelectionBlocked = BlockSelectionOnCreate;
}

// Handles the two events the tree posts to itself. While NewFolderPending is set, the next change
// event, whoever posted it, goes to NewFolderArrived instead of the ordinary refresh. Both kinds
// are consumed here and do not reach the base class, even when handling them fails.
bool TWOCShellTreeView::event(QEvent* e)
{
    if (e->type() == kFoldersChangedEvent || e->type() == kSelectPendingPathEvent) {
        try {
            if (e->type() == kFoldersChangedEvent) {
                if (NewFolderPending)
                    NewFolderArrived();
                else
                    RefreshFolders();
            } else if (!PathToSelect.isEmpty()) {
                const QString path = PathToSelect;
                // Cleared before the selection runs, so a second event, or an exception on the
                // way, does not select the same path again.
                PathToSelect.clear();
                SelectNodePath(path);
            }
        } catch (...) {
            ReportHandlerException("TWOCShellTreeView");
        }
        return true;
    }
    return TModCustomShellTreeView::event(e);
}

// Carries out a drop of the program's own drag data on a node. When a folder is really moved, the
// selection and the images are released beforehand, and two events posted afterwards re-read the
// tree and select the folder at its new place. The result is that of the transfer.
bool TWOCShellTreeView::DropPhotoFiles(QTreeWidgetItem* target, const TPhotoFileDataObject& data,
                                       Qt::KeyboardModifiers keys)
{
    const shellctrls::TShellFolder* item = NodeItem(target);
    if (item == nullptr)
        return false;
    const QString folder = item->GetPathName();
    int transferKind = 0;
    if (!CanDropPhotoFiles(folder, &data, transferKind))
        return false;
    Busy = true;
    bool moving = false;
    if (data.IsFolder) {
        const QString source = QDir::cleanPath(data.FileNames.first());
        // Moving a folder into the parent it already has changes nothing, so it does not count as
        // a move and the selection stays.
        moving = GetDropFileOperation(source, folder, keys) == kFO_MOVE
                 && QDir::cleanPath(QFileInfo(source).absolutePath()) != QDir::cleanPath(folder);
        if (moving) {
            // The selected folder may be the one about to go, so neither the tree nor the image
            // view should hold on to it during the move.
            setCurrentItem(nullptr);
            if (ImageView != nullptr)
                ImageView->ClearImages();
            // Built now, while the target node is certainly alive; the caption path remains usable
            // after the tree has been re-read. The moved folder need not have a node there yet.
            PathToSelect = BuildNodePath(target, QFileInfo(source).fileName());
        }
    }
    bool done = false;
    try {
        done = TransferFilesToFolder(this, data.FileNames, folder, data.IsFolder, keys);
    } catch (...) {
        // Busy must be cleared on this way out too, or the tree would ignore selections and
        // refreshes from then on.
        Busy = false;
        throw;
    }
    Busy = false;
    if (moving) {
        // Posted even when the transfer reports failure, because the selection has already been
        // cleared. The order matters: the folders are re-read first, then the pending path is
        // selected.
        QCoreApplication::postEvent(this, new QEvent(kFoldersChangedEvent));
        QCoreApplication::postEvent(this, new QEvent(kSelectPendingPathEvent));
    }
    return done;
}

// Defined here, where the watcher's header is included, so that destroying WatcherObject sees the
// complete type.
TWOCShellTreeView::~TWOCShellTreeView() = default;

// Decides whether a folder gets a node at all. Without program folders to hide, each item is
// offered and its path is not looked up.
bool TWOCShellTreeView::OffersItem(const shellctrls::TShellFolder& item) const
{
    if (ProgramFolders.isEmpty())
        return true;
    return !IsProgramOwnFolder(item.GetPathName());
}

// Reacts to a new selection by passing the folder to the image view and then calling
// OnFolderSelected. Changes made while Busy is set come from a refresh, command or transfer rather
// than from a choice of folder, so they are ignored, as is the loss of a selection.
void TWOCShellTreeView::CurrentNodeChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (Reverting || Busy || current == nullptr)
        return;
    if (SelectionBlocked) {
        // setCurrentItem emits the same signal again; Reverting stops that second call from being
        // answered with another revert.
        Reverting = true;
        setCurrentItem(previous);
        Reverting = false;
        return;
    }
    // Once the column has taken the width of the names just shown (a scroll bar may have come),
    // the chosen folder's row is brought whole into view, from the left edge.
    QTimer::singleShot(0, this, [this] {
        // The current item is asked for afresh because the selection may have changed or vanished
        // before the event loop gets here.
        if (QTreeWidgetItem* chosen = currentItem())
            scrollToItem(chosen);
    });
    if (ImageView != nullptr) {
        const shellctrls::TShellFolder* item = NodeItem(current);
        const QString path = item != nullptr ? item->GetPathName() : QString();
        // An entry without a real directory behind it leaves the image view on its former folder,
        // but OnFolderSelected below is still called for it.
        if (!path.isEmpty() && QFileInfo(path).isDir())
            ImageView->SetFolder(path);
    }
    if (OnFolderSelected)
        OnFolderSelected(this);
}

// Entry point for refresh requests. A request made while Busy is dropped; one that meets an open
// editor or a refusing throttle is put off through RefreshTimer.
void TWOCShellTreeView::RefreshFolders()
{
    if (Busy)
        return;
    if (state() == QAbstractItemView::EditingState) {
        // A timer already running is left alone, so a stream of changes does not keep restarting
        // it.
        if (!RefreshTimer.isActive())
            RefreshTimer.start();
        return;
    }
    if (!Throttle.Request(Clock())) {
        if (!RefreshTimer.isActive())
            RefreshTimer.start();
        return;
    }
    // This refresh also covers whatever the pending retry was for.
    RefreshTimer.stop();
    RefreshNow();
}

// Re-reads the top nodes without asking the throttle, so callers must have its consent already. If
// the selected node disappears, its parent is selected instead, and failing that the first top
// node.
void TWOCShellTreeView::RefreshNow()
{
    QString parentPath;
    // The parent is kept as a caption path because the node itself may be replaced below. For a
    // top node the path is empty.
    if (QTreeWidgetItem* selected = currentItem())
        parentPath = BuildNodePath(selected->parent());
    Busy = true;
    try {
        // The scroll position is put back after the re-read. The top nodes are taken from last to
        // first, so a change at one index does not shift those still to come.
        const int scroll = verticalScrollBar()->value();
        // Under the desktop there is one top node; a folder root shows its folders on top.
        for (int i = topLevelItemCount() - 1; i >= 0; --i)
            RefreshFolderNode(topLevelItem(i));
        verticalScrollBar()->setValue(scroll);
    } catch (...) {
        Busy = false;
        throw;
    }
    // Cleared before a replacement is selected; otherwise CurrentNodeChanged would ignore it and
    // the image view would not follow.
    Busy = false;
    if (currentItem() == nullptr) {
        if (!parentPath.isEmpty())
            SelectNodePath(parentPath);
        if (currentItem() == nullptr && topLevelItem(0) != nullptr)
            setCurrentItem(topLevelItem(0));
    }
}

// The base class does the renaming; afterwards an image view that shows the renamed folder is told
// its new path. Renaming "trip" to "Rome" in "/p" gives newPath "/p/Rome" and oldPath "/p/trip",
// and the view is changed only if it stands on the latter.
void TWOCShellTreeView::SetNodeCaption(QTreeWidgetItem* node, const QString& caption)
{
    const shellctrls::TShellFolder* item = NodeItem(node);
    // Must be read before the base call, which replaces the caption.
    const QString oldCaption = node != nullptr ? node->text(0) : QString();
    TModCustomShellTreeView::SetNodeCaption(node, caption);
    if (ImageView == nullptr || item == nullptr || caption == oldCaption)
        return;
    const QString newPath = QDir::cleanPath(item->GetPathName());
    const QString oldPath = QFileInfo(newPath).path() + u'/' + oldCaption;
    if (!ImageView->Folder().isEmpty() && QDir::cleanPath(ImageView->Folder()) == oldPath)
        ImageView->ChangeFolderPath(newPath);
}

// Collects captions from the node up to its top node, so the innermost comes first: node b under
// a, with the extra caption c, gives "c,b,a". extraCaption stands for a child that need not exist
// yet. A null node gives an empty path.
QString TWOCShellTreeView::BuildNodePath(QTreeWidgetItem* node, const QString& extraCaption) const
{
    if (node == nullptr)
        return {};
    QStringList captions;
    if (!extraCaption.isEmpty())
        captions << extraCaption;
    for (QTreeWidgetItem* n = node; n != nullptr; n = n->parent())
        captions << n->text(0);
    return EncodeNodePath(captions);
}

QString TWOCShellTreeView::GetSelectedNodePath() const
{
    return BuildNodePath(currentItem());
}

// Finds a direct child by its exact caption, reading the node if that has not been done and
// re-reading it once if the caption is not there. Because of that re-read, node pointers held from
// before the call may no longer be good.
QTreeWidgetItem* TWOCShellTreeView::FindChildByCaption(QTreeWidgetItem* node, const QString& caption)
{
    if (node == nullptr)
        return nullptr;
    // A node with no children, or with a single child that has neither caption nor item, is a
    // branch whose folders have not been read yet.
    if (node->childCount() == 0 || (node->childCount() == 1 && node->child(0)->text(0).isEmpty()
                                    && NodeItem(node->child(0)) == nullptr))
        ExpandNode(node);
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0) == caption)
            return node->child(i);
    // A folder made since the node was read (a refresh may still be put off).
    if (QTreeWidgetItem* fresh = RefreshFolderNode(node)) {
        // The re-read may hand back a different node, so the search continues in that one and not
        // in the one passed in.
        for (int i = 0; i < fresh->childCount(); ++i)
            if (fresh->child(i)->text(0) == caption)
                return fresh->child(i);
    }
    return nullptr;
}

// Selects the node a caption path leads to, starting from the last caption, which names the top
// node. If any step finds no match, the method returns quietly and the selection stays as it was.
void TWOCShellTreeView::SelectNodePath(const QString& path)
{
    const QStringList captions = DecodeNodePath(path);
    if (captions.isEmpty() || topLevelItem(0) == nullptr)
        return;
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; i < topLevelItemCount() && node == nullptr; ++i)
        if (topLevelItem(i)->text(0) == captions.last())
            node = topLevelItem(i);
    if (node == nullptr)
        return;
    // The last caption has been used for the top node, so the descent starts one before it: for
    // "c,b,a" it looks for b under a, then c under b.
    for (qsizetype i = captions.size() - 2; i >= 0; --i) {
        node = FindChildByCaption(node, captions.at(i));
        if (node == nullptr)
            return;
    }
    for (QTreeWidgetItem* p = node->parent(); p != nullptr; p = p->parent())
        p->setExpanded(true);
    setCurrentItem(node);
}

// Appends the folder's image files to the list in name order, without clearing it or entering
// subfolders. Does nothing without an image view, since that supplies the set of formats.
void TWOCShellTreeView::ListFolderImageFiles(const QString& path, QStringList& list) const
{
    if (ImageView == nullptr)
        return;
    const QStringList extensions = FormatSetExtensions(ImageView->FormatSet());
    const QDir folder(path);
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        // Only the last suffix counts and case does not matter: "a.b.JPG" is looked up as ".jpg".
        if (extensions.contains(u'.' + info.suffix().toCaseFolded()))
            list << info.absoluteFilePath();
    }
}

// Runs a menu command on the node the context menu was opened for, or on the current one. The
// codes are those in the table of MenuItemClicked: 0 copy, 1 paste, 2 cut, 3 delete, 4 rename, 6
// new folder, 7 import. LastCommand and LastCommandPath are recorded only when a command runs to
// its end; an early return or an exception leaves the earlier values.
void TWOCShellTreeView::RunFolderCommand(int code)
{
    QTreeWidgetItem* node = ContextNode != nullptr ? ContextNode : currentItem();
    // Used once, so that a later command without a context menu acts on the current node and not
    // on an old pointer.
    ContextNode = nullptr;
    const shellctrls::TShellFolder* item = NodeItem(node);
    if (item == nullptr)
        return;
    try {
        const QString folderPath = QDir::cleanPath(item->GetPathName());
        switch (code) {
        case 4:
            setCurrentItem(node);
            editItem(node, 0);
            break;
        case 6: {
            NewFolderParentPath = folderPath;
            NewFolderPath = CreateNewFolder(node);
            if (NewFolderPath.isEmpty()) {
                // Nothing will arrive: the next change refreshes as any other; tell the user.
                NewFolderPending = false;
                // ReportHandlerException is given no message and works from the exception being
                // handled, so one is thrown here just to carry the text.
                try {
                    throw std::runtime_error(QStringLiteral("Creating the folder %1 failed")
                                                 .arg(FreeNewFolderPath(folderPath, NewFolderName))
                                                 .toStdString());
                } catch (...) {
                    ReportHandlerException("TWOCShellTreeView");
                }
                return;
            }
            // The tree re-reads the parent when the change arrives and opens the name's editor.
            NewFolderPending = true;
            // Posted, not called, so the editor opens only after this command has returned and
            // been recorded. If the watcher announces the folder first, its event does the same
            // job and this one becomes an ordinary refresh.
            QCoreApplication::postEvent(this, new QEvent(kFoldersChangedEvent));
            break;
        }
        case 0:
        case 1:
        case 2:
        case 3: {
            // Holds off selection handling and refreshes while the shell works; the guard clears
            // the flag on exceptions as well.
            Busy = true;
            auto done = qScopeGuard([this] { Busy = false; });
            if (ImageView != nullptr && GetDirectoryServer() != nullptr) {
                // The server is told about folders that are about to leave their place before the
                // operation runs: the deleted folder itself, or, for a paste straight after a cut,
                // the folder that was cut.
                if (code == 3)
                    GetDirectoryServer()->RefreshPath(folderPath);
                else if (code == 1 && LastCommand == 2 && !LastCommandPath.isEmpty())
                    GetDirectoryServer()->RefreshPath(LastCommandPath);
            }
            if (code == 1) {
                PasteIntoFolder(folderPath);
            } else {
                // The verb is applied to the folder as an entry of its parent: "/a/b" becomes the
                // name "b" in "/a".
                const QFileInfo info(folderPath);
                const QByteArray verb = code == 0 ? "copy" : code == 2 ? "cut" : "delete";
                InvokeVerbOnFolderFiles(info.path(), {info.fileName()}, verb);
            }
            break;
        }
        case 7:
            if (!ImportPictures)
                return;
            // A device's name is no path, even where a folder of that name lies nearby.
            ImportPictures(QDir::isAbsolutePath(folderPath) && QFileInfo(folderPath).isDir() ? folderPath : QString(),
                           item->AbsoluteItemID);
            break;
        default:
            return;
        }
        LastCommand = code;
        LastCommandPath = folderPath;
    } catch (...) {
        // The shell's own dialogs have told the user.
    }
}

// Finishes command 6: it shows the new folder and opens its caption for editing. Only the parent
// node is re-read, without going through the throttle, so the user need not wait. If the parent
// has no node, an ordinary refresh takes its place.
void TWOCShellTreeView::NewFolderArrived()
{
    // Cleared first, so that further change events are handled as plain refreshes whatever happens
    // below.
    NewFolderPending = false;
    QTreeWidgetItem* parent = FindFolderNode(PathToItemIDList(NewFolderParentPath), nullptr);
    if (parent == nullptr) {
        RefreshFolders();
        return;
    }
    if (QTreeWidgetItem* fresh = RefreshFolderNode(parent))
        parent = fresh;
    parent->setExpanded(true);
    const QString name = QFileInfo(NewFolderPath).fileName().left(99);
    if (QTreeWidgetItem* node = FindChildByCaption(parent, name)) {
        // Command 4 acts on ContextNode first, which makes it edit the new folder and not the one
        // selected so far.
        ContextNode = node;
        RunFolderCommand(4);
    }
}

// Works out what a drop on this node would do, without doing it; dragMoveEvent uses it for
// feedback and DropDataAt as its gate. Own drag data moves within a file system and copies across,
// while other files follow GetDropFileOperation. The keys can only change the kind of an allowed
// drop, not permit a refused one.
Qt::DropAction TWOCShellTreeView::DropEffectAt(QTreeWidgetItem* node, const QMimeData* data,
                                               Qt::KeyboardModifiers keys) const
{
    const shellctrls::TShellFolder* item = NodeItem(node);
    if (item == nullptr || data == nullptr || (DragBehaviour & dbAcceptIDataObject) == 0)
        return Qt::IgnoreAction;
    const QString folder = item->GetPathName();
    Qt::DropAction effect = Qt::IgnoreAction;
    if (const auto own = GetDroppedObject(data)) {
        int transferKind = 0;
        if (!CanDropPhotoFiles(folder, own.get(), transferKind))
            return Qt::IgnoreAction;
        effect = transferKind == 2 ? Qt::CopyAction : Qt::MoveAction;
    } else {
        const QStringList files = GetDroppedFileNames(data);
        if (files.isEmpty())
            return Qt::IgnoreAction;
        effect = GetDropFileOperation(files.first(), folder) == kFO_MOVE ? Qt::MoveAction : Qt::CopyAction;
    }
    if (keys.testFlag(Qt::ShiftModifier))
        effect = Qt::MoveAction;
    // Tested after Shift, so with both keys held the drop is a copy.
    if (keys.testFlag(Qt::ControlModifier))
        effect = Qt::CopyAction;
    return effect;
}

// Own drag data is tried first because it carries the folder mark, which a plain list of file
// names lacks.
bool TWOCShellTreeView::DropDataAt(QTreeWidgetItem* node, const QMimeData* data, Qt::KeyboardModifiers keys)
{
    if (DropEffectAt(node, data, keys) == Qt::IgnoreAction)
        return false;
    if (const auto own = GetDroppedObject(data))
        return DropPhotoFiles(node, *own, keys);
    // The node is known to have an item here, since DropEffectAt answers IgnoreAction for one
    // without.
    return TransferFilesToFolder(this, GetDroppedFileNames(data), NodeItem(node)->GetPathName(), false, keys);
}

// Sets which drags the tree starts and takes, as a set of flags. Drag events reach an item view
// through its viewport, so view and viewport are switched together.
void TWOCShellTreeView::SetDragBehaviour(uint8_t behaviour)
{
    DragBehaviour = behaviour;
    setAcceptDrops((behaviour & dbAcceptIDataObject) != 0);
    viewport()->setAcceptDrops((behaviour & dbAcceptIDataObject) != 0);
    // The system's drag only for dbStartIDataObject; the program's own drag starts at the press.
    setDragEnabled((behaviour & dbStartIDataObject) != 0);
}

// Prepares the program's own drag from the pressed folder. The base class goes first because the
// data is taken from the current node, which the press has just set. Nothing happens when system
// drags are enabled, as startDrag then does the work.
void TWOCShellTreeView::mousePressEvent(QMouseEvent* e)
{
    TModCustomShellTreeView::mousePressEvent(e);
    try {
        if (e->button() != Qt::LeftButton || (DragBehaviour & dbStartPhotoFileDragObject) == 0
            || (DragBehaviour & dbStartIDataObject) != 0 || itemAt(e->position().toPoint()) == nullptr)
            return;
        // The press has selected the folder; it leaves once the mouse moves the drag distance.
        std::unique_ptr<QMimeData> data = SelectedFolderDragData();
        // The cast also yields null when there is no data, so one check covers both cases.
        const auto* folder = dynamic_cast<const TPhotoFileMimeData*>(data.get());
        if (folder == nullptr)
            return;
        auto object = std::make_unique<TPhotoFileDragObject>(this);
        // The drag object keeps the data object; the mime wrapper around it is destroyed when this
        // method ends.
        object->Data = folder->GetDataObject();
        TDragController::Instance().BeginDrag(std::move(object), e->globalPosition().toPoint(), false);
    } catch (...) {
        ReportHandlerException("TWOCShellTreeView");
    }
}

// Answers the program's own drag while it hovers. accept begins as false, so each early return and
// each exception refuses the drop. DragOverNode runs before the data is judged, so scrolling and
// opening branches work over nodes that would refuse.
void TWOCShellTreeView::DragOver(TDragObject* source, const QPoint& pos, TDragState state, bool& accept)
{
    accept = false;
    try {
        if (state == TDragState::Leave) {
            ExpandTimer.stop();
            Candidate = QPersistentModelIndex();
            return;
        }
        // The position is relative to the tree widget, while itemAt expects viewport coordinates.
        const QPoint at = viewport()->mapFrom(this, pos);
        QTreeWidgetItem* node = itemAt(at);
        DragOverNode(node, at);
        const auto* photos = dynamic_cast<TPhotoFileDragObject*>(source);
        if ((DragBehaviour & (dbAcceptPhotoFileDragObject | dbAcceptIDataObject)) == 0 || photos == nullptr
            || !photos->Data || NodeItem(node) == nullptr)
            return;
        int transferKind = 0;
        accept = CanDropPhotoFiles(NodeItem(node)->GetPathName(), photos->Data.get(), transferKind);
    } catch (...) {
        ReportHandlerException("TWOCShellTreeView");
    }
}

// Completes the program's own drag. The target is not tested here because DropPhotoFiles applies
// CanDropPhotoFiles itself.
void TWOCShellTreeView::DragDrop(TDragObject* source, const QPoint& pos)
{
    ExpandTimer.stop();
    Candidate = QPersistentModelIndex();
    try {
        const auto* photos = dynamic_cast<TPhotoFileDragObject*>(source);
        QTreeWidgetItem* node = itemAt(viewport()->mapFrom(this, pos));
        if ((DragBehaviour & (dbAcceptPhotoFileDragObject | dbAcceptIDataObject)) == 0 || photos == nullptr
            || !photos->Data || node == nullptr)
            return;
        DropPhotoFiles(node, *photos->Data, source->GetShiftState());
    } catch (...) {
        ReportHandlerException("TWOCShellTreeView");
    }
}

// Null when nothing is selected or the selected entry is not an existing directory.
std::unique_ptr<QMimeData> TWOCShellTreeView::SelectedFolderDragData() const
{
    const shellctrls::TShellFolder* item = NodeItem(currentItem());
    return item != nullptr ? MakeFolderDragData(item->GetPathName()) : nullptr;
}

// Starts the system's drag. The base version is not called: after a move it would take the dragged
// rows out of the tree, whereas here a refresh brings the nodes up to date.
void TWOCShellTreeView::startDrag(Qt::DropActions)
{
    try {
        if ((DragBehaviour & (dbStartIDataObject | dbStartPhotoFileDragObject)) == 0)
            return;
        std::unique_ptr<QMimeData> data = SelectedFolderDragData();
        if (data == nullptr)
            return;
        auto* drag = new QDrag(this);
        // QDrag takes ownership of the mime data, hence the release.
        drag->setMimeData(data.release());
        drag->setHotSpot(QPoint(2, 2));
        // exec runs an event loop of its own until the drag ends; the flag keeps edit() from
        // opening a caption meanwhile.
        Dragging = true;
        auto done = qScopeGuard([this] { Dragging = false; });
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    } catch (...) {
        ReportHandlerException("TWOCShellTreeView");
    }
}

bool TWOCShellTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A drag under way keeps the captions as they are.
    if (Dragging)
        return false;
    return TModCustomShellTreeView::edit(index, trigger, event);
}

void TWOCShellTreeView::SetPopupMenu(QMenu* menu)
{
    Popup = menu;
}

void TWOCShellTreeView::ConnectMenuItems()
{
    for (QAction* action : {MenuItemCopy, MenuItemCut, MenuItemPaste, MenuItemDelete, MenuItemRename,
                            MenuItemCreateFolder, MenuItemRefresh, MenuItemImportImages}) {
        if (action == nullptr)
            continue;
        // Earlier connections to this tree are removed first, so calling the method again does not
        // make an action fire twice.
        disconnect(action, &QAction::triggered, this, nullptr);
        connect(action, &QAction::triggered, this, [this, action] {
            try {
                MenuItemClicked(action);
            } catch (...) {
                ReportHandlerException("TWOCShellTreeView");
            }
        });
    }
}

void TWOCShellTreeView::MenuItemClicked(QObject* sender)
{
    // Unassigned menu items are null in the table below; without this check a null sender would
    // match one of them.
    if (sender == nullptr)
        return;
    // Refresh concerns the whole tree and needs no node, so it has no command code.
    if (sender == MenuItemRefresh) {
        RefreshFolders();
        return;
    }
    const std::pair<QAction*, int> commands[] = {
        {MenuItemCopy, 0}, {MenuItemPaste, 1}, {MenuItemCut, 2}, {MenuItemDelete, 3},
        {MenuItemRename, 4}, {MenuItemCreateFolder, 6}, {MenuItemImportImages, 7},
    };
    for (const auto& [item, code] : commands)
        if (item == sender) {
            RunFolderCommand(code);
            return;
        }
}

// Stores the node for RunFolderCommand and sets the menu items for it. Without an item behind the
// node they are all shown but disabled; with one, the import entry is visible only for an import
// device, and paste depends on the clipboard.
void TWOCShellTreeView::PrepareContextMenu(QTreeWidgetItem* node, const QMimeData* clipboard)
{
    ContextNode = node;
    const shellctrls::TShellFolder* item = NodeItem(node);
    const bool withNode = item != nullptr;
    const auto set = [](QAction* action, bool enabled, bool visible) {
        if (action == nullptr)
            return;
        action->setEnabled(enabled);
        action->setVisible(visible);
    };
    for (QAction* action : {MenuItemCopy, MenuItemCut, MenuItemDelete, MenuItemCreateFolder, MenuItemRename})
        set(action, withNode, true);
    set(MenuItemPaste, withNode && CanPasteClipboardData(clipboard), true);
    if (!withNode) {
        set(MenuItemImportImages, false, true);
        return;
    }
    const bool device = IsImportDevice && IsImportDevice(item->AbsoluteItemID);
    set(MenuItemImportImages, device, device);
}

void TWOCShellTreeView::contextMenuEvent(QContextMenuEvent* e)
{
    if (Popup == nullptr) {
        TModCustomShellTreeView::contextMenuEvent(e);
        return;
    }
    try {
        // From the keyboard the menu is about the selected folder.
        QTreeWidgetItem* node = e->reason() == QContextMenuEvent::Mouse ? itemAt(e->pos()) : currentItem();
        // popup() returns at once and the action fires later, which is why the node is kept in
        // ContextNode and not just passed along.
        PrepareContextMenu(node, QGuiApplication::clipboard()->mimeData());
        Popup->popup(e->globalPos());
        e->accept();
    } catch (...) {
        ReportHandlerException("TWOCShellTreeView");
    }
}

// Sets up the watcher once; later calls return at the check. It follows the home folder, the
// mounts and the folders of expanded nodes, adding one when a node opens and dropping it when the
// node closes.
void TWOCShellTreeView::StartWatching()
{
    if (WatcherObject != nullptr)
        return;
    // A burst of changes becomes one throttled refresh, after the change has been made.
    WatcherObject = std::make_unique<TFolderWatcher>(
        [this] { QCoreApplication::postEvent(this, new QEvent(kFoldersChangedEvent)); });
    WatcherObject->Watch(QDir::homePath());
    WatcherObject->WatchMounts();
    const auto watchNode = [this](QTreeWidgetItem* node) {
        const shellctrls::TShellFolder* item = NodeItem(node);
        if (item != nullptr && WatcherObject != nullptr)
            WatcherObject->Watch(item->GetPathName());
    };
    connect(this, &QTreeWidget::itemExpanded, this, watchNode);
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) {
        const shellctrls::TShellFolder* item = NodeItem(node);
        if (item == nullptr || WatcherObject == nullptr)
            return;
        const QString path = QDir::cleanPath(item->GetPathName());
        // The home folder stays watched even when its node is collapsed, because it was added
        // independently of any node.
        if (path != QDir::cleanPath(QDir::homePath()))
            WatcherObject->Unwatch(path);
    });
    // Nodes opened before the signals were connected have not announced themselves, so they are
    // picked up here.
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it)
        if ((*it)->isExpanded())
            watchNode(*it);
}

// Watching begins when the tree is first shown, not at construction; each further showing leaves
// the existing watcher in place.
void TWOCShellTreeView::showEvent(QShowEvent* e)
{
    TModCustomShellTreeView::showEvent(e);
    try {
        StartWatching();
    } catch (...) {
        ReportHandlerException("TWOCShellTreeView");
    }
}

// Only the kind of data is judged on entry; whether a particular node takes it is decided in
// dragMoveEvent.
void TWOCShellTreeView::dragEnterEvent(QDragEnterEvent* e)
{
    if ((DragBehaviour & dbAcceptIDataObject) != 0 && (e->mimeData()->hasUrls() || GetDroppedObject(e->mimeData())))
        e->accept();
    else
        e->ignore();
}

void TWOCShellTreeView::SetAutoExpandNodesOnDragOver(bool on)
{
    AutoExpandNodesOnDragOver = on;
    // A countdown already running has to be cancelled as well, or one more node would still open.
    if (!on) {
        ExpandTimer.stop();
        Candidate = QPersistentModelIndex();
    }
}

// Negative times are ignored and the interval in force stays.
void TWOCShellTreeView::SetAutoExpandNodesTime(int ms)
{
    if (ms >= 0)
        ExpandTimer.setInterval(ms);
}

// Common to both kinds of drag: scrolls near the upper and lower edge and starts the countdown
// that opens a closed node under the mouse. pos is in viewport coordinates. Each call scrolls by
// one step at most; with a viewport 200 high, y = 14 scrolls up and y = 186 scrolls down, while 15
// to 185 leave it still.
void TWOCShellTreeView::DragOverNode(QTreeWidgetItem* node, const QPoint& pos)
{
    constexpr int kScrollMargin = 15;
    if (pos.y() < kScrollMargin)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (pos.y() > viewport()->height() - kScrollMargin)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Resting on the same node must not restart the countdown, or small mouse movements would keep
    // it from ever running out.
    if (!AutoExpandNodesOnDragOver || (node != nullptr && node == ExpandCandidate()))
        return;
    ExpandTimer.stop();
    Candidate = node != nullptr ? QPersistentModelIndex(indexFromItem(node)) : QPersistentModelIndex();
    // Only a closed node that has children, or shows that it may have some, is worth opening.
    // Others still become the candidate, which ends the countdown of the node just left.
    const bool hasChildren = node != nullptr && !node->isExpanded()
                             && (node->childCount() > 0 || node->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator);
    if (hasChildren)
        ExpandTimer.start();
}

void TWOCShellTreeView::dragMoveEvent(QDragMoveEvent* e)
{
    try {
        QTreeWidgetItem* node = itemAt(e->position().toPoint());
        DragOverNode(node, e->position().toPoint());
        const Qt::DropAction effect = DropEffectAt(node, e->mimeData(), e->modifiers());
        if (effect == Qt::IgnoreAction) {
            e->ignore();
            return;
        }
        // The action is set explicitly because it may differ from the one the drag's source
        // proposed.
        e->setDropAction(effect);
        e->accept();
    } catch (...) {
        ReportHandlerException("TWOCShellTreeView");
    }
}

void TWOCShellTreeView::dragLeaveEvent(QDragLeaveEvent* e)
{
    ExpandTimer.stop();
    Candidate = QPersistentModelIndex();
    e->accept();
}

void TWOCShellTreeView::dropEvent(QDropEvent* e)
{
    ExpandTimer.stop();
    Candidate = QPersistentModelIndex();
    try {
        QTreeWidgetItem* node = itemAt(e->position().toPoint());
        // Worked out before the transfer, while the files are still at their old paths.
        const Qt::DropAction effect = DropEffectAt(node, e->mimeData(), e->modifiers());
        if (DropDataAt(node, e->mimeData(), e->modifiers())) {
            e->setDropAction(effect);
            e->accept();
        } else {
            e->ignore();
        }
    } catch (...) {
        ReportHandlerException("TWOCShellTreeView");
    }
}

// Makes the folder on disk only; its node appears when NewFolderArrived re-reads the parent. An
// empty result stands for each kind of failure: no item, a parent that is no directory, or a
// refused mkdir.
QString TWOCShellTreeView::CreateNewFolder(QTreeWidgetItem* node)
{
    const shellctrls::TShellFolder* item = NodeItem(node);
    if (item == nullptr)
        return {};
    const QString parent = item->GetPathName();
    if (!QFileInfo(parent).isDir())
        return {};
    const QString candidate = FreeNewFolderPath(parent, NewFolderName);
    if (!QDir().mkdir(candidate))
        return {};
    return candidate;
}

} // namespace woc
