// The palette operations as colours and index maps: what each pixel shows
// before and after, the remap's nearest rule with its ties and duplicates,
// the sort orders and their ties, compacting, and the usage counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "library/PaletteOps.h"
#include "tests/support/case_name.h"

using namespace paletteops;

namespace {

// A palette with repeats and greys: slot k from a small formula.
Colours Mixed() {
    Colours c;
    for (std::size_t k = 0; k < kSlots; ++k)
        c[k] = {std::uint8_t((k * 37) & 0xFC), std::uint8_t((k * 91 + 40) & 0xFC), std::uint8_t((k % 7) * 36)};
    c[10] = c[3];  // a duplicate
    c[20] = {100, 100, 100};
    c[21] = {100, 100, 100};  // a grey twice
    return c;
}

// Every old pixel value shows the same colour after the change.
void ExpectSameLook(const Colours& before, const Change& change, const Usage& usage) {
    for (std::size_t k = 0; k < kSlots; ++k) {
        if (usage.pixels[k]) {
            EXPECT_EQ(change.colours[change.map[k]], before[k]) << "pixel value " << k;
        }
    }
}

void ExpectSameColourSet(const Colours& before, const Colours& after) {
    auto key = [](const bmp::Rgb& c) { return c.red << 16 | c.green << 8 | c.blue; };
    std::vector<int> a, b;
    for (std::size_t k = 0; k < kSlots; ++k) a.push_back(key(before[k])), b.push_back(key(after[k]));
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
}

Usage AllUsed() {
    Usage u;
    for (std::size_t k = 0; k < kSlots; ++k) u.pixels[k] = 1 + (k * 13) % 5, u.entries[k] = 1;
    u.pixels[21] = u.pixels[20];  // the two greys tie on every key
    return u;
}

TEST(PaletteOpsUsage, CountsPixelsAndEntriesIgnoringTheRowFiller) {
    Usage usage;
    const std::uint8_t first[] = {1, 1, 2, 9, 9, 9,   // row 0 of 3 pixels, 3 bytes filler (9)
                                  1, 5, 5, 9, 9, 9};  // row 1
    CountEntry(first, 6, 3, 2, usage);
    const std::uint8_t second[] = {5, 7, 7, 7, 7, 7, 7};  // one row of 7: the tail past a multiple of 4
    CountEntry(second, 7, 7, 1, usage);
    EXPECT_EQ(usage.pixels[1], 3u);
    EXPECT_EQ(usage.pixels[2], 1u);
    EXPECT_EQ(usage.pixels[5], 3u);
    EXPECT_EQ(usage.pixels[7], 6u);
    EXPECT_EQ(usage.pixels[9], 0u);
    EXPECT_EQ(usage.entries[5], 2u);
    EXPECT_EQ(usage.entries[7], 1u);
    EXPECT_EQ(usage.entries[9], 0u);
}

TEST(PaletteOpsSwap, WithPixelsKeepsTheLookWithoutChangesIt) {
    const Colours before = Mixed();
    const Change kept = Swap(before, 4, 200, true);
    ExpectSameLook(before, kept, AllUsed());
    EXPECT_EQ(kept.colours[4], before[200]);
    EXPECT_EQ(kept.map[4], 200);
    EXPECT_EQ(kept.map[200], 4);
    const Change coloursOnly = Swap(before, 4, 200, false);
    EXPECT_TRUE(IsIdentity(coloursOnly.map));
    EXPECT_EQ(coloursOnly.colours[4], before[200]);
    EXPECT_EQ(coloursOnly.colours[200], before[4]);
}

struct SortCase {
    const char* name;
    SortKey key;
};

class PaletteOpsSort : public ::testing::TestWithParam<SortCase> {};

TEST_P(PaletteOpsSort, KeepsEveryColourAndTheLook) {
    const Colours before = Mixed();
    const Usage usage = AllUsed();
    const Change change = Sort(before, usage, GetParam().key);
    EXPECT_TRUE(IsPermutation(change.map));
    ExpectSameLook(before, change, usage);
    ExpectSameColourSet(before, change.colours);
    // Ties keep the old order: the two equal greys stay in theirs.
    EXPECT_LT(change.map[20], change.map[21]);
    EXPECT_LT(change.map[3], change.map[10]);
}

INSTANTIATE_TEST_SUITE_P(EveryKey, PaletteOpsSort,
                         ::testing::Values(SortCase{"hue", SortKey::Hue}, SortCase{"lightness", SortKey::Lightness},
                                           SortCase{"usage", SortKey::Usage}),
                         [](const auto& info) { return zebtest::CaseName(info.param.name); });

Colours FromList(const std::vector<bmp::Rgb>& head, bmp::Rgb rest) {
    Colours c;
    c.fill(rest);
    std::copy(head.begin(), head.end(), c.begin());
    return c;
}

TEST(PaletteOpsSort, LightnessDarkestFirstWithTheWeightedSum) {
    // Pure green (587) is lighter than red (299) and blue (114); the 255 whites tie.
    const Colours before = FromList({{255, 255, 255}, {0, 0, 252}, {0, 252, 0}, {252, 0, 0}, {0, 0, 0}}, {255, 255, 255});
    const Change change = Sort(before, AllUsed(), SortKey::Lightness);
    EXPECT_EQ(change.colours[0], (bmp::Rgb{0, 0, 0}));
    EXPECT_EQ(change.colours[1], (bmp::Rgb{0, 0, 252}));
    EXPECT_EQ(change.colours[2], (bmp::Rgb{252, 0, 0}));
    EXPECT_EQ(change.colours[3], (bmp::Rgb{0, 252, 0}));
    EXPECT_EQ(change.map[0], 4);  // the first white leads the whites
    EXPECT_EQ(change.map[5], 5);
}

TEST(PaletteOpsSort, HueGreysFirstThenAroundTheCircle) {
    const Colours before = FromList({{0, 0, 252}, {252, 252, 0}, {252, 0, 0}, {0, 252, 0}, {80, 80, 80}, {252, 0, 128}},
                                    {10, 10, 10});
    const Change change = Sort(before, AllUsed(), SortKey::Hue);
    // 251 greys (slot 4 and the 250 fillers) lead, in their old order.
    EXPECT_EQ(change.map[4], 0);
    EXPECT_EQ(change.map[6], 1);
    const std::vector<bmp::Rgb> coloured(change.colours.begin() + 251, change.colours.end());
    EXPECT_EQ(coloured, (std::vector<bmp::Rgb>{{252, 0, 0}, {252, 252, 0}, {0, 252, 0}, {0, 0, 252}, {252, 0, 128}}));
}

TEST(PaletteOpsSort, UsageMostUsedFirstUnusedLastInOrder) {
    const Colours before = Mixed();
    Usage usage;
    usage.pixels[7] = 5;
    usage.pixels[3] = 9;
    usage.pixels[200] = 5;
    const Change change = Sort(before, usage, SortKey::Usage);
    EXPECT_EQ(change.map[3], 0);
    EXPECT_EQ(change.map[7], 1);
    EXPECT_EQ(change.map[200], 2);
    EXPECT_EQ(change.map[0], 3);
    EXPECT_EQ(change.map[255], 255);
}

TEST(PaletteOpsCompact, MergesUsedDuplicatesAndPutsUsedFirst) {
    const bmp::Rgb red{252, 0, 0}, blue{0, 0, 252}, grey{8, 8, 8};
    const Colours before = FromList({grey, red, blue, red, red, grey}, grey);
    Usage usage;
    usage.pixels[2] = 4;  // blue
    usage.pixels[3] = 1;  // red, the first used red (slot 1 is unused)
    usage.pixels[4] = 2;  // red again: merges into 3
    usage.pixels[9] = 1;  // grey: slot 0 and 5 are unused greys, nothing merges into them
    const Change change = Compact(before, usage);
    EXPECT_EQ(change.map[2], 0);
    EXPECT_EQ(change.map[3], 1);
    EXPECT_EQ(change.map[4], 1);
    EXPECT_EQ(change.map[9], 2);
    EXPECT_EQ(change.colours[0], blue);
    EXPECT_EQ(change.colours[1], red);
    EXPECT_EQ(change.colours[2], grey);
    // The unused follow in their old order: 0, 1, 4 (merged away), 5, 6, ...
    EXPECT_EQ(change.map[0], 3);
    EXPECT_EQ(change.map[1], 4);
    EXPECT_EQ(change.colours[5], red);  // slot 4's colour is kept, not lost
    ExpectSameLook(before, change, usage);
    ExpectSameColourSet(before, change.colours);
}

struct RemapCase {
    const char* name;
    std::vector<bmp::Rgb> newColours;
    bmp::Rgb shown;   // the colour old slot `slot` shows
    std::size_t slot;
    int expected;
};

class PaletteOpsRemap : public ::testing::TestWithParam<RemapCase> {};

TEST_P(PaletteOpsRemap, PicksTheNearestByTheImportRule) {
    const RemapCase& c = GetParam();
    Colours before{};
    before[c.slot] = c.shown;
    EXPECT_EQ(Remap(before, c.newColours).map[c.slot], c.expected);
}

const bmp::Rgb kRed{252, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    TiesAndDuplicates, PaletteOpsRemap,
    ::testing::Values(
        RemapCase{"exact match elsewhere", {{0, 0, 0}, {8, 8, 8}, kRed}, kRed, 0, 2},
        RemapCase{"own slot holds the same colour among duplicates", {kRed, {1, 1, 1}, kRed, kRed}, kRed, 2, 2},
        RemapCase{"duplicates elsewhere go to the lowest", {{0, 0, 0}, kRed, kRed}, kRed, 5, 1},
        RemapCase{"equal distance ties to the lowest", {{0, 0, 20}, {0, 0, 0}, {0, 20, 0}}, {0, 10, 10}, 0, 0},
        RemapCase{"nearest by squared distance", {{0, 0, 0}, {100, 100, 100}, {60, 0, 0}}, {50, 40, 40}, 0, 2},
        // Slots past a short palette are black but never chosen, not even for black.
        RemapCase{"unfilled slots never chosen", {{252, 252, 252}, {120, 120, 120}}, {0, 0, 0}, 7, 1},
        RemapCase{"own slot unfilled", {{4, 4, 4}}, {0, 0, 0}, 200, 0}),
    [](const auto& info) { return zebtest::CaseName(info.param.name); });

TEST(PaletteOpsRemap, FillsShortPaletteWithBlack) {
    const std::vector<bmp::Rgb> two = {{252, 0, 0}, {0, 252, 0}};
    const Change change = Remap(Mixed(), two);
    EXPECT_EQ(change.colours[0], two[0]);
    EXPECT_EQ(change.colours[1], two[1]);
    EXPECT_EQ(change.colours[2], (bmp::Rgb{0, 0, 0}));
    for (std::uint8_t to : change.map) EXPECT_LT(to, 2);
    const Change kept = KeepIndices(two);
    EXPECT_TRUE(IsIdentity(kept.map));
    EXPECT_EQ(kept.colours, change.colours);
}

TEST(PaletteOpsMap, InverseUndoesAPermutation) {
    const Change change = Sort(Mixed(), AllUsed(), SortKey::Hue);
    std::vector<std::uint8_t> pixels(1000);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i * 31);
    const auto original = pixels;
    ApplyMap(change.map, pixels.data(), pixels.size());
    EXPECT_NE(pixels, original);
    ApplyMap(Inverse(change.map), pixels.data(), pixels.size());
    EXPECT_EQ(pixels, original);
    EXPECT_FALSE(IsPermutation(Compact(Mixed(), AllUsed()).map));  // slots 3 and 10 merge
}

}  // namespace
