#pragma once
// Quarter-turn codes for pictures: the picture rotation and the rotate command take the number
// of clockwise quarter turns, while their callers name a direction.

#include <cstdint>

namespace woc {

// 0 (turn right) gives 1, 1 (turn left) gives 3, any other direction a half turn, 2.
int32_t RotationCodeForDirection(int32_t direction);

}  // namespace woc
