#pragma once
// Shell verbs on files and folders: "copy" and "cut" put files on the clipboard, "paste" puts
// the clipboard's files into a folder, "delete" moves them to the trash, "open" opens them.
//
// The clipboard carries the file list as text/uri-list, with the desktop's copy/cut marks
// (x-special/gnome-copied-files, application/x-kde-cutselection) so that file managers agree.

#include "foundation/files/shell_item_list.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace woc {

// Results of a verb (the shell's codes).
constexpr int32_t kShellOK = 0;
constexpr int32_t kShellNoMenu = 1;                                  // no context menu could be had
constexpr int32_t kShellFail = static_cast<int32_t>(0x80004005u);     // the verb failed or is unknown

// Invocation flag: the verb may run asynchronously (it runs at once here).
constexpr uint32_t kCMIC_MASK_ASYNCOK = 0x00100000;

// The context menu of some items: the verbs act on their paths.
class TShellContextMenu {
public:
    explicit TShellContextMenu(QStringList paths) : m_paths(std::move(paths)) {}
    const QStringList& Paths() const { return m_paths; }
    // Runs the verb ("copy", "cut", "paste", "delete", "open"); kShellFail for others.
    int32_t InvokeCommand(const QByteArray& verb, uint32_t flags = 0) const;

private:
    QStringList m_paths;
};

// The clipboard's file list.
void SetClipboardFiles(const QStringList& paths, bool cut);
// The files on the clipboard; `cut` tells whether they were cut.
QStringList GetClipboardFiles(bool* cut = nullptr);

// The context menu of child items of a folder; nullptr when the folder is missing or refuses.
std::unique_ptr<TShellContextMenu> GetItemsUIObjectOf(const TItemIDListArray& items, const TShellFolder* folder);
std::unique_ptr<TShellContextMenu> GetItemsUIObject(const TItemIDListArray& items, const TItemIDList& folderList);

// Runs the verb on child items of the folder: the verb's result, kShellNoMenu without a menu.
int32_t InvokeItemsVerb(const TShellFolder* folder, const TItemIDListArray& items, const QByteArray& verb);
// Parses each name in the folder and runs the verb on all of them together.
int32_t InvokeVerbOnFolderFiles(const QString& folderPath, const QStringList& fileNames, const QByteArray& verb);
// "paste" on the folder's own item in its parent (the computer for a volume's mount point).
int32_t PasteIntoFolder(const QString& folderPath);

} // namespace woc
