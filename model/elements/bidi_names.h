#pragma once
// The words that name a text's reading direction in labels ("bidi_mode"), documents
// ("read_direction") and the application setting "bidimode". Labels keep one of four modes;
// documents keep only whether text runs right to left (1).

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace woc {

// 0 "LeftToRight", 1 "RightToLeft", 2 "RightToLeftNoAlign", 3 "RightToLeftReadingOnly".
enum TBiDiMode : uint8_t {
    bdLeftToRight = 0,
    bdRightToLeft = 1,
    bdRightToLeftNoAlign = 2,
    bdRightToLeftReadingOnly = 3,
};

// 1, 2 or 3 for the right-to-left names (case ignored), 0 for anything else.
uint8_t NameToBiDiMode(const QString& name);
// The name of modes 0 to 3; any other mode leaves `name` unchanged.
void BiDiModeToName(uint8_t mode, QByteArray& name);
// The name is "RightToLeft", case ignored.
bool IsRightToLeftName(const QString& name);
// "RightToLeft" for 1, else "LeftToRight" (a document's flag).
QByteArray RightToLeftName(uint8_t flag);
bool IsRightToLeftMode(uint8_t mode);
bool IsAnyRightToLeft(uint8_t mode);

} // namespace woc
