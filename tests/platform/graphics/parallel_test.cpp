// The shared threads: every part of a job runs once, part 0 on the caller,
// and a job started inside a job, beside another or in a forked child still
// runs whole instead of waiting for threads that are busy or not there.
#include "platform/graphics/Parallel.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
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

// The process's address space in bytes, from /proc (0 when unknown).
std::size_t AddressSpace() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    std::size_t kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmSize: %zu kB", &kib) == 1) break;
    std::fclose(status);
    return kib * 1024;
}

// Threads are started while the first jobs run, each by the one before.
// When none can be started (no room for its stack), the caller runs every
// part itself, and a later job gets its threads once they can be had. In a
// child, whose pool starts empty.
TEST(ParallelTest, ThreadsThatCannotBeStartedLeaveTheirPartsToTheCaller) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        if (::getrlimit(RLIMIT_AS, &limit) != 0 || AddressSpace() == 0) ::_exit(1);
        const rlimit narrow{AddressSpace() + (std::size_t(4) << 20), limit.rlim_max};
        if (::setrlimit(RLIMIT_AS, &narrow) != 0) ::_exit(1);
        std::atomic<int> elsewhere{0};
        const std::thread::id caller = std::this_thread::get_id();
        RunParts(6, [&](unsigned) {
            if (std::this_thread::get_id() != caller) elsewhere.fetch_add(1);
        });
        if (elsewhere.load() != 0) ::_exit(2);
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(1);
        std::mutex lock;
        std::condition_variable met;
        unsigned arrived = 0;
        bool together = true;
        RunParts(6, [&](unsigned) {
            std::unique_lock<std::mutex> held(lock);
            ++arrived;
            met.notify_all();
            if (!met.wait_for(held, std::chrono::seconds(5), [&] { return arrived == 6; })) together = false;
        });
        ::_exit(together ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 1: the limit could not be set; 2: a part ran on a thread that had no
    // room; 3: the threads of the later job never all ran at once.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The CPUs a thread may run on, lowest first.
std::vector<int> CpusOf(const cpu_set_t& set) {
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) cpus.push_back(c);
    return cpus;
}

std::vector<int> ThisThreadsCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return {};
    return CpusOf(set);
}

bool KeepTo(const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus) CPU_SET(c, &set);
    return ::sched_setaffinity(0, sizeof set, &set) == 0;
}

// Runs a job whose parts all wait for each other, so that each runs on a
// thread of its own, and answers each part's CPUs (empty when they never met).
std::vector<std::vector<int>> CpusOfEachPart(unsigned parts) {
    std::vector<std::vector<int>> cpus(parts);
    std::mutex lock;
    std::condition_variable met;
    unsigned arrived = 0;
    bool together = true;
    RunParts(parts, [&](unsigned k) {
        std::unique_lock<std::mutex> held(lock);
        cpus[k] = ThisThreadsCpus();
        ++arrived;
        met.notify_all();
        if (!met.wait_for(held, std::chrono::seconds(5), [&] { return arrived == parts; })) together = false;
    });
    if (!together) return {};
    return cpus;
}

// Every pooled thread keeps to one CPU of those the caller may use, each to
// another, and follows when the caller's CPUs change; the caller itself is
// never narrowed. In a child, whose threads are all its own.
TEST(ParallelTest, PooledThreadsKeepToCpusOfTheirOwnAmongTheCallers) {
    const std::vector<int> usable = ThisThreadsCpus();
    if (usable.size() < 3) GTEST_SKIP() << "needs 3 CPUs, has " << usable.size();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int failed = 0;
        for (const std::vector<int>& set : {std::vector<int>(usable.begin(), usable.begin() + 3),
                                           std::vector<int>(usable.end() - 2, usable.end())}) {
            ++failed;
            if (!KeepTo(set)) ::_exit(failed);
            const auto parts = CpusOfEachPart(unsigned(set.size()));
            if (parts.size() != set.size() || parts[0] != set) ::_exit(10 + failed);
            std::vector<int> taken;
            for (std::size_t k = 1; k < parts.size(); ++k) {
                if (parts[k].size() != 1 || std::find(set.begin(), set.end(), parts[k][0]) == set.end() ||
                    std::find(taken.begin(), taken.end(), parts[k][0]) != taken.end())
                    ::_exit(20 + failed);
                taken.push_back(parts[k][0]);
            }
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // For the first set (three CPUs) and the second (two): 1 and 2, the set
    // could not be taken; 11 and 12, the parts never met or the caller was
    // narrowed; 21 and 22, a thread ran outside the set, on several CPUs or on another's.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace gdi
