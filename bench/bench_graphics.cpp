// Speed of the palette display's hot paths: drawing an entry onto the true-
// colour paint surface, and converting a large 8-bit picture.
#include "platform/graphics/Gdi.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/graphics/NearestColour.h"

using namespace gdi;

// Draws a 64 x 64 entry of 8-bit indices onto a 32-bit surface. Argument 0 times the plain copy,
// argument 1 the XOR copy.
static void BM_BlitEntryOntoPaintSurface(benchmark::State& state) {
    HDC paint = CreateCompatibleDC(HDC());
    HBITMAP surface = CreateBitmap(1280, 800, 1, 32, nullptr);
    HGDIOBJ paintOld = SelectObject(paint, surface);
    std::vector<BYTE> bits(64 * 64);
    // The byte wraps at 256, and as 7 is odd the 4096 pixels use every index, 16 times each.
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = BYTE(i * 7);
    HDC memory = CreateCompatibleDC(paint);
    HBITMAP entry = CreateBitmap(64, 64, 1, 8, bits.data());
    HGDIOBJ memoryOld = SelectObject(memory, entry);
    DWORD rop = state.range(0) ? SRCINVERT : SRCCOPY;
    int x = 0;
    for (auto _ : state) {
        BitBlt(paint, 10 + x, 10, 64, 64, memory, 0, 0, rop);
        // Moves the target along: 0, 74, and so on to 1184, then 1258 % 1200 = 58. As x stays
        // below 1200, the right edge is at most 10 + 1199 + 64 = 1273, inside the 1280 pixels, so
        // no blit is clipped.
        x = (x + 74) % 1200;
    }
    // One item is one whole blit, not one pixel.
    state.SetItemsProcessed(state.iterations());
    // The old objects go back in first, because GDI does not delete a bitmap that is still
    // selected into a device context.
    SelectObject(memory, memoryOld);
    SelectObject(paint, paintOld);
    DeleteObject(entry);
    DeleteObject(surface);
    DeleteDC(memory);
    DeleteDC(paint);
}
BENCHMARK(BM_BlitEntryOntoPaintSurface)->Arg(0)->Arg(1);

static void BM_CreateDIBitmap8(benchmark::State& state) {
    const int side = int(state.range(0));
    BITMAPINFO info;
    info.bmiHeader.biWidth = side;
    // A negative height means the rows run from the top down.
    info.bmiHeader.biHeight = -side;
    info.bmiHeader.biBitCount = 8;
    // The order is blue, green, red: entry 1 has blue 1, green 254 and red 3. The red value wraps
    // from entry 86 on, where 258 becomes 2.
    for (int k = 0; k < 256; ++k) info.bmiColors[k] = {BYTE(k), BYTE(255 - k), BYTE(k * 3), 0};
    // DIB rows are padded to a multiple of 4 bytes: a side of 65 would take 68. The sides
    // registered below, 64 and 4096, need no padding.
    std::vector<BYTE> rows(std::size_t((side + 3) & ~3) * side);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = BYTE(i * 13);
    HPALETTE palette = CreateHalftonePalette(HDC());
    HDC dc = CreateCompatibleDC(HDC());
    HPALETTE old = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    for (auto _ : state) {
        HBITMAP b = CreateDIBitmap(dc, &info.bmiHeader, CBM_INIT, rows.data(), &info, DIB_RGB_COLORS);
        benchmark::DoNotOptimize(b);
        // Deleting is part of the measured time; keeping the bitmaps would add one picture of
        // memory per iteration.
        DeleteObject(b);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(side) * side);
    SelectPalette(dc, old, FALSE);
    DeleteObject(palette);
    DeleteDC(dc);
}
BENCHMARK(BM_CreateDIBitmap8)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);

static void BM_CreateDIBitmap32(benchmark::State& state) {
    const int side = 512;
    BITMAPINFO info;
    info.bmiHeader.biWidth = side;
    info.bmiHeader.biHeight = side;
    info.bmiHeader.biBitCount = 32;
    // Four bytes per pixel always end on a 4-byte boundary, so rows need no padding here.
    std::vector<BYTE> rows(std::size_t(side) * side * 4);
    // Each pixel's four bytes count up from four times its position modulo 64: pixel 1 holds 4, 5,
    // 6, 7 and pixel 64 starts again at 0. The picture thus repeats 64 colours.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = BYTE((i / 4 % 64) * 4 + i % 4);
    for (auto _ : state) {
        HBITMAP b = CreateDIBitmap(HDC(), &info.bmiHeader, CBM_INIT, rows.data(), &info, DIB_RGB_COLORS);
        benchmark::DoNotOptimize(b);
        DeleteObject(b);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(side) * side * 4);
}
BENCHMARK(BM_CreateDIBitmap32)->Unit(benchmark::kMillisecond);

// Exact nearest colours of 24-bit rows on the halftone palette, on one
// thread: random colours (every pixel a new one, the worst case for any cache
// of colours) and a smooth picture (long runs of few colours).
// The halftone palette's colours, as the nearest-colour grid takes them.
static detail::ColourSet HalftoneColourSet() {
    PALETTEENTRY entries[256];
    HPALETTE halftone = CreateHalftonePalette(HDC());
    GetPaletteEntries(halftone, 0, 256, entries);
    DeleteObject(halftone);
    detail::ColourSet set;
    // Packs each entry as 0xRRGGBB under its palette index.
    for (int k = 0; k < 256; ++k) set.add(k, DWORD(entries[k].peRed) << 16 | DWORD(entries[k].peGreen) << 8 | entries[k].peBlue);
    return set;
}

static void BM_MapTrueColourRows(benchmark::State& state) {
    const int side = 2048;
    const bool randomColours = state.range(0) == 1;
    std::vector<BYTE> rows(std::size_t(side) * side * 3);
    // The fixed seed gives the same random picture on every run, so results can be compared.
    std::mt19937 random(1);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = randomColours ? BYTE(random()) : BYTE((i / 3 % side) / 8 + (i % 3) * (i / 3 / side) / 8);
    const detail::ColourSet set = HalftoneColourSet();
    detail::NearestColourGrid grid(set);
    // Built before the loop, so that only the mapping of rows is timed; BM_BuildNearestGrid times
    // the building.
    grid.BuildAll(1);
    std::vector<BYTE> out(std::size_t(side) * side);
    for (auto _ : state) {
        detail::MapRowsBuilt(grid, rows.data(), std::size_t(side) * 3, 3, false, out.data(), std::size_t(side), side,
                             side);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(side) * side);
}
BENCHMARK(BM_MapTrueColourRows)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

static void BM_BuildNearestGrid(benchmark::State& state) {
    const detail::ColourSet set = HalftoneColourSet();
    for (auto _ : state) {
        // A new grid in each iteration, so no finished work carries over; the colour set is made
        // once, outside the timing.
        detail::NearestColourGrid grid(set);
        grid.BuildAll(1);
        // One lookup uses the finished grid, which keeps the compiler from dropping the work.
        benchmark::DoNotOptimize(grid.NearestBuilt(0x123456));
    }
}
BENCHMARK(BM_BuildNearestGrid)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
