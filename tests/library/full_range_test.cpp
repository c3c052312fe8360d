/*
 * Checks that FullRange spreads a stored six-bit colour component over 0 to 255 and that the
 * result's upper six bits still give the stored value.
 */
#include <gtest/gtest.h>

#include "platform/graphics/FullRange.h"

TEST(FullRange, EndsAreBlackAndWhite) {
    EXPECT_EQ(FullRange(0), 0);
    EXPECT_EQ(FullRange(63 << 2), 255);
    EXPECT_EQ(FullRange(252), 255);  // what a stored 63 shows as
}

TEST(FullRange, EveryStoredValueReadsBack) {
    for (unsigned v = 0; v < 64; ++v) {
        const std::uint8_t out = FullRange(std::uint8_t(v << 2));
        EXPECT_EQ(out >> 2, int(v)) << "stored " << v;
        EXPECT_EQ(FullRange(std::uint8_t((v << 2) | 3)), out) << "low bits ignored, stored " << v;
    }
}
