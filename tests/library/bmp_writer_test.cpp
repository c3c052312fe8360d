// The 8-bit bitmap writer: its files read back as written, in the plain
// layout (pixels at 1078, rows bottom-up).
#include <gtest/gtest.h>

#include <array>

#include "library/BmpReader.h"
#include "library/BmpWriter.h"

TEST(BmpWriter, FileReadsBackWithItsColoursAndPixels) {
    std::array<bmp::Rgb, 256> colours;
    for (int k = 0; k < 256; ++k) colours[k] = {std::uint8_t(k), std::uint8_t(255 - k), std::uint8_t(k * 3)};
    // 5 x 2, rows 6 bytes apart (as a device bitmap pads them), filler 0xEE.
    const std::vector<std::uint8_t> rows = {1, 2, 3, 4, 5, 0xEE, 250, 251, 252, 253, 254, 0xEE};
    auto file = bmp::EncodeBmp8(5, 2, rows, 6, colours);

    ASSERT_EQ(file.size(), 1078u + 16u);
    EXPECT_EQ(file[10] | file[11] << 8, 1078);
    EXPECT_EQ(file[1078 + 8], 1) << "bottom-up: the top row comes second";
    EXPECT_EQ(file[1078 + 5], 0) << "filler is zero";

    auto d = bmp::DecodeBmp(file);
    EXPECT_EQ(d.width, 5);
    EXPECT_EQ(d.height, 2);
    ASSERT_EQ(d.colours.size(), 256u);
    for (int k = 0; k < 256; ++k) EXPECT_EQ(d.colours[k], colours[k]);
    EXPECT_EQ(std::vector<std::uint8_t>(d.Row(0), d.Row(0) + 5), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(std::vector<std::uint8_t>(d.Row(1), d.Row(1) + 5), (std::vector<std::uint8_t>{250, 251, 252, 253, 254}));
}

TEST(BmpWriter, RowsShorterThanTheSizeAreRefused) {
    std::array<bmp::Rgb, 256> colours{};
    const std::vector<std::uint8_t> rows(9);
    EXPECT_THROW(bmp::EncodeBmp8(5, 2, rows, 5, colours), std::invalid_argument);
    EXPECT_THROW(bmp::EncodeBmp8(5, 2, rows, 4, colours), std::invalid_argument);
}
