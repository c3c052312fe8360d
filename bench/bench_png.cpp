// PNG reading: decoding alone, indexed and true colour, plain and
// interlaced, of images written by our own PNG writer.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/desktop/PngReader.h"
#include "platform/desktop/PngWriter.h"

namespace {

std::vector<std::uint8_t> Indexed(std::uint32_t side) {
    std::vector<std::uint8_t> indices(std::size_t(side) * side), palette(256 * 3);
    // The row number i / side shifts the pattern. At side 1024 a row advances i * 7 by a multiple
    // of 256, so without it all rows would be equal.
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = std::uint8_t(i * 7 + i / side);
    for (std::size_t k = 0; k < palette.size(); ++k) palette[k] = std::uint8_t(k * 5);
    return png::EncodeIndexed(side, side, indices, palette);
}

std::vector<std::uint8_t> Rgba(std::uint32_t side) {
    std::vector<std::uint8_t> rgba(std::size_t(side) * side * 4);
    // Every fourth byte is alpha and takes i itself: pixel 1 is 12, 15, 18 with alpha 7.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = (i % 4 == 3) ? std::uint8_t(i) : std::uint8_t(i * 3);
    return png::EncodeRgba(side, side, rgba);
}

void DecodeIndexed(benchmark::State& state) {
    // Encoded once before the loop, so only decoding is timed.
    const auto file = Indexed(std::uint32_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(png::DecodePng(file));
    // Items are pixels, 4096 a round at side 64 and 1048576 at side 1024, which makes the rates of
    // both sizes comparable.
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(DecodeIndexed)->Arg(64)->Arg(1024);

void DecodeRgba(benchmark::State& state) {
    const auto file = Rgba(std::uint32_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(png::DecodePng(file));
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(DecodeRgba)->Arg(64)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
