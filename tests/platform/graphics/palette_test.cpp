/*
 * Exercises palette creation, realisation, ranged reads and nearest-colour matching against a
 * display with a 256-slot colour table. The display is state shared by a test's device contexts:
 * realising a palette through a memory context alters what a later system palette read returns, so
 * tests reset the display or restore the stock palette where that matters. A palette goes through
 * a fixed cycle of create, select, realise, compare, select the stock palette back and delete. The
 * nearest-colour test stands apart and works on a plain array of entries.
 */
#include "tests/platform/graphics/graphics_fixture.h"

#include <set>

namespace zebtest {
namespace {

using Palettes = GraphicsTest;

// Packs red into the high byte and drops peFlags, so entries compare by colour alone. The byte
// order is the reverse of a COLORREF: red 10 gives 0x0A0000 here but 0x00000A from RGB(), so the
// two must not be compared directly.
DWORD Rgb(const PALETTEENTRY& e) { return DWORD(e.peRed) << 16 | DWORD(e.peGreen) << 8 | e.peBlue; }

// Builds a ramp in which no two entries match, so a misplaced slot shows up: with seed 77, entry 3
// is (3, 77, 252). The caller owns the returned handle and must delete it.
HPALETTE MakePalette(int count, BYTE seed) {
    LOGPALETTE lp;
    lp.palNumEntries = WORD(count);
    for (int i = 0; i < count; ++i) lp.palPalEntry[i] = {BYTE(i), seed, BYTE(255 - i), 0};
    return CreatePalette(&lp);
}

TEST_F(Palettes, DisplayStartsAsHalftone) {
    PALETTEENTRY table[256];
    ASSERT_EQ(GetSystemPaletteEntries(HDC(), 0, 256, table), 256u);
    EXPECT_EQ(Rgb(table[0]), 0x000000u);
    EXPECT_EQ(Rgb(table[255]), 0xFFFFFFu);

    HPALETTE halftone = CreateHalftonePalette(HDC());
    PALETTEENTRY entries[256];
    ASSERT_EQ(GetPaletteEntries(halftone, 0, 256, entries), 256u);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(Rgb(entries[i]), Rgb(table[i])) << "slot " << i;
    DeleteObject(halftone);

    // The standard colours sit at 0-9 and 246-255, as in the default palette.
    PALETTEENTRY standard[20];
    ASSERT_EQ(GetPaletteEntries(GetStockPalette(), 0, 20, standard), 20u);
    // The 20 stock entries split in half: 0 to 9 map to the same slots, while 10 maps to 246 and
    // 19 to 255.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Rgb(standard[i]), Rgb(table[i < 10 ? i : 236 + i])) << i;

    // Every colour of the 6x6x6 cube is there.
    std::set<DWORD> colours;
    // A set makes the cube check independent of slot order and of duplicates.
    for (auto& e : table) colours.insert(Rgb(e));
    // Steps of 51 give the levels 0, 51, 102, 153, 204 and 255, hence 216 colours.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) EXPECT_TRUE(colours.count(DWORD(r * 51) << 16 | DWORD(g * 51) << 8 | b * 51));
}

TEST_F(Palettes, DeviceCaps) {
    EXPECT_TRUE(GetDeviceCaps(HDC(), RASTERCAPS) & RC_PALETTE);
    EXPECT_EQ(GetDeviceCaps(HDC(), BITSPIXEL), 8);
    EXPECT_EQ(GetDeviceCaps(HDC(), SIZEPALETTE), 256);
    EXPECT_GT(GetDeviceCaps(HDC(), HORZRES), 0);
    EXPECT_GT(GetDeviceCaps(HDC(), VERTRES), 0);
    SetPaletteDisplay(false);
    EXPECT_FALSE(GetDeviceCaps(HDC(), RASTERCAPS) & RC_PALETTE);
    ResetDisplay();
    EXPECT_TRUE(GetDeviceCaps(HDC(), RASTERCAPS) & RC_PALETTE);
}

TEST_F(Palettes, CreatePaletteChecksDescription) {
    struct Case { WORD version; int count; bool made; };
    // Both ends of the valid count range are tried, then one step beyond each. The last case has a
    // valid count, so only its version can be the reason for refusal.
    const Case cases[] = {{0x300, 1, true}, {0x300, 256, true}, {0x300, 0, false},
                          {0x300, 257, false}, {0x200, 16, false}};
    for (const Case& c : cases) {
        LOGPALETTE lp;
        lp.palVersion = c.version;
        lp.palNumEntries = WORD(c.count);
        HPALETTE p = CreatePalette(&lp);
        EXPECT_EQ(bool(p), c.made) << c.version << " " << c.count;
        WORD n = 0;
        if (p) {
            // For a palette, GetObject writes the number of entries as a WORD, not a structure.
            EXPECT_EQ(GetObject(p, sizeof n, &n), int(sizeof n));
            EXPECT_EQ(n, c.count);
        }
        DeleteObject(p);
    }
    EXPECT_FALSE(CreatePalette(nullptr));
}

TEST_F(Palettes, ForegroundRealisationFillsLeadingSlotsOnly) {
    for (int count : {1, 16, 255, 256}) {
        // Measures this count from the starting table instead of from what the previous pass
        // realised.
        ResetDisplay();
        HDC dc = CreateCompatibleDC(HDC());
        HPALETTE p = MakePalette(count, 77);
        EXPECT_EQ(SelectPalette(dc, p, FALSE), GetStockPalette());
        // The result is the number of entries realised. With 16 entries, slot 15 becomes (15, 77,
        // 240) and slot 16 keeps its halftone colour.
        EXPECT_EQ(RealizePalette(dc), UINT(count));
        auto halftone = CreateHalftonePalette(HDC());
        PALETTEENTRY before[256], after[256], entries[256];
        GetPaletteEntries(halftone, 0, 256, before);
        GetPaletteEntries(p, 0, 256, entries);
        GetSystemPaletteEntries(dc, 0, 256, after);
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(Rgb(after[i]), i < count ? Rgb(entries[i]) : Rgb(before[i])) << count << " slot " << i;
        // The palette has to leave the context before it is deleted; the returned handle also
        // proves it was still the selected one.
        EXPECT_EQ(SelectPalette(dc, GetStockPalette(), FALSE), p);
        DeleteObject(halftone);
        DeleteObject(p);
        DeleteDC(dc);
    }
}

TEST_F(Palettes, BackgroundAndDefaultRealisationChangeNothing) {
    HDC dc = CreateCompatibleDC(HDC());
    // Copied by value, so the later comparison is with the colours from before both realisations.
    std::vector<DWORD> before(DisplayTable(), DisplayTable() + 256);
    EXPECT_EQ(RealizePalette(dc), 0u);  // the default palette
    HPALETTE p = MakePalette(256, 9);
    // TRUE selects the palette as a background one, which is why even 256 new colours leave the
    // table alone.
    SelectPalette(dc, p, TRUE);
    EXPECT_EQ(RealizePalette(dc), 0u);
    EXPECT_EQ(std::vector<DWORD>(DisplayTable(), DisplayTable() + 256), before);
    SelectPalette(dc, GetStockPalette(), FALSE);
    DeleteObject(p);
    DeleteDC(dc);
}

TEST_F(Palettes, EntryReadsStayInRange) {
    PALETTEENTRY out[10];
    // Ten entries from 250 would run past the end, so six are copied and out[5] is slot 255,
    // white.
    EXPECT_EQ(GetSystemPaletteEntries(HDC(), 250, 10, out), 6u);
    EXPECT_EQ(Rgb(out[5]), 0xFFFFFFu);
    EXPECT_EQ(GetSystemPaletteEntries(HDC(), 256, 1, out), 0u);
    HPALETTE p = MakePalette(4, 1);
    EXPECT_EQ(GetPaletteEntries(p, 2, 10, out), 2u);
    EXPECT_EQ(GetPaletteEntries(p, 4, 1, out), 0u);
    // A null buffer turns the call into a query for the total number of entries.
    EXPECT_EQ(GetPaletteEntries(p, 0, 0, nullptr), 4u);
    DeleteObject(p);
}

TEST(NearestColour, Rule) {
    const PALETTEENTRY entries[] = {{100, 100, 100, 0}, {10, 0, 0, 0}, {0, 10, 0, 0}, {10, 0, 0, 0}};
    struct Case { COLORREF colour; int own; int expected; };
    const Case cases[] = {
        {RGB(5, 5, 0), -1, 1},     // 1 and 2 equally near: the lower index
        {RGB(10, 0, 0), -1, 1},    // exact at 1 and 3: the lower index
        {RGB(10, 0, 0), 3, 3},     // the own index holds the colour exactly
        {RGB(10, 0, 0), 2, 1},     // the own index holds another colour
        {RGB(10, 0, 0), 9, 1},     // own index beyond the entries
        {RGB(90, 90, 90), -1, 0},
    };
    // An own index of -1 means there is none. For RGB(90, 90, 90), entry 0 is off by 10 in each
    // channel, far nearer than the dark entries.
    for (const Case& c : cases) EXPECT_EQ(NearestColour(entries, 4, c.colour, c.own), c.expected) << c.own;
    // With no entries there is no valid index to return, so the result is -1.
    EXPECT_EQ(NearestColour(entries, 0, 0, -1), -1);
}

}  // namespace
}  // namespace zebtest
