// zebtool sheet of the 64 MiB library against zebtool unpack --png of it:
// the same pixels, compressed as one picture or as one file per entry. Both
// run as the built program. The counter "x_unpack" is the sheet's time over
// the unpack's, and should stay below 2.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchFiles.h"

namespace {

using Clock = std::chrono::steady_clock;

double Run(const std::string& arguments) {
    const auto start = Clock::now();
    const int status = std::system((std::string("'" ZEB_ZEBTOOL "' ") + arguments + " >/dev/null").c_str());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return status == 0 ? seconds : -1;
}

void BM_SheetAgainstUnpackPng64MiB(benchmark::State& state) {
    const std::string library = "'" + zebbench::Library64MiB().string() + "'";
    const std::filesystem::path folder = zebbench::Folder();
    double sheet = 0, unpack = 0;
    for (auto _ : state) {
        const double s = Run("sheet " + library + " '" + (folder / "sheet.png").string() + "'");
        state.PauseTiming();
        std::filesystem::remove_all(folder / "entries");
        const double u = Run("unpack --png " + library + " '" + (folder / "entries").string() + "'");
        state.ResumeTiming();
        if (s < 0 || u < 0) {
            state.SkipWithError("zebtool failed");
            break;
        }
        sheet += s;
        unpack += u;
    }
    if (unpack > 0) state.counters["x_unpack"] = sheet / unpack;
    state.counters["unpack_ms"] = 1000 * unpack / double(state.iterations());
}

}  // namespace

BENCHMARK(BM_SheetAgainstUnpackPng64MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(zebbench::Folder(), ignored);
    return 0;
}
