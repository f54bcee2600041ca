#include "app/core/woc_app.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

TEST(WOCAppTest, IsTheProcessWideObjectForItsLifetime)
{
    EXPECT_EQ(GetWOCApp(), nullptr);
    {
        TWOCApp app;
        EXPECT_EQ(GetWOCApp(), &app);
    }
    EXPECT_EQ(GetWOCApp(), nullptr);
}

} // namespace
} // namespace woc
