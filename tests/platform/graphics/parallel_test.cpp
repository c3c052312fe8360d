// The shared threads: every part of a job runs once, part 0 on the caller,
// and a job started inside a job, beside another or in a forked child still
// runs whole instead of waiting for threads that are busy or not there.
#include "platform/graphics/Parallel.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace gdi {
namespace {

// Runs a job of that many parts; true when each ran once and part 0 here.
bool RunsEachPartOnce(unsigned parts) {
    std::vector<std::atomic<int>> runs(parts);
    std::atomic<bool> zeroHere{false};
    const std::thread::id caller = std::this_thread::get_id();
    RunParts(parts, [&](unsigned k) {
        runs[k].fetch_add(1);
        if (k == 0) zeroHere = std::this_thread::get_id() == caller;
    });
    for (const auto& r : runs)
        if (r.load() != 1) return false;
    return zeroHere;
}

TEST(ParallelTest, EveryPartRunsOnceAndPartZeroOnTheCaller) {
    // Again and again, so that the same threads take later jobs.
    for (int round = 0; round < 50; ++round)
        for (unsigned parts : {1u, 2u, 3u, 9u, 16u, 70u}) ASSERT_TRUE(RunsEachPartOnce(parts)) << parts << " parts";
}

TEST(ParallelTest, EveryItemRunsOnceWithAPartOfItsOwn) {
    for (std::size_t count : {std::size_t(1), std::size_t(5), std::size_t(1000)}) {
        std::vector<std::atomic<int>> runs(count);
        std::atomic<bool> partInRange{true};
        RunItems(6, count, [&](std::size_t i, unsigned part) {
            runs[i].fetch_add(1);
            if (part >= ItemParts(6, count)) partInRange = false;
        });
        for (const auto& r : runs) ASSERT_EQ(r.load(), 1) << count << " items";
        EXPECT_TRUE(partInRange);
    }
}

TEST(ParallelTest, AJobInsideAJobRunsWhole) {
    std::atomic<int> inner{0};
    RunParts(4, [&](unsigned) { RunParts(5, [&](unsigned) { inner.fetch_add(1); }); });
    EXPECT_EQ(inner.load(), 20);
}

TEST(ParallelTest, JobsStartedTogetherFromTwoThreadsBothRunWhole) {
    std::atomic<int> failures{0};
    auto caller = [&] {
        for (int round = 0; round < 200; ++round)
            if (!RunsEachPartOnce(4)) failures.fetch_add(1);
    };
    std::thread other(caller);
    caller();
    other.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(ParallelTest, AForkedChildRunsJobsOfItsOwn) {
    ASSERT_TRUE(RunsEachPartOnce(8));  // the parent's threads exist now
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(RunsEachPartOnce(8) && RunsEachPartOnce(3) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace gdi
