#include "imaging/server/file_stamp.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>

namespace woc {

namespace {

// The time zone is read again only when TZ changed: QDateTime's local time reads it for every
// conversion, which a scan of thousands of files pays for each, behind a lock of the C library.
void RefreshTimeZone()
{
    static std::mutex lock;
    static std::optional<std::optional<std::string>> seen; // none before the first call
    const char* zone = std::getenv("TZ");
    const std::optional<std::string> now = zone ? std::optional<std::string>(zone) : std::nullopt;
    std::lock_guard guard(lock);
    if (seen && *seen == now)
        return;
    seen = now;
    tzset();
}

// DateTimeToDays of the local date-time of the moment, as QDateTime gives it.
double LocalDays(qint64 msecs)
{
    const qint64 milliseconds = ((msecs % 1000) + 1000) % 1000;
    const time_t seconds = time_t((msecs - milliseconds) / 1000);
    RefreshTimeZone();
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr || local.tm_sec > 59)
        return DateTimeToDays(QDateTime::fromMSecsSinceEpoch(msecs));
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    const double days = double(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).toJulianDay() - epoch);
    const double fraction =
        double((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000 + milliseconds) / 86400000.0;
    return days >= 0 ? days + fraction : days - fraction;
}

} // namespace

double LocalDaysNow()
{
    return LocalDays(QDateTime::currentMSecsSinceEpoch());
}

TFileStamp GetFileStamp(const QString& path)
{
    TFileStamp stamp;
    if (path.isEmpty())
        return stamp;
    if (!path.startsWith(u':')) {
        struct stat status {};
        if (::stat(QFile::encodeName(path).constData(), &status) != 0)
            return stamp;
        stamp.Exists = true;
        stamp.Size = S_ISREG(status.st_mode) ? int64_t(status.st_size) : 0;
        stamp.Time = LocalDays(qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000);
        return stamp;
    }
    // A resource: only Qt knows it.
    const QFileInfo info(path);
    if (!info.exists())
        return stamp;
    stamp.Exists = true;
    stamp.Size = info.isFile() ? info.size() : 0;
    stamp.Time = DateTimeToDays(info.lastModified());
    return stamp;
}

} // namespace woc
