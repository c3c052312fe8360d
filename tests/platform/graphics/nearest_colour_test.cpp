// The grid search of nearest colours against its definition: the smallest
// squared distance, ties to the earliest colour of the set.
#include "platform/graphics/NearestColour.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace gdi::detail {
namespace {

ColourSet SetOf(const std::vector<DWORD>& colours) {
    ColourSet set;
    for (std::size_t i = 0; i < colours.size(); ++i) set.add(int(i), colours[i]);
    return set;
}

struct TieCase {
    const char* name;
    std::vector<DWORD> palette;
    DWORD colour;
    int expected;
};

class GridTies : public ::testing::TestWithParam<TieCase> {};

TEST_P(GridTies, AnswerTheLowestSlotOfTheNearest) {
    const TieCase& c = GetParam();
    const ColourSet set = SetOf(c.palette);
    NearestColourGrid lazy(set);
    EXPECT_EQ(lazy.Nearest(c.colour), c.expected);
    NearestColourGrid built(set);
    built.BuildAll(3);
    EXPECT_EQ(built.NearestBuilt(c.colour), c.expected);
    EXPECT_EQ(nearestInSet(set, c.colour, -1), c.expected);  // the definition agrees
    // The same colour in every lane of the eight-at-a-time search, between
    // the palette's own colours, as 3- and 4-byte pixels.
    for (const std::size_t pixelBytes : {3, 4}) {
        constexpr int kWidth = 40;
        std::vector<BYTE> row(std::size_t(kWidth) * pixelBytes);
        std::vector<DWORD> colours(kWidth);
        for (int x = 0; x < kWidth; ++x) {
            colours[std::size_t(x)] = x % 3 == 2 ? c.palette[std::size_t(x) % c.palette.size()] : c.colour;
            for (std::size_t b = 0; b < 3; ++b) row[std::size_t(x) * pixelBytes + b] = BYTE(colours[std::size_t(x)] >> (8 * b));
        }
        std::vector<BYTE> out(kWidth, 0xEE);
        for (int x = built.MapRowBuilt(row.data(), pixelBytes, out.data(), kWidth); x < kWidth; ++x)
            out[std::size_t(x)] = BYTE(built.NearestBuilt(colours[std::size_t(x)]));
        for (int x = 0; x < kWidth; ++x)
            EXPECT_EQ(out[std::size_t(x)], nearestInSet(set, colours[std::size_t(x)], -1))
                << pixelBytes << " bytes, pixel " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridTies,
    ::testing::Values(
        TieCase{"HalfwayLowerFirst", {0x000000, 0x020000}, 0x010000, 0},
        TieCase{"HalfwayHigherFirst", {0x020000, 0x000000}, 0x010000, 0},
        TieCase{"HalfwayOnEveryAxis", {0x102030, 0x122232, 0x0E1E2E}, 0x112131, 0},
        TieCase{"ExactAtSeveralSlots", {0x808080, 0x336699, 0x336699, 0x336699}, 0x336699, 1},
        TieCase{"NearAColourAtSeveralSlots", {0xFFFFFF, 0x336699, 0x336699}, 0x33669A, 1},
        TieCase{"ExactColourLaterThanACloseOne", {0x10101F, 0x101010}, 0x101010, 1},
        // Cells are 8 levels wide: 7 | 8 is a boundary.
        TieCase{"TieAcrossACellBoundary", {0x090000, 0x050000}, 0x070000, 0},
        TieCase{"TieAcrossACellBoundaryReversed", {0x050000, 0x090000}, 0x070000, 0},
        TieCase{"LastLevelOfACell", {0x000000, 0x080808}, 0x070707, 1},
        TieCase{"FirstLevelOfACell", {0x000000, 0x080808}, 0x080808, 1},
        TieCase{"NearestFarOutsideTheCell", {0xFFFFFF, 0xF0F0F0}, 0x000000, 1},
        TieCase{"CornerOfTheCube", {0x000000, 0xFFFFFF}, 0xFFFFFF, 1},
        TieCase{"EquidistantFromTheCorners", {0xFFFFFF, 0x000000}, 0x808080, 0},
        TieCase{"FourWayTie", {0x090808, 0x070808, 0x080708, 0x080807}, 0x080808, 0},
        TieCase{"OneColour", {0x123456}, 0xABCDEF, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Palettes of many kinds: spread, clustered in one cell, on cell boundaries,
// with repeats, and of every size from one colour to 256.
std::vector<DWORD> RandomPalette(std::mt19937& random, int kind, int size) {
    std::vector<DWORD> palette;
    std::uniform_int_distribution<int> any(0, 255), small(0, 3), pick(0, 7);
    for (int i = 0; i < size; ++i) {
        DWORD c = 0;
        switch (kind) {
            case 0: c = DWORD(any(random)) << 16 | DWORD(any(random)) << 8 | DWORD(any(random)); break;
            case 1: c = DWORD(100 + small(random)) << 16 | DWORD(50 + small(random)) << 8 | DWORD(200 + small(random)); break;
            case 2: c = DWORD(pick(random) * 32 + small(random) - 2 + 2) << 16 | DWORD(pick(random) * 32 + 7) << 8 | DWORD(pick(random) * 36); break;
            default: c = palette.empty() || pick(random) < 4 ? DWORD(any(random)) * 0x010101u : palette[std::size_t(any(random)) % palette.size()];
        }
        palette.push_back(c & 0xFFFFFF);
    }
    return palette;
}

TEST(NearestColourGridTest, AgreesWithTheLinearSearchOverRandomPalettesAndColours) {
    std::mt19937 random(20261218);
    std::uniform_int_distribution<DWORD> colour(0, 0xFFFFFF);
    std::uniform_int_distribution<int> size(1, 256);
    for (int round = 0; round < 48; ++round) {
        const int kind = round % 4;
        const ColourSet set = SetOf(RandomPalette(random, kind, round < 4 ? (round + 1) * 64 : size(random)));
        NearestColourGrid lazy(set), built(set);
        built.BuildAll(1 + unsigned(round % 4));
        for (int k = 0; k < 4000; ++k) {
            DWORD c = colour(random);
            if (k % 4 == 1) c = set.rgb[std::size_t(k) % std::size_t(set.count)];  // exact colours
            if (k % 4 == 2) c = (c & 0xF8F8F8) | (k % 8 < 4 ? 0 : 0x070707);     // cell edges
            const int expected = nearestInSet(set, c, -1);
            ASSERT_EQ(lazy.Nearest(c), expected) << "round " << round << " colour " << std::hex << c;
            ASSERT_EQ(built.NearestBuilt(c), expected) << "round " << round << " colour " << std::hex << c;
        }
    }
}

TEST(NearestColourGridTest, RowsMappedAcrossThreadsEqualTheLinearSearch) {
    // Large enough to be shared among threads, bottom-up and with row filler;
    // 32-bit pixels and the 24-bit rows of a bitmap file.
    std::mt19937 random(7);
    const ColourSet set = SetOf(RandomPalette(random, 0, 256));
    const int width = 701, height = 613;
    for (const std::size_t pixelBytes : {4, 3}) {
        const std::size_t stride = std::size_t(width) * pixelBytes + 8;
        // The last row ends with its last pixel: nothing past it is read.
        std::vector<BYTE> source(stride * std::size_t(height - 1) + std::size_t(width) * pixelBytes);
        for (auto& b : source) b = BYTE(random());
        std::vector<BYTE> target(std::size_t(width) * std::size_t(height), 0xEE);
        NearestColourGrid grid(set);
        MapRows(grid, source.data(), stride, pixelBytes, true, target.data(), std::size_t(width), width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const BYTE* p = source.data() + std::size_t(height - 1 - y) * stride + std::size_t(x) * pixelBytes;
                const DWORD c = DWORD(p[2]) << 16 | DWORD(p[1]) << 8 | p[0];
                ASSERT_EQ(target[std::size_t(y) * std::size_t(width) + std::size_t(x)], nearestInSet(set, c, -1))
                    << pixelBytes << " bytes: " << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace gdi::detail

namespace gdi::detail {
namespace {

// Every pixel of rows mapped by MapRowsBuilt (eight at a time where the
// processor can) against the linear search: widths around the eight-pixel
// groups, flat runs that continue across groups (also in cells of many
// candidates), the last row ending at the buffer's end, and shapes of one
// column or one row.
TEST(NearestColourGridTest, BuiltRowsOfEveryShapeEqualTheLinearSearch) {
    std::mt19937 random(99);
    struct Shape {
        int width, height;
    };
    const std::vector<Shape> shapes = {{1, 1}, {7, 3}, {8, 2}, {9, 2}, {10, 3}, {15, 2}, {16, 1}, {17, 5}, {23, 1},
                                       {33, 4}, {1, 700}, {700, 1}, {513, 2}, {1030, 2}};
    for (int kind = 0; kind < 4; ++kind) {
        const ColourSet set = SetOf(RandomPalette(random, kind, kind == 1 ? 256 : 200));
        NearestColourGrid grid(set);
        grid.BuildAll(2);
        for (const Shape& shape : shapes)
            for (const std::size_t pixelBytes : {3, 4}) {
                const std::size_t stride = std::size_t(shape.width) * pixelBytes;
                std::vector<BYTE> source(stride * std::size_t(shape.height));
                // Stretches of random colours, of one colour, and of colours
                // near the palette's (where cells have most candidates).
                for (std::size_t p = 0; p < source.size() / pixelBytes; ++p) {
                    DWORD c = DWORD(random()) & 0xFFFFFF;
                    if (p / 11 % 3 == 1) c = 0x102030 + DWORD(p / 40);
                    if (p / 11 % 3 == 2) c = (set.rgb[std::size_t(p / 9) % std::size_t(set.count)] + DWORD(p % 3)) & 0xFFFFFF;
                    for (std::size_t b = 0; b < 3; ++b) source[p * pixelBytes + b] = BYTE(c >> (8 * b));
                }
                // Each row by the eight-at-a-time search alone (the tail it
                // leaves one by one), and the rows as MapRowsBuilt chooses.
                std::vector<BYTE> alone(std::size_t(shape.width) * std::size_t(shape.height), 0xEE);
                for (int y = 0; y < shape.height; ++y) {
                    const BYTE* row = source.data() + std::size_t(y) * stride;
                    BYTE* out = alone.data() + std::size_t(y) * std::size_t(shape.width);
                    for (int x = grid.MapRowBuilt(row, pixelBytes, out, shape.width); x < shape.width; ++x) {
                        const BYTE* q = row + std::size_t(x) * pixelBytes;
                        out[x] = BYTE(grid.NearestBuilt(DWORD(q[2]) << 16 | DWORD(q[1]) << 8 | q[0]));
                    }
                }
                std::vector<BYTE> target(alone.size(), 0xEE);
                MapRowsBuilt(grid, source.data(), stride, pixelBytes, false, target.data(), std::size_t(shape.width),
                             shape.width, shape.height);
                for (std::size_t p = 0; p < target.size(); ++p) {
                    const BYTE* q = source.data() + p * pixelBytes;
                    const int expected = nearestInSet(set, DWORD(q[2]) << 16 | DWORD(q[1]) << 8 | q[0], -1);
                    ASSERT_EQ(alone[p], expected) << "palette kind " << kind << ", " << shape.width << " x "
                                                  << shape.height << ", " << pixelBytes << " bytes, pixel " << p;
                    ASSERT_EQ(target[p], expected) << "palette kind " << kind << ", " << shape.width << " x "
                                                   << shape.height << ", " << pixelBytes << " bytes, pixel " << p;
                }
            }
    }
}

}  // namespace
}  // namespace gdi::detail
