#include "foundation/files/file_copy.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace woc {

namespace {

// Closes a descriptor at scope end.
struct TDescriptor {
    int Fd = -1;
    ~TDescriptor()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

// In the kernel where the file system can (no buffer, and a clone where it shares blocks), else
// through a buffer that is never cleared: copying is this unit's whole cost.
bool CopyContent(int in, int out)
{
    for (;;) {
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
        if (copied == 0)
            return true;
        if (copied > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return false;
        break;
    }
    const size_t size = size_t(256) << 10;
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    for (;;) {
        const ssize_t got = ::read(in, buffer.get(), size);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        if (!WriteAll(out, buffer.get(), size_t(got)))
            return false;
    }
}

} // namespace

TNewFileCopy CopyToNewFile(const QString& source, const QString& target, bool sync)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    TDescriptor in{::open(from.constData(), O_RDONLY | O_CLOEXEC)};
    struct stat status {};
    if (in.Fd < 0 || ::fstat(in.Fd, &status) != 0 || !S_ISREG(status.st_mode))
        return TNewFileCopy::Failed;
    // O_EXCL: the name is taken only when nobody has it, decided by the file system itself.
    TDescriptor out{::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR)};
    if (out.Fd < 0)
        return errno == EEXIST ? TNewFileCopy::TargetExists : TNewFileCopy::Failed;
    const bool copied = CopyContent(in.Fd, out.Fd) && ::fchmod(out.Fd, status.st_mode & 07777) == 0
                        && (!sync || ::fdatasync(out.Fd) == 0);
    const int closed = ::close(out.Fd);
    out.Fd = -1;
    if (copied && closed == 0)
        return TNewFileCopy::Copied;
    ::unlink(to.constData());
    return TNewFileCopy::Failed;
}

bool SyncFileSystemOf(const QString& path)
{
    TDescriptor fd{::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)};
    return fd.Fd >= 0 && ::syncfs(fd.Fd) == 0;
}

} // namespace woc
