/*
 * Runs shell verbs such as copy, paste and delete on items of a folder. The free functions turn
 * names or item lists into a context menu, whose command then works on the paths held in the menu.
 * Cut and copy leave those paths on the system clipboard, and a later paste reads them back and
 * runs a move or a copy. A missing menu and a failed verb give different result codes.
 */
#include "foundation/files/shell_verbs.h"

#include "foundation/files/file_utils.h"
#include "foundation/files/shell_operations.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace woc {

namespace {

const char* const kGnomeCopiedFiles = "x-special/gnome-copied-files";
const char* const kKdeCutSelection = "application/x-kde-cutselection";

// Null without a GUI application, where QGuiApplication::clipboard must not be used; the callers
// check for it.
QClipboard* Clipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

int32_t PasteInto(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return kShellFail;
    bool cut = false;
    const QStringList files = GetClipboardFiles(&cut);
    if (files.isEmpty())
        return kShellFail;
    // No flags, so the user is asked before an existing file is replaced. Only a cut that went
    // through completely clears the clipboard; after a failure it keeps its files.
    const bool ok = RunShellFileOperation(nullptr, files, folder, cut ? kFO_MOVE : kFO_COPY, 0);
    // Cut files are pasted once: they are no longer where the clipboard says.
    if (ok && cut) {
        if (QClipboard* clipboard = Clipboard())
            clipboard->clear();
    }
    return ok ? kShellOK : kShellFail;
}

} // namespace

void SetClipboardFiles(const QStringList& paths, bool cut)
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard)
        return;
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    QByteArray marked = cut ? "cut" : "copy";
    for (const QString& path : paths) {
        const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        urls.append(url);
        marked += '\n' + url.toEncoded();
    }
    data->setUrls(urls);
    data->setData(QString::fromLatin1(kGnomeCopiedFiles), marked);
    if (cut)
        data->setData(QString::fromLatin1(kKdeCutSelection), "1");
    clipboard->setMimeData(data.release()); // the clipboard owns it
}

QStringList GetClipboardFiles(bool* cut)
{
    // Set first, so the early return below also leaves the caller a defined value.
    if (cut)
        *cut = false;
    QStringList files;
    QClipboard* clipboard = Clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    // Either mark is enough, as file managers differ in which one they write. Neither means copy.
    if (cut) {
        *cut = data->data(QString::fromLatin1(kGnomeCopiedFiles)).startsWith("cut") ||
               data->data(QString::fromLatin1(kKdeCutSelection)).startsWith('1');
    }
    return files;
}

int32_t TShellContextMenu::InvokeCommand(const QByteArray& verb, uint32_t flags) const
{
    Q_UNUSED(flags);
    const QByteArray v = verb.toLower();
    if (v == "copy" || v == "cut") {
        if (!Clipboard())
            return kShellFail;
        SetClipboardFiles(m_paths, v == "cut");
        return kShellOK;
    }
    if (v == "paste") {
        int32_t result = kShellOK;
        for (const QString& folder : m_paths) {
            const int32_t r = PasteInto(folder);
            if (r != kShellOK)
                result = r;
        }
        return result;
    }
    if (v == "delete") {
        // The shell's own confirmations: trash them?, and for what the trash refuses, delete?
        return RunShellFileOperation(nullptr, m_paths, QString(), kFO_DELETE, kFOF_ALLOWUNDO) ? kShellOK
                                                                                              : kShellFail;
    }
    if (v == "open") {
        bool ok = true;
        // openUrl stands before "&& ok" so that each path is tried even after a failure.
        for (const QString& path : m_paths)
            ok = QDesktopServices::openUrl(QUrl::fromLocalFile(path)) && ok;
        return ok ? kShellOK : kShellFail;
    }
    return kShellFail;
}

std::unique_ptr<TShellContextMenu> GetItemsUIObjectOf(const TItemIDListArray& items, const TShellFolder* folder)
{
    if (!folder || items.empty())
        return nullptr;
    return folder->GetUIObjectOf(items);
}

std::unique_ptr<TShellContextMenu> GetItemsUIObject(const TItemIDListArray& items, const TItemIDList& folderList)
{
    // The reference keeps the folder alive during the call, which takes a bare pointer. A failed
    // bind gives null and so no menu.
    const TShellFolderRef folder = BindToShellFolder(folderList);
    return GetItemsUIObjectOf(items, folder.get());
}

int32_t InvokeItemsVerb(const TShellFolder* folder, const TItemIDListArray& items, const QByteArray& verb)
{
    const std::unique_ptr<TShellContextMenu> menu = GetItemsUIObjectOf(items, folder);
    if (!menu)
        return kShellNoMenu;
    return menu->InvokeCommand(verb, kCMIC_MASK_ASYNCOK);
}

int32_t InvokeVerbOnFolderFiles(const QString& folderPath, const QStringList& fileNames, const QByteArray& verb)
{
    const TShellFolderRef folder = GetShellFolderOfPath(folderPath);
    if (!folder)
        return kShellNoMenu;
    TItemIDListArray items;
    for (const QString& name : fileNames) {
        // Names that do not parse are left out and the verb runs on the rest; if none is left, the
        // empty list gives kShellNoMenu.
        const TItemIDList item = folder->ParseDisplayName(name);
        if (!item.isNull())
            items.push_back(item);
    }
    return InvokeItemsVerb(folder.get(), items, verb);
}

int32_t PasteIntoFolder(const QString& folderPath)
{
    const QString path = ExcludeTrailingSlash(BackslashToSlash(folderPath));
    const TShellFolderRef parent = GetParentShellFolder(path);
    if (!parent)
        return kShellNoMenu;
    // A file-system parent gets the name relative to itself, the computer the full path:
    // "/home/u/pics" is "pics" in "/home/u", while a volume's mount point is passed whole. The
    // paste verb then runs on the folder's own item, which makes that folder the target.
    const QString name = parent->Kind() == TShellFolder::TKind::FileSystem ? ExtractLastFolderName(path) : path;
    const TItemIDList item = parent->ParseDisplayName(name);
    if (item.isNull())
        return kShellNoMenu;
    return InvokeItemsVerb(parent.get(), {item}, "paste");
}

} // namespace woc
