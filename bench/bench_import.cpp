// Bitmap import: decoding alone for each layout, and the whole import of an
// 8-bit and of a 24-bit file (read, decode, map onto a different library
// palette, append).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "library/BmpReader.h"
#include "library/ImportBitmap.h"
#include "library/ZEBkitDoc.h"
#include "platform/graphics/Gdi.h"
#include "tests/support/bmp_builder.h"

namespace {

using zebtest::Bytes;

// A side x side bitmap of the given depth (8 with 256 colours, RLE8 of short
// runs, or 24), a diagonal pattern of indices or colours.
Bytes MakeFile(int side, int bits, bool rle, int colourSeed) {
    zebtest::BmpSpec spec;
    spec.width = side;
    spec.height = side;
    spec.bitCount = std::uint16_t(bits);
    spec.compression = rle ? 1 : 0;
    const int stride = (side * bits / 8 + 3) & ~3;
    for (int y = 0; y < side; ++y) {
        if (rle) {
            for (int x = 0; x < side; x += 8) {
                spec.pixels.push_back(std::uint8_t(std::min(8, side - x)));
                spec.pixels.push_back(std::uint8_t(x / 8 + y));
            }
            spec.pixels.push_back(0);
            spec.pixels.push_back(y + 1 == side ? 1 : 0);
            continue;
        }
        Bytes row(std::size_t(stride), 0);
        for (int x = 0; x < side; ++x) {
            if (bits == 8) {
                row[std::size_t(x)] = std::uint8_t(x * 3 + y);
            } else {
                row[std::size_t(x) * 3] = std::uint8_t(x);
                row[std::size_t(x) * 3 + 1] = std::uint8_t(y);
                row[std::size_t(x) * 3 + 2] = std::uint8_t(x + y);
            }
        }
        spec.pixels.insert(spec.pixels.end(), row.begin(), row.end());
    }
    if (bits == 8)
        for (int k = 0; k < 256; ++k)
            spec.colours.push_back({std::uint8_t(255 - k), std::uint8_t(k * 13 + colourSeed), std::uint8_t(k * 7 + colourSeed)});
    return zebtest::BuildBmp(spec);
}

void BM_Decode(benchmark::State& state, int bits, bool rle) {
    const Bytes file = MakeFile(int(state.range(0)), bits, rle, 0);
    for (auto _ : state) benchmark::DoNotOptimize(bmp::DecodeBmp(file));
}
BENCHMARK_CAPTURE(BM_Decode, eight_bit, 8, false)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, rle8, 8, true)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, true_colour, 24, false)->Arg(4096)->Unit(benchmark::kMillisecond);

std::string WriteTemp(const std::string& name, const Bytes& bytes) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    zebtest::WriteFile(path, bytes);
    return path;
}

// Imports BIG again and again into a library whose palette came from PALETTE;
// only the imports are timed.
void TimeImports(benchmark::State& state, const std::string& palette, const std::string& big) {
    CZEBkitDoc doc;
    ImportBitmapFile(doc, palette);
    for (auto _ : state) {
        ImportBitmapFile(doc, big);
        state.PauseTiming();
        doc.RemoveBitmap(int(doc.m_bitmaps.GetSize()) - 1);
        state.ResumeTiming();
    }
    doc.DeleteContents();
}

// The whole import of an 8-bit file into a library whose palette came from
// another file, as the import command does it. ZEB_BENCH_PALETTE_BMP and
// ZEB_BENCH_IMPORT_BMP name other files to use (import_vs_pillow.py does).
void BM_ImportFile(benchmark::State& state) {
    const int side = int(state.range(0));
    const char* givenPalette = std::getenv("ZEB_BENCH_PALETTE_BMP");
    const char* givenBig = std::getenv("ZEB_BENCH_IMPORT_BMP");
    const bool given = givenPalette && givenBig;
    const std::string palette =
        given ? givenPalette : WriteTemp("zeb-bench-palette.bmp", MakeFile(1, 8, false, 1));
    const std::string big = given ? givenBig : WriteTemp("zeb-bench-big.bmp", MakeFile(side, 8, false, 0));
    TimeImports(state, palette, big);
    if (!given) {
        std::remove(palette.c_str());
        std::remove(big.c_str());
    }
}
BENCHMARK(BM_ImportFile)->Arg(4096)->Unit(benchmark::kMillisecond);

// The whole import of a 24-bit file of random colours (every pixel a new
// one, the worst case for any cache of colours) onto another library
// palette: read in bands and mapped by the nearest-colour grid on every
// usable CPU, so wall time is what counts.
void BM_ImportTrueColourFile(benchmark::State& state) {
    const int side = int(state.range(0));
    zebtest::BmpSpec spec;
    spec.width = side;
    spec.height = side;
    spec.bitCount = 24;
    spec.pixels.resize(std::size_t((side * 3 + 3) & ~3) * std::size_t(side));
    std::mt19937 random(1);
    for (std::uint8_t& b : spec.pixels) b = std::uint8_t(random());
    const std::string palette = WriteTemp("zeb-bench-palette.bmp", MakeFile(1, 8, false, 1));
    const std::string big = WriteTemp("zeb-bench-big24.bmp", zebtest::BuildBmp(spec));
    TimeImports(state, palette, big);
    std::remove(palette.c_str());
    std::remove(big.c_str());
}
BENCHMARK(BM_ImportTrueColourFile)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
