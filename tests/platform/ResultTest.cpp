/*
 * Pins result codes to their numbers; Win32 error 5 becomes 0x80070005, and S_FALSE counts as
 * success.
 */
#include "platform/Result.h"

#include <gtest/gtest.h>

namespace vjm {

TEST(ResultTest, CodesHaveTheirPlatformValues) {
    EXPECT_EQ(static_cast<std::uint32_t>(E_FAIL), 0x80004005u);
    EXPECT_EQ(static_cast<std::uint32_t>(E_INVALIDARG), 0x80070057u);
    EXPECT_TRUE(Failed(E_ABORT));
    EXPECT_TRUE(Succeeded(S_FALSE));
    EXPECT_EQ(static_cast<std::uint32_t>(ResultFromWin32(5)), 0x80070005u);
}

}  // namespace vjm
