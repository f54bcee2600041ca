#include "foundation/files/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <mutex>
#include <set>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace woc {

namespace {

constexpr char kCopySuffix[] = ".saving-";

// The files this process is saving now: their copies are no one's leftovers.
std::mutex g_savingLock;
std::set<QString> g_saving;

class TSavingMark {
public:
    explicit TSavingMark(QString path) : m_path(std::move(path))
    {
        std::lock_guard guard(g_savingLock);
        m_first = g_saving.insert(m_path).second;
    }
    ~TSavingMark()
    {
        if (!m_first)
            return;
        std::lock_guard guard(g_savingLock);
        g_saving.erase(m_path);
    }
    // False when another save of the same file runs in this process.
    bool Alone() const { return m_first; }

private:
    QString m_path;
    bool m_first = false;
};

// The permissions a new file gets: what the process's file-creation mask leaves of rw-rw-rw-.
QFileDevice::Permissions NewFilePermissions()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = 0666 & ~mask;
    QFileDevice::Permissions permissions;
    if (mode & S_IRUSR)
        permissions |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & S_IWUSR)
        permissions |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & S_IRGRP)
        permissions |= QFileDevice::ReadGroup;
    if (mode & S_IWGRP)
        permissions |= QFileDevice::WriteGroup;
    if (mode & S_IROTH)
        permissions |= QFileDevice::ReadOther;
    if (mode & S_IWOTH)
        permissions |= QFileDevice::WriteOther;
    return permissions;
}

bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

QStringList StaleSaveCopies(const QString& fileName)
{
    const QFileInfo target(fileName);
    const QString prefix = target.fileName() + QLatin1String(kCopySuffix);
    const auto isCopyName = [&prefix](const QString& name) {
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
            return false;
        for (qsizetype i = prefix.size(); i < name.size(); ++i) {
            const char16_t c = name[i].unicode();
            if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
                return false;
        }
        return true;
    };
    QStringList copies;
    // Compared by name, not by a wildcard pattern, which brackets in the file's name would change.
    for (const QFileInfo& entry : QDir(target.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (isCopyName(entry.fileName()) && !entry.isSymLink() && entry.isFile())
            copies << entry.absoluteFilePath();
    }
    return copies;
}

bool ReplaceFileContent(const QString& fileName, const QByteArray& bytes, QString* error)
{
    QFileInfo info(fileName);
    // A link stays a link: the file it names gets the content.
    if (info.isSymLink()) {
        const QString linked = info.symLinkTarget();
        if (!linked.isEmpty())
            info = QFileInfo(linked);
    }
    const QString path = info.absoluteFilePath();
    const TSavingMark saving(path);
    if (saving.Alone()) {
        for (const QString& copy : StaleSaveCopies(path))
            QFile::remove(copy);
    }
    QTemporaryFile copy(path + QLatin1String(kCopySuffix) + QStringLiteral("XXXXXX"));
    if (!copy.open())
        return Fail(error, QStringLiteral("Cannot create file \"%1\". %2").arg(path, copy.errorString()));
    const bool written = copy.write(bytes) == bytes.size() && copy.flush() && ::fsync(copy.handle()) == 0;
    if (!written)
        return Fail(error, QStringLiteral("Cannot write file \"%1\". %2").arg(path, copy.errorString()));
    copy.setPermissions(info.exists() ? QFile::permissions(path) : NewFilePermissions());
    copy.close();
    if (::rename(QFile::encodeName(copy.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return Fail(error, QStringLiteral("Cannot write file \"%1\". %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    copy.setAutoRemove(false); // it is the file now
    return true;
}

} // namespace woc
