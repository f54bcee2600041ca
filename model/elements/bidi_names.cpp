/*
 * Translates reading-direction words to mode numbers and back through one table indexed by mode,
 * so the table's order must match TBiDiMode.
 */
#include "model/elements/bidi_names.h"

namespace woc {

namespace {

const char* const kBiDiNames[] = {"LeftToRight", "RightToLeft", "RightToLeftNoAlign", "RightToLeftReadingOnly"};

} // namespace

uint8_t NameToBiDiMode(const QString& name)
{
    // Mode 0 needs no test of its own, since an unmatched name ends there too.
    for (uint8_t mode = 1; mode <= 3; ++mode) {
        if (name.compare(QLatin1String(kBiDiNames[mode]), Qt::CaseInsensitive) == 0)
            return mode;
    }
    return bdLeftToRight;
}

void BiDiModeToName(uint8_t mode, QByteArray& name)
{
    // A larger mode would index past the four names.
    if (mode <= 3)
        name = kBiDiNames[mode];
}

bool IsRightToLeftName(const QString& name)
{
    return name.compare(QLatin1String(kBiDiNames[bdRightToLeft]), Qt::CaseInsensitive) == 0;
}

QByteArray RightToLeftName(uint8_t flag)
{
    return flag == 1 ? kBiDiNames[bdRightToLeft] : kBiDiNames[bdLeftToRight];
}

bool IsRightToLeftMode(uint8_t mode)
{
    return mode == bdRightToLeft;
}

bool IsAnyRightToLeft(uint8_t mode)
{
    return mode != bdLeftToRight;
}

} // namespace woc
