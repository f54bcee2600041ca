#include "imaging/server/file_stamp.h"

#include <QDate>
#include <QFileInfo>
#include <QTime>

namespace woc {

double DateTimeToDays(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return 0;
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    const QDateTime local = dateTime.toLocalTime();
    const double days = static_cast<double>(local.date().toJulianDay() - epoch);
    const double fraction = local.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the fraction still counts forward from midnight.
    return days >= 0 ? days + fraction : days - fraction;
}

TFileStamp GetFileStamp(const QString& path)
{
    TFileStamp stamp;
    if (path.isEmpty())
        return stamp;
    const QFileInfo info(path);
    if (!info.exists())
        return stamp;
    stamp.Exists = true;
    stamp.Size = info.isFile() ? info.size() : 0;
    stamp.Time = DateTimeToDays(info.lastModified());
    return stamp;
}

} // namespace woc
