/*
 * Turns a direction into quarter turns; unknown values, negative ones included, become a half
 * turn.
 */
#include "editor/designer/rotation_codes.h"

namespace woc {

int32_t RotationCodeForDirection(int32_t direction)
{
    switch (direction) {
    case 0:
        return 1;
    case 1:
        return 3;
    default:
        return 2;
    }
}

}  // namespace woc
