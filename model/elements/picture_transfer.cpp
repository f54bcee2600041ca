/*
 * Gives pictures numbered file names in a folder, copies them there and puts off the disk sync to
 * the end of a save. The innermost scope of a thread sits in a thread-local pointer, where the
 * free functions find the next number to try and the set of folders still to be synced. A copy
 * picks a free name, creates it exclusively and moves on when the name has been taken meanwhile.
 * Flush, or the end of the outermost scope, then syncs the noted folders.
 */
#include "model/elements/picture_transfer.h"

#include "foundation/files/file_copy.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/log.h"

#include <QFile>

#include <exception>
#include <utility>
#include <sys/stat.h>

namespace woc {

namespace {

thread_local TPictureTransferScope* t_scope = nullptr;

QString FolderKey(const QString& folder)
{
    // The key doubles as the prefix of the file names, so it must end in a slash; "a\b" and "a/b/"
    // share one entry in the scope's map.
    return IncludeTrailingSlash(BackslashToSlash(folder));
}

QString NumberedName(const QString& folder, int number)
{
    return folder + QStringLiteral("File_%1").arg(number, 3, 10, QLatin1Char('0'));
}

} // namespace

TPictureTransferScope::TPictureTransferScope() : m_outer(t_scope), m_exceptions(std::uncaught_exceptions())
{
    t_scope = this;
}

TPictureTransferScope::~TPictureTransferScope()
{
    // Scopes must end in the reverse order of their creation, because this puts back the pointer
    // the constructor saved.
    t_scope = m_outer;
    if (m_unsynced.isEmpty())
        return;
    // Comparing with the count at construction, not with zero, lets a scope opened during stack
    // unwinding still sync when its own save ends normally.
    if (m_outer)
        m_outer->m_unsynced.unite(m_unsynced);
    else if (std::uncaught_exceptions() == m_exceptions)
        Flush();
}

bool TPictureTransferScope::Flush()
{
    bool synced = true;
    QSet<dev_t> done;
    for (const QString& folder : std::as_const(m_unsynced)) {
        struct stat status {};
        if (::stat(QFile::encodeName(folder).constData(), &status) == 0 && done.contains(status.st_dev))
            continue;
        if (SyncFileSystemOf(folder)) {
            done.insert(status.st_dev);
        } else {
            LogWide(QStringLiteral("pictures not synced to the disk: ") + folder);
            synced = false;
        }
    }
    m_unsynced.clear();
    return synced;
}

TPictureTransferScope* TPictureTransferScope::Current()
{
    return t_scope;
}

namespace {

// Any directory entry counts, a dangling link too: the exclusive create would fail on it.
bool NameTaken(const QString& name)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(name).constData(), &status) == 0;
}

} // namespace

int TPictureTransferScope::FreeNumber(const QString& base, const QStringList& extensions, int number)
{
    for (;; ++number) {
        const QString stem = NumberedName(base, number);
        bool taken = false;
        for (const QString& extension : extensions)
            taken = taken || NameTaken(stem + extension);
        if (!taken)
            break;
    }
    // The number counts as used once chosen, even if no file follows: after 3 the next search
    // starts at 4.
    if (TPictureTransferScope* scope = t_scope)
        scope->m_nextNumber[base] = number + 1;
    return number;
}

int TPictureTransferScope::FirstCandidate(const QString& base)
{
    if (const TPictureTransferScope* scope = t_scope) {
        const auto known = scope->m_nextNumber.find(base);
        if (known != scope->m_nextNumber.end())
            return known->second;
    }
    return 1;
}

QString NextTransferName(const QString& folder, const QStringList& extensions)
{
    const QString base = FolderKey(folder);
    return NumberedName(base, TPictureTransferScope::FreeNumber(base, extensions,
                                                                TPictureTransferScope::FirstCandidate(base)))
           + extensions.first();
}

bool CopyTransferPicture(const QString& source, const QString& folder, const QString& extension, QString& target)
{
    const QString base = FolderKey(folder);
    TPictureTransferScope* scope = t_scope;
    for (int number = TPictureTransferScope::FirstCandidate(base);; ++number) {
        number = TPictureTransferScope::FreeNumber(base, {extension}, number);
        target = NumberedName(base, number) + extension;
        // Without a scope nobody would sync later, so the copy is told to do it itself.
        switch (CopyToNewFile(source, target, !scope)) {
        case TNewFileCopy::Copied:
            if (scope)
                scope->m_unsynced.insert(base);
            return true;
        case TNewFileCopy::TargetExists:
            // Made by somebody else since the name was chosen: the next number.
            continue;
        case TNewFileCopy::Failed:
            return false;
        }
    }
}

} // namespace woc
