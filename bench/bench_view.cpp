// Repainting the strip view: a 1280 x 800 window over 10,000 entries of
// 64 x 64 against the same window over 20 entries. The first entry the
// repainted area meets is found by a binary search over the strip layout,
// and only the entries that meet it are drawn, so the long strip should cost
// no more than the short one wherever it is scrolled to. The counter
// "x_short" of the long cases gives that ratio. Last, what a drag out of
// many entries costs before it starts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "library/ZEBkitDoc.h"
#include "platform/framework/Backend.h"
#include "platform/framework/DragSource.h"
#include "view/EntryFiles.h"
#include "view/ZEBkitView.h"

namespace {

constexpr RECT kClient{0, 0, 1280, 800};

struct Library {
    explicit Library(int entries) {
        std::vector<gdi::BYTE> bits(64 * 64);
        for (int k = 0; k < entries; ++k) {
            for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = gdi::BYTE(k + i);
            doc.AddBitmap(gdi::CreateBitmap(64, 64, 1, 8, bits.data()));
        }
        doc.AddView(&view);
        view.SetImpl(std::make_unique<NullWindowImpl>(kClient));  // the paint path is what is measured
        CREATESTRUCT cs;
        cs.cx = kClient.right;
        cs.cy = kClient.bottom;
        view.CreateEx(cs);
        view.OnInitialUpdate();
        view.m_nSelected = entries / 2;
    }
    CZEBkitDoc doc;
    CZEBkitView view;
};

double SecondsPerRepaint(Library& library, int rounds) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) benchmark::DoNotOptimize(library.view.PaintSurface(kClient));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

double ShortStripSeconds() {
    static const double seconds = [] {
        Library library(20);
        SecondsPerRepaint(library, 20);
        return SecondsPerRepaint(library, 200);
    }();
    return seconds;
}

// Argument: where the strip is scrolled to, in thousandths of its range.
void BM_Repaint10000(benchmark::State& state) {
    Library library(10000);
    const LONG range = library.view.GetTotalSize().cx - kClient.right;
    library.view.ScrollToPosition(POINT{LONG(range * state.range(0) / 1000), 0});
    for (auto _ : state) benchmark::DoNotOptimize(library.view.PaintSurface(kClient));
    state.counters["x_short"] = SecondsPerRepaint(library, 50) / ShortStripSeconds();
}
BENCHMARK(BM_Repaint10000)->Arg(0)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_Repaint20(benchmark::State& state) {
    Library library(20);
    for (auto _ : state) benchmark::DoNotOptimize(library.view.PaintSurface(kClient));
}
BENCHMARK(BM_Repaint20)->Unit(benchmark::kMicrosecond);

// Scrolling by one line step and repainting, as a held arrow or wheel does.
void BM_ScrollStep10000(benchmark::State& state) {
    Library library(10000);
    LONG x = 0;
    const LONG step = library.view.GetLineSize().cx;
    for (auto _ : state) {
        x = (x + step) % (library.view.GetTotalSize().cx - kClient.right);
        library.view.ScrollToPosition(POINT{x, 0});
        benchmark::DoNotOptimize(library.view.PaintSurface(kClient));
    }
}
BENCHMARK(BM_ScrollStep10000)->Unit(benchmark::kMicrosecond);

// A change to the list (a move, which keeps the extent) and the repaint
// after it: the strip layout is made again once, linear in the entries.
void BM_RepaintAfterChange(benchmark::State& state) {
    Library library(int(state.range(0)));
    library.view.m_nSelected = -1;
    for (auto _ : state) {
        library.doc.MoveBitmap(0, 1);
        benchmark::DoNotOptimize(library.view.PaintSurface(kClient));
    }
}
BENCHMARK(BM_RepaintAfterChange)->Arg(20)->Arg(10000)->Arg(65535)->Unit(benchmark::kMicrosecond);

// The strip of 65535 entries enlarged: only the entries the window shows
// are drawn, each pixel a block, so a repaint at 16x should cost about what
// one at 1x does. Argument: the zoom. The counter "x_1x" gives the ratio to
// the repaint at 1x, scrolled to the middle of the strip in both.
double SecondsPerZoomedRepaint(Library& library, int zoom, int rounds) {
    library.view.SetZoom(zoom, POINT{0, 0});
    library.view.ScrollToPosition(POINT{library.view.GetTotalSize().cx / 2, 0});
    return SecondsPerRepaint(library, rounds);
}

void BM_RepaintZoomed65535(benchmark::State& state) {
    static Library library(65535);
    const int zoom = int(state.range(0));
    const double actual = SecondsPerZoomedRepaint(library, 1, 50);
    SecondsPerZoomedRepaint(library, zoom, 5);
    for (auto _ : state) benchmark::DoNotOptimize(library.view.PaintSurface(kClient));
    state.counters["x_1x"] = SecondsPerZoomedRepaint(library, zoom, 50) / actual;
}
BENCHMARK(BM_RepaintZoomed65535)->Arg(1)->Arg(2)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

// Dragging entries out: before the drag starts, each entry becomes a PNG file
// in the drag's own folder (the window here has no native side, so the drag
// itself ends at once). Argument: how many of 10,000 entries are dragged.
void BM_DragOutFiles(benchmark::State& state) {
    static Library library(10000);
    std::vector<int> entries(std::size_t(state.range(0)));
    for (std::size_t k = 0; k < entries.size(); ++k) entries[k] = int(k);
    for (auto _ : state) {
        const std::vector<NamedFile> files = MakeEntryFiles(library.doc, entries, EntryFileFormat::Png, "dragged out");
        benchmark::DoNotOptimize(AfxDragOut(library.view, files, files.front().bytes));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DragOutFiles)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
