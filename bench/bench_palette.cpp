// The palette operations over a 64 MiB library (1024 entries of 256 x 256
// pixels, and one entry of 8192 x 8192): sorting, compacting and remapping,
// each one undo step as the editor makes it, and the usage count alone. The
// counter "x_memcpy" compares each with copying the same pixel bytes once.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "library/LibraryColours.h"
#include "library/PaletteEdit.h"
#include "library/ZEBkitDoc.h"
#include "platform/graphics/Gdi.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kPixels = std::size_t(64) << 20;

// Entries of side x side pixels, kPixels in all, every value used.
void Fill(CZEBkitDoc& doc, int side) {
    const int count = int(kPixels / (std::size_t(side) * std::size_t(side)));
    std::vector<std::uint8_t> rows(std::size_t(side) * std::size_t(side));
    for (int n = 0; n < count; ++n) {
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = std::uint8_t(i * 7 + i / std::size_t(side) * 13 + n);
        doc.AddBitmap(gdi::CreateBitmap(side, side, 1, 8, rows.data()));
    }
    doc.SetModifiedFlag(FALSE);
}

double MemcpySeconds() {
    static const double seconds = [] {
        std::vector<std::uint8_t> from(kPixels, 1), to(kPixels);
        std::memcpy(to.data(), from.data(), kPixels);  // both in memory first
        const auto start = Clock::now();
        std::memcpy(to.data(), from.data(), kPixels);
        benchmark::DoNotOptimize(to.data());
        return std::chrono::duration<double>(Clock::now() - start).count();
    }();
    return seconds;
}

template <class Operation>
void Run(benchmark::State& state, Operation operation) {
    gdi::ResetDisplay();
    CZEBkitDoc doc;
    Fill(doc, int(state.range(0)));
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            CZEBkitDoc::UndoableEdit edit(doc);
            operation(doc);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        total += seconds;
        state.SetIterationTime(seconds);
        state.PauseTiming();
        doc.OnEditUndo();  // back to the same library for the next round
        state.ResumeTiming();
    }
    state.counters["x_memcpy"] = total / double(state.iterations()) / MemcpySeconds();
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kPixels));
    doc.DeleteContents();
}

void BM_SortByHue(benchmark::State& state) { Run(state, [](CZEBkitDoc& d) { SortPalette(d, paletteops::SortKey::Hue); }); }
void BM_SortByUse(benchmark::State& state) { Run(state, [](CZEBkitDoc& d) { SortPalette(d, paletteops::SortKey::Usage); }); }
void BM_Compact(benchmark::State& state) { Run(state, [](CZEBkitDoc& d) { CompactPalette(d); }); }
void BM_Remap(benchmark::State& state) {
    // Half the colours: every pixel moves, and undo keeps the old pixels.
    std::vector<bmp::Rgb> half;
    for (int k = 0; k < 128; ++k) half.push_back({std::uint8_t(k * 2), std::uint8_t(255 - k * 2), std::uint8_t(k)});
    Run(state, [&](CZEBkitDoc& d) { LoadPalette(d, half, true); });
}
void BM_CountUsage(benchmark::State& state) {
    gdi::ResetDisplay();
    CZEBkitDoc doc;
    Fill(doc, int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(doc.CountUsage());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kPixels));
    doc.DeleteContents();
}

BENCHMARK(BM_SortByHue)->Arg(256)->Arg(8192)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByUse)->Arg(256)->Arg(8192)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compact)->Arg(256)->Arg(8192)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Remap)->Arg(256)->Arg(8192)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountUsage)->Arg(256)->Arg(8192)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
