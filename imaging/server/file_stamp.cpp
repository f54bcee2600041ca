#include "imaging/server/file_stamp.h"

#include <QDate>
#include <QFileInfo>
#include <QTime>

namespace woc {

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
