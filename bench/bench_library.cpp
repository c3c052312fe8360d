// The library file's speed against the plain work underneath it: the
// transposition against memcpy of the same bytes, and loading and saving a
// 64 MiB library against plain reads and writes of the same bytes. Each
// benchmark reports its ratio as the counter "x_plain".
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "library/ZEBkitDoc.h"
#include "platform/framework/Prompt.h"
#include "tests/support/files.h"
#include "tests/support/library_file_builder.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Reads the steady clock, so a change of the wall clock during a run cannot distort a ratio.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

using zebbench::Folder;

const std::filesystem::path& LibraryFile() { return zebbench::Library64MiB(); }

// Gives the plain cost of a load. The buffer takes the file's full size first, so its allocation
// and zero filling are part of that cost.
Bytes ReadPlain(const std::filesystem::path& path) {
    Bytes bytes(std::filesystem::file_size(path));
    int fd = ::open(path.c_str(), O_RDONLY);
    std::size_t done = 0;
    // One read may return fewer bytes than asked, so each pass resumes at done. Zero (end of file)
    // or -1 ends the loop, and the bytes not reached stay zero.
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += std::size_t(n);
    }
    ::close(fd);
    return bytes;
}

// What a careful save does at the least: a temporary file, written, flushed to disk, renamed.
void WritePlain(const std::filesystem::path& path, const Bytes& bytes) {
    // The temporary file sits beside its target, so the rename stays within one file system and
    // replaces the target in one step.
    auto temp = path.string() + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += std::size_t(n);
    }
    ::fsync(fd);
    ::close(fd);
    std::rename(temp.c_str(), path.c_str());
}

// The image is square, so the same call fits every round, each round working on what the last one
// left. Both parts are timed by hand, because the framework's own time covers the transposition
// and the memcpy together.
void BM_TransposePixels4096(benchmark::State& state) {
    constexpr std::size_t side = 4096;
    Bytes pixels(side * side), copy(side * side);
    // The product wraps at 256: pixel 9 is 279, stored as 23. As 31 is odd, every 256 pixels in a
    // row hold all the byte values.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i * 31);
    CZEBkitDoc doc;
    double transpose = 0, plain = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        doc.TransposePixels(pixels.data(), side, side);
        benchmark::DoNotOptimize(pixels.data());
        transpose += Seconds(t0);
        auto t1 = Clock::now();
        std::memcpy(copy.data(), pixels.data(), pixels.size());
        // Nothing reads copy afterwards, so without this the compiler could drop the memcpy.
        benchmark::DoNotOptimize(copy.data());
        plain += Seconds(t1);
    }
    // A ratio of sums over all rounds, so one slow round weighs only by its share of the time.
    state.counters["x_plain"] = transpose / plain;
    state.counters["memcpy_ms"] = 1000 * plain / double(state.iterations());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pixels.size()));
}

void BM_LoadLibrary64MiB(benchmark::State& state) {
    const auto& path = LibraryFile();
    CZEBkitDoc doc;
    double load = 0, plain = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (!doc.OnOpenDocument(path.string())) state.SkipWithError("load failed");
        load += Seconds(t0);
        // The plain read stays out of the framework's time but still enters the ratio through its
        // own timer.
        state.PauseTiming();
        doc.DeleteContents();
        auto t1 = Clock::now();
        // The temporary vector is freed at the end of this statement, so the plain time includes
        // releasing the buffer.
        benchmark::DoNotOptimize(ReadPlain(path).data());
        plain += Seconds(t1);
        state.ResumeTiming();
    }
    state.counters["x_plain"] = load / plain;
    state.counters["plain_ms"] = 1000 * plain / double(state.iterations());
}

void BM_SaveLibrary64MiB(benchmark::State& state) {
    const auto& path = LibraryFile();
    const Bytes bytes = ReadPlain(path);
    CZEBkitDoc doc;
    if (!doc.OnOpenDocument(path.string())) state.SkipWithError("load failed");
    // Saving to a separate file leaves the shared library file as it was for the other benchmarks.
    const auto out = Folder() / "out.zeb";
    double save = 0, plain = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (!doc.OnSaveDocument(out.string())) state.SkipWithError("save failed");
        save += Seconds(t0);
        state.PauseTiming();
        auto t1 = Clock::now();
        WritePlain(Folder() / "plain.zeb", bytes);
        plain += Seconds(t1);
        state.ResumeTiming();
    }
    state.counters["x_plain"] = save / plain;
    state.counters["plain_ms"] = 1000 * plain / double(state.iterations());
    doc.DeleteContents();
}

// A library of count entries of 4 x 4 pixels.
std::filesystem::path TinyEntriesFile(int count) {
    zebtest::FileBuilder file;
    file.Header().Word(unsigned(count));
    for (int n = 0; n < count; ++n) file.Entry(4, 4, zebtest::FileBuilder::PatternColumns(4, 4, n));
    // The count is part of the name, so the two sizes do not overwrite each other.
    auto p = Folder() / ("tiny" + std::to_string(count) + ".zeb");
    zebtest::WriteFile(p, file.bytes);
    return p;
}

// Load and close of many tiny entries: linear in their number, so 65535
// entries cost 16 x what 4096 do. "x_4096" is the ratio to the 4096 case.
void BM_LoadCloseTinyEntries(benchmark::State& state) {
    // Static, because the function is entered anew for each argument and the 65535 run needs the
    // time the 4096 run left here.
    static double seconds4096 = 0;
    const int count = int(state.range(0));
    const auto path = TinyEntriesFile(count);
    CZEBkitDoc doc;
    double total = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (!doc.OnOpenDocument(path.string())) state.SkipWithError("load failed");
        doc.DeleteContents();
        total += Seconds(t0);
    }
    const double each = total / double(state.iterations());
    if (count == 4096) seconds4096 = each;
    // The 4096 case reports 1. If it has not run, for example because a filter left it out, the
    // counter is omitted.
    if (seconds4096 > 0) state.counters["x_4096"] = each / seconds4096;
}

}  // namespace

// 4096 has to come first, since it supplies the base for the ratio.
BENCHMARK(BM_LoadCloseTinyEntries)->Arg(4096)->Arg(65535)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransposePixels4096)->Unit(benchmark::kMillisecond);
// A fixed count, since paused work does not count towards the framework's minimum time and an
// automatic count could repeat the plain reads many times.
BENCHMARK(BM_LoadLibrary64MiB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveLibrary64MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    // Set before any benchmark runs: a message box is answered OK at once and its text goes to
    // stderr, apart from the results on stdout.
    SetMessageBoxHandler([](const CString& text, UINT) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return IDOK;
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    // Comes after the last benchmark, as they share this folder. The error_code overload keeps a
    // failed removal from throwing.
    std::filesystem::remove_all(Folder(), ignored);
    return 0;
}
