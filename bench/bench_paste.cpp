// Pasting another program's 2000 x 2000 true-colour PNG against importing
// the same file: the paste hands the PNG's bytes to the import's reader and
// mapping, so it should cost no more than the import (the counter
// "x_import" gives the ratio). Both go into a library with a 256-colour
// palette, the first import's. And the copy and paste of many entries at
// once, and their list form between editors.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include <unistd.h>

#include "library/ImportBitmap.h"
#include "library/ZEBkitDoc.h"
#include "platform/desktop/PngWriter.h"
#include "platform/framework/Backend.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/CommandIds.h"
#include "tests/support/files.h"
#include "view/ZEBkitView.h"

namespace {

constexpr std::uint32_t kSide = 2000;

// A photo-like gradient, so that the mapping meets many colours.
const std::vector<std::uint8_t>& Png() {
    static const std::vector<std::uint8_t> png = [] {
        std::vector<std::uint8_t> rgba(std::size_t(kSide) * kSide * 4);
        for (std::uint32_t y = 0; y < kSide; ++y)
            for (std::uint32_t x = 0; x < kSide; ++x) {
                std::uint8_t* p = &rgba[(std::size_t(y) * kSide + x) * 4];
                p[0] = std::uint8_t(x * 255 / kSide);
                p[1] = std::uint8_t(y * 255 / kSide);
                p[2] = std::uint8_t((x + y) * 97);
                p[3] = 255;
            }
        return png::EncodeRgba(kSide, kSide, rgba);
    }();
    return png;
}

// The same PNG as a file, removed when the program ends.
const std::filesystem::path& PngFile() {
    static const struct File {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("zeb-bench-paste-" + std::to_string(::getpid()) + ".png");
        File() { zebtest::WriteFile(path, zebtest::Bytes(Png().begin(), Png().end())); }
        ~File() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } file;
    return file.path;
}

// Another program offering the PNG.
class OfferingPng : public ClipboardBackend {
public:
    void Clear() override {}
    bool Publish(std::span<const gdi::HBITMAP>, const ClipboardColours*) override { return false; }
    bool StillOwner() const override { return false; }
    bool OffersForeignBitmap() const override { return true; }
    ForeignClipboardData FetchForeignData() override {
        ForeignClipboardData data;
        data.imageFile = Png();
        return data;
    }
};

struct Library {
    Library() {
        ImportBitmapFile(doc, PngFile().string());  // the halftone palette
        doc.AddView(&view);
        view.SetImpl(std::make_unique<NullWindowImpl>(RECT{0, 0, 800, 600}));
        CREATESTRUCT cs;
        cs.cx = 800;
        cs.cy = 600;
        view.CreateEx(cs);
        view.OnInitialUpdate();
    }
    ~Library() { doc.DeleteContents(); }
    CZEBkitDoc doc;
    CZEBkitView view;
};

double SecondsPerImport(int rounds) {
    Library library;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) ImportBitmapFile(library.doc, PngFile().string());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_ImportPng2000(benchmark::State& state) {
    Library library;
    for (auto _ : state) ImportBitmapFile(library.doc, PngFile().string());
}
BENCHMARK(BM_ImportPng2000)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_PastePng2000(benchmark::State& state) {
    OfferingPng offer;
    AfxSetClipboardBackend(&offer);
    Library library;
    int pasted = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        library.view.OnCmdMsg(ID_EDIT_PASTE, CN_COMMAND, nullptr);
        ++pasted;
    }
    const double paste = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / pasted;
    state.counters["x_import"] = paste / SecondsPerImport(5);
    AfxSetClipboardBackend(nullptr);
}
BENCHMARK(BM_PastePng2000)->Unit(benchmark::kMillisecond)->Iterations(8);

// A library of the PNG's entry and n entries of 32 x 32 indices, all but the first selected.
struct ManyEntries : Library {
    explicit ManyEntries(int n) {
        std::vector<std::uint8_t> bits(32 * 32);
        for (int k = 0; k < n; ++k) {
            for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = std::uint8_t(i * 7 + std::size_t(k));
            doc.AddBitmap(gdi::CreateBitmap(32, 32, 1, 8, bits.data()));
        }
        std::vector<int> selected;
        for (int k = 1; k <= n; ++k) selected.push_back(k);
        view.SetSelection(selected);
    }
};

// The time each of the n entries took.
benchmark::Counter PerEntry(const benchmark::State& state) {
    return benchmark::Counter(double(state.range(0)),
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Copy of n entries, then their paste (one undo step, taken back between rounds).
void BM_CopySeveral(benchmark::State& state) {
    ManyEntries library(int(state.range(0)));
    for (auto _ : state) library.view.OnCmdMsg(ID_EDIT_COPY, CN_COMMAND, nullptr);
    state.counters["per_entry"] = PerEntry(state);
}
BENCHMARK(BM_CopySeveral)->Arg(100)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PasteSeveral(benchmark::State& state) {
    ManyEntries library(int(state.range(0)));
    library.view.OnCmdMsg(ID_EDIT_COPY, CN_COMMAND, nullptr);
    for (auto _ : state) {
        library.view.OnCmdMsg(ID_EDIT_PASTE, CN_COMMAND, nullptr);
        state.PauseTiming();
        library.doc.OnEditUndo();
        state.ResumeTiming();
    }
    state.counters["per_entry"] = PerEntry(state);
}
BENCHMARK(BM_PasteSeveral)->Arg(100)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
