// Sharing the per-pixel work of one call among threads. The calling thread
// takes part and waits for the others, so callers stay single-threaded.
#pragma once

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace gdi {

// The CPUs this process may run on (its affinity, which a container or
// taskset narrows; the machine's count where that cannot be read).
inline unsigned UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Threads for a job of that many bytes: one below a quarter of a megabyte,
// else one per usable CPU.
inline unsigned WorkerCount(std::size_t bytes) {
    constexpr std::size_t kThreadedBytes = std::size_t(1) << 18;
    constexpr unsigned kMaxThreads = 16;
    if (bytes < kThreadedBytes) return 1;
    return std::min(UsableCpus(), kMaxThreads);
}

// Runs job(k) for every k < parts, part 0 on this thread. A part whose
// thread cannot be started runs here as well. Jobs must not throw.
template <class Job>
void RunParts(unsigned parts, Job job) {
    std::vector<std::thread> workers;
    std::vector<unsigned> leftOver;
    for (unsigned k = 1; k < parts; ++k) {
        try {
            workers.emplace_back(job, k);
        } catch (const std::system_error&) {
            leftOver.push_back(k);
        } catch (const std::bad_alloc&) {
            leftOver.push_back(k);
        }
    }
    job(0u);
    for (unsigned k : leftOver) job(k);
    for (auto& w : workers) w.join();
}

// How many parts RunItems runs at most for that many threads and items.
inline unsigned ItemParts(unsigned threads, std::size_t count) {
    return std::max(1u, std::min<unsigned>(threads, unsigned(std::min<std::size_t>(count, 64))));
}

// Runs item(i) for every i < count, the items shared out as threads come free;
// item(i, part) is told which part (< ItemParts) runs it, for buffers of its own.
// Each thread starts on a stretch of its own (neighbouring items mostly write
// neighbouring memory, and threads faulting in fresh pages of one stretch
// wait for each other's page-table lock), then helps with the others' stretches.
template <class Item>
void RunItems(unsigned threads, std::size_t count, Item item) {
    const unsigned parts = ItemParts(threads, count);
    struct alignas(64) Stretch {
        std::atomic<std::size_t> next{0};
        std::size_t end = 0;
    };
    std::vector<Stretch> stretches(parts);
    for (unsigned k = 0; k < parts; ++k) {
        stretches[k].next = count * k / parts;
        stretches[k].end = count * (k + 1) / parts;
    }
    RunParts(parts, [&](unsigned k) {
        for (unsigned j = 0; j < parts; ++j) {
            Stretch& s = stretches[(k + j) % parts];
            for (std::size_t i; (i = s.next.fetch_add(1, std::memory_order_relaxed)) < s.end;) {
                if constexpr (std::is_invocable_v<Item&, std::size_t, unsigned>)
                    item(i, k);
                else
                    item(i);
            }
        }
    });
}

}  // namespace gdi
