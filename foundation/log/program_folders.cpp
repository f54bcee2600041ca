#include "foundation/log/program_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace woc {

namespace {

std::mutex g_tempLock;

// Never destroyed: the log asks for the folder, and threads that static services stop at the
// program's end still log while the static objects go.
QString& TempFolderName()
{
    static auto* name = new QString;
    return *name;
}

QString SystemError(const QString& what, int err)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

QString GetExeFileName()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString GetExeFolder()
{
    QString dir = QFileInfo(GetExeFileName()).absolutePath();
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

QString GetTempFolder()
{
    std::lock_guard guard(g_tempLock);
    QString& folder = TempFolderName();
    if (!folder.isEmpty())
        return folder;

    const uid_t uid = ::getuid();
    // Qt answers an empty path when TMPDIR names a folder that does not exist; the folder would
    // then land in the working directory, shared with whatever else runs there.
    QString base = QDir::tempPath();
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QStringLiteral("/tmp");
    const QString path = QDir(base).absoluteFilePath(QStringLiteral("photoorder-%1").arg(uid));
    const QByteArray native = QFile::encodeName(path);

    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error(SystemError(path, errno).toStdString());

    // Never follow a link someone else planted under the shared temp folder.
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        throw std::runtime_error(SystemError(path, errno).toStdString());
    if (!S_ISDIR(st.st_mode) || st.st_uid != uid)
        throw std::runtime_error(SystemError(path, EPERM).toStdString());
    if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw std::runtime_error(SystemError(path, errno).toStdString());

    folder = path + u'/';
    return folder;
}

void ResetTempFolder()
{
    std::lock_guard guard(g_tempLock);
    TempFolderName().clear();
}

} // namespace woc
