// Real bitmap files from other software: the test images that Debian's
// gdk-pixbuf-tests package installs (valid, broken and randomly damaged
// ones). Skipped where the package is not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "library/BmpReader.h"
#include "platform/desktop/PngReader.h"
#include "tests/support/files.h"

namespace {

const std::filesystem::path kImages = "/usr/libexec/installed-tests/gdk-pixbuf";

}  // namespace

TEST(BmpSystemFiles, EveryFileDecodesOrIsRefusedCleanly) {
    if (!std::filesystem::exists(kImages)) GTEST_SKIP() << "gdk-pixbuf-tests is not installed";
    int files = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(kImages)) {
        if (item.path().extension() != ".bmp") continue;
        SCOPED_TRACE(item.path().string());
        ++files;
        const auto bytes = zebtest::ReadFile(item.path());
        const bool mustFail = item.path().string().find("/fail/") != std::string::npos ||
                              item.path().filename().string().starts_with("cve-");
        try {
            bmp::DecodeBmp(bytes);
            EXPECT_FALSE(mustFail) << "decoded a file made to be refused";
        } catch (const bmp::BmpFormatError&) {
        }
    }
    EXPECT_GT(files, 0);
}

// A 350 x 400 file with bit fields in the high bytes of its pixels and a
// 56-byte header, compared with the package's reference picture (a hash of
// its red, green and blue values).
// A 56-byte header with masks for all four channels, alpha in the lowest
// byte: every pixel equals gdk-pixbuf's reference picture laid over white.
TEST(BmpSystemFiles, BitFieldFileMatchesItsReference) {
    const auto path = kImages / "test-images/reftests/mandatory-bitmasks.bmp";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "gdk-pixbuf-tests is not installed";
    const auto bytes = zebtest::ReadFile(path);
    const auto d = bmp::DecodeBmp(bytes);
    ASSERT_TRUE(d.trueColour);
    EXPECT_EQ(d.width, 350);
    EXPECT_EQ(d.height, 400);
    const auto refBytes = zebtest::ReadFile(path.string() + ".ref.png");
    const png::DecodedPng ref = png::DecodePng(refBytes);
    ASSERT_EQ(ref.width, 350u);
    ASSERT_EQ(ref.height, 400u);
    ASSERT_EQ(d.rgb.size(), std::size_t(350 * 400));
    std::size_t differing = 0;
    for (std::size_t i = 0; i < d.rgb.size(); ++i) {
        const std::uint32_t expected =
            (std::uint32_t(ref.rgb[3 * i]) << 16) | (std::uint32_t(ref.rgb[3 * i + 1]) << 8) | ref.rgb[3 * i + 2];
        differing += d.rgb[i] != expected;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(d.rgb[50 * 350 + 100], 0x74A125u);
    EXPECT_EQ(d.rgb[200 * 350 + 175], 0x95D840u);
}

TEST(BmpSystemFiles, TrueColourFileDecodes) {
    const auto path = kImages / "test-images/randomly-modified/valid.1.bmp";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "gdk-pixbuf-tests is not installed";
    const auto bytes = zebtest::ReadFile(path);
    const auto d = bmp::DecodeBmp(bytes);
    EXPECT_EQ(d.width, 48);
    EXPECT_EQ(d.height, 48);
}
