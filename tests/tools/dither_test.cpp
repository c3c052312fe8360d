// zebtool pack --dither: a smooth gradient onto a coarse palette, measured by
// the error of 8 x 8 block averages, and pixels already in the palette left
// exactly as an import without dithering leaves them.
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/bmp_builder.h"
#include "tests/support/zebtool_run.h"

using zebtest::Bytes;
using zebtest::ProgramRun;

namespace {

constexpr int kWidth = 128, kHeight = 32;

// The source's grey at (x, y): a ramp from black to white, with a column and
// a square of exact palette greys (170 and 85) in it.
int SourceGrey(int x, int y) {
    if (x == 40) return 170;
    if (x >= 90 && x < 98 && y >= 8 && y < 16) return 85;
    return x * 255 / (kWidth - 1);
}
bool IsExact(int x, int y) { return x == 40 || (x >= 90 && x < 98 && y >= 8 && y < 16); }

class DitherTest : public zebtest::ZebtoolFixture {
protected:
    void SetUp() override {
        ZebtoolFixture::SetUp();
        // The first import gives the palette: four greys, 0, 85, 170 and 255
        // (kept as 0, 84, 168 and 252).
        zebtest::BmpSpec coarse;
        coarse.clrUsed = 4;
        coarse.colours = zebtest::Greys(4);
        coarse.pixels = zebtest::Rows8(1, {{0}});
        zebtest::WriteFile(Path("coarse.bmp"), zebtest::BuildBmp(coarse));
        zebtest::BmpSpec ramp;
        ramp.width = kWidth;
        ramp.height = kHeight;
        ramp.bitCount = 24;
        for (int y = kHeight - 1; y >= 0; --y) {  // bottom-up rows of blue, green, red
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c) ramp.pixels.push_back(std::uint8_t(SourceGrey(x, y)));
        }
        zebtest::WriteFile(Path("ramp.bmp"), zebtest::BuildBmp(ramp));
    }

    // The second entry of a library packed with the options: its pixels' indices.
    Bytes Pack(const std::string& options, const std::string& name) {
        ProgramRun run = Zebtool("pack " + options + " " + Quoted(name) + " " + Quoted("coarse.bmp") + " " +
                                 Quoted("ramp.bmp"));
        EXPECT_EQ(run.status, 0) << run.err;
        CZEBkitDoc doc;
        zebtest::LoadFromBytes(doc, zebtest::ReadFile(Path(name)));
        Bytes pixels;
        if (doc.m_bitmaps.GetSize() == 2) pixels = zebtest::PixelsOf(doc.m_bitmaps[1]->GetSafeHandle());
        doc.DeleteContents();
        EXPECT_EQ(pixels.size(), std::size_t(kWidth * kHeight));
        return pixels;
    }
};

// The mean distance of the 8 x 8 block averages from the source's.
double BlockError(const Bytes& indices) {
    const int grey[4] = {0, 84, 168, 252};  // as the library keeps them
    double total = 0;
    int blocks = 0;
    for (int by = 0; by < kHeight; by += 8)
        for (int bx = 0; bx < kWidth; bx += 8) {
            double source = 0, result = 0;
            for (int y = by; y < by + 8; ++y)
                for (int x = bx; x < bx + 8; ++x) {
                    source += SourceGrey(x, y);
                    result += grey[indices[std::size_t(y * kWidth + x)] & 3];
                }
            total += std::abs(source - result) / 64;
            ++blocks;
        }
    return total / blocks;
}

TEST_F(DitherTest, SpreadsTheErrorAndLeavesExactColours) {
    const Bytes plain = Pack("", "plain.zeb");
    const Bytes none = Pack("--dither none", "none.zeb");
    EXPECT_EQ(zebtest::ReadFile(Path("plain.zeb")), zebtest::ReadFile(Path("none.zeb"))) << "none is the default";
    for (unsigned char i : none) ASSERT_LT(i, 4) << "the coarse palette's indices";
    const double noneError = BlockError(none);
    EXPECT_GT(noneError, 10) << "the gradient shows bands without dithering";

    struct Case {
        const char* mode;
        double mostOfNone;
    };
    for (const Case& c : {Case{"floyd-steinberg", 0.5}, Case{"ordered", 0.75}}) {
        SCOPED_TRACE(c.mode);
        const Bytes dithered = Pack(std::string("--dither ") + c.mode, std::string(c.mode) + ".zeb");
        if (dithered.size() != none.size()) continue;
        for (unsigned char i : dithered) ASSERT_LT(i, 4);
        EXPECT_LT(BlockError(dithered), c.mostOfNone * noneError) << "none: " << noneError;
        int exact = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (IsExact(x, y)) {
                    ++exact;
                    ASSERT_EQ(dithered[std::size_t(y * kWidth + x)], none[std::size_t(y * kWidth + x)]) << x << "," << y;
                }
        EXPECT_EQ(exact, kHeight + 64);
        EXPECT_NE(dithered, none);
    }
}

TEST_F(DitherTest, UnknownOrRepeatedModeIsAUsageError) {
    for (const char* options : {"--dither", "--dither fancy", "--dither none --dither ordered"}) {
        SCOPED_TRACE(options);
        ProgramRun run = Zebtool(std::string("pack ") + options + " " + Quoted("x.zeb") + " " + Quoted("ramp.bmp"));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("usage: zebtool pack", 0), 0u) << run.err;
        EXPECT_FALSE(std::filesystem::exists(Path("x.zeb")));
    }
}

}  // namespace
