#pragma once
// The size and modification time of a file as the caches and the folder scan record them: the
// time as a date-time value (days since 1899-12-30, local time, millisecond precision), the same
// value the metadata database keeps, so the two can be compared exactly.

#include "foundation/text/date_format.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace woc {

struct TFileStamp {
    bool Exists = false;
    int64_t Size = 0;
    double Time = 0;
};

// The stamp of the file (a link: of its target); a missing file gives
// size 0 and time 0.
TFileStamp GetFileStamp(const QString& path);

// The present moment as such a value: DateTimeToDays(QDateTime::currentDateTime()), without Qt's
// time-zone lookup behind its one lock.
double LocalDaysNow();

} // namespace woc
