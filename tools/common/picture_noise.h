#pragma once

#include <cstdint>

namespace woc::tools {

// A small integer hash: the picture tools draw grain, fibres and threads from it that look
// irregular but come out the same on every run, so the shipped pictures never change.
inline uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

} // namespace woc::tools
