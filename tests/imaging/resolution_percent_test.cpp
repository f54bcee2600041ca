#include "imaging/files/resolution_percent.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

TEST(ResolutionPercent, Table)
{
    const struct {
        int TargetW, TargetH, PictureW, PictureH;
        double Factor;
        int Expected;
    } cases[] = {
        {150, 100, 3000, 2000, 10, 100},   // twice what is needed is still 100
        {300, 200, 3000, 2000, 10, 100},
        {450, 300, 3000, 2000, 10, 66},
        {450, 300, 2000, 3000, 10, 66},    // a portrait photo rated for a landscape size
        {300, 450, 3000, 2000, 10, 66},
        {150, 100, 3000, 2000, 0, 0},      // factor 0
        {0, 100, 3000, 2000, 10, 0},
        {150, 100, 0, 0, 10, 0},
        // 0.29 * 100 is 28.999... as a double but 29 in single precision.
        {100, 100, 290, 290, 10, 29},
        // The needed pixels are rounded half to even: 12.5 needs 12.
        {25, 25, 12, 12, 0.5, 100},
        {25, 25, 11, 11, 0.5, 91},
        // The weaker side decides.
        {300, 200, 3000, 1000, 10, 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalcResolutionPercent(c.TargetW, c.TargetH, c.PictureW, c.PictureH, c.Factor), c.Expected)
            << c.TargetW << "x" << c.TargetH << " mm, " << c.PictureW << "x" << c.PictureH << " px, factor "
            << c.Factor;
}

} // namespace
} // namespace woc
