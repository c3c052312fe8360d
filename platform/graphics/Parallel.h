// Sharing the per-pixel work of one call among threads. The calling thread
// takes part and waits for the others, so callers stay single-threaded.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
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

// Threads kept between jobs: starting a thread costs as much as a small
// job, and a picture is read, mapped and saved in several jobs in a row.
// One job runs at a time; a job started while another runs (from one of its
// parts, say) runs on its caller's thread alone.
class WorkerPool {
public:
    // Never destroyed: its threads wait in it until the process ends. A
    // child process made by fork starts with a fresh one (the threads stay
    // behind in the parent).
    static WorkerPool& Shared() {
        static WorkerPool*& pool = *[] {
            static WorkerPool* p = new WorkerPool;
            ::pthread_atfork(nullptr, nullptr, [] { p = new WorkerPool; });
            return &p;
        }();
        return *pool;
    }

    // Runs run(context, k) for every k < parts and returns once all are
    // done: part 0 and every part no pooled thread takes on this thread.
    void Run(unsigned parts, void (*run)(const void*, unsigned), const void* context) {
        std::unique_lock lock(m_mutex);
        if (m_run || parts < 2) {
            lock.unlock();
            for (unsigned k = 0; k < parts; ++k) run(context, k);
            return;
        }
        // Threads still to start are started one by the other, each by the
        // one before, while the job runs: the caller takes its parts at once
        // instead of waiting for them all (13 of them take a third of a millisecond).
        m_wanted = std::max(m_wanted, std::min(parts - 1, kMaxThreads));
        const bool start = !m_starting && m_started < m_wanted;
        m_starting = m_starting || start;
        Spread();
        m_run = run;
        m_context = context;
        m_parts = parts;
        m_claimed = 1;
        lock.unlock();
        m_wake.notify_all();
        if (start) StartNext();
        run(context, 0);
        lock.lock();
        while (m_claimed < m_parts) {
            const unsigned k = m_claimed++;
            lock.unlock();
            run(context, k);
            lock.lock();
        }
        m_finished.wait(lock, [&] { return m_running == 0; });
        m_run = nullptr;
    }

private:
    static constexpr unsigned kMaxThreads = 64;

    // Starts the next thread wanted, which starts the one after it; the
    // last one wanted ends the starting. A thread that cannot be started
    // leaves its parts to the others, and no more are started.
    void StartNext() {
        unsigned index;
        {
            std::lock_guard lock(m_mutex);
            if (m_started >= m_wanted) {
                m_starting = false;
                return;
            }
            index = m_started++;
        }
        pthread_t handle;
        try {
            std::thread thread([this] { Work(); });
            handle = thread.native_handle();
            thread.detach();
        } catch (const std::system_error&) {
            return Unwanted();
        } catch (const std::bad_alloc&) {
            return Unwanted();
        }
        // Pinned here, as soon as it runs: a scheduler that packs threads
        // could otherwise keep it on the busy CPU of its starter.
        std::lock_guard lock(m_mutex);
        m_workers[index] = {handle, -1, true};
        Place(index);
    }
    void Unwanted() {
        std::lock_guard lock(m_mutex);
        m_wanted = --m_started;
        m_starting = false;
    }

    // Each pooled thread keeps to one CPU of those the caller may use, and
    // the caller's own CPU is left to the caller: a scheduler that packs
    // threads onto few CPUs (as some virtual machines' do) otherwise runs a
    // job's parts one after another on one CPU while the others idle. The
    // caller itself is never pinned, so that threads it starts elsewhere do
    // not inherit a narrowed set. A thread that cannot be pinned runs where
    // the scheduler puts it. Called by the caller of a job (lock held).
    void Spread() {
        cpu_set_t usable;
        CPU_ZERO(&usable);
        if (::sched_getaffinity(0, sizeof usable, &usable) != 0) return;
        if (!CPU_EQUAL(&usable, &m_spread)) {
            m_spread = usable;
            m_freeCpu = -1;
            for (unsigned w = 0; w < m_started; ++w) m_workers[w].cpu = -1;
        }
        const int here = ::sched_getcpu();
        if (here >= 0 && here < CPU_SETSIZE && CPU_ISSET(here, &usable) && here != m_freeCpu) {
            for (unsigned w = 0; w < m_started; ++w)
                if (m_workers[w].cpu == here) m_workers[w].cpu = -1;
            m_freeCpu = here;
        }
        for (unsigned w = 0; w < m_started; ++w) Place(w);
    }

    // Pins a started thread that keeps to no CPU yet to the usable CPU that
    // the fewest threads keep to, the caller's last (lock held).
    void Place(unsigned w) {
        Worker& worker = m_workers[w];
        if (!worker.known || worker.cpu >= 0 || CPU_COUNT(&m_spread) == 0) return;
        const bool alone = CPU_COUNT(&m_spread) == 1;
        int best = -1;
        unsigned fewest = ~0u;
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (!CPU_ISSET(c, &m_spread) || (c == m_freeCpu && !alone)) continue;
            unsigned held = 0;
            for (unsigned v = 0; v < m_started; ++v) held += m_workers[v].cpu == c;
            if (held < fewest) best = c, fewest = held;
        }
        if (best < 0) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(best, &one);
        ::pthread_setaffinity_np(worker.thread, sizeof one, &one);
        worker.cpu = best;
    }

    void Work() {
        StartNext();
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_run && m_claimed < m_parts; });
            const unsigned k = m_claimed++;
            ++m_running;
            lock.unlock();
            m_run(m_context, k);
            lock.lock();
            if (--m_running == 0) m_finished.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_finished;
    unsigned m_wanted = 0;     // threads asked for so far
    unsigned m_started = 0;    // of those, the ones started (the first ones in m_workers)
    bool m_starting = false;  // a thread is being started, and will start the next one
    struct Worker {
        pthread_t thread{};
        int cpu = -1;          // the one it keeps to, -1 before it is placed
        bool known = false;    // its handle is set
    };
    Worker m_workers[kMaxThreads];
    cpu_set_t m_spread{};  // the CPUs the threads were placed among
    int m_freeCpu = -1;    // the caller's, which no thread takes
    // The job running now (none: null), its parts handed out in order.
    void (*m_run)(const void*, unsigned) = nullptr;
    const void* m_context = nullptr;
    unsigned m_parts = 0, m_claimed = 0, m_running = 0;
};

// Runs job(k) for every k < parts, part 0 on this thread, the others on the
// pool's threads. A part no thread takes runs here as well. Jobs must not
// throw.
template <class Job>
void RunParts(unsigned parts, Job job) {
    WorkerPool::Shared().Run(
        parts, [](const void* context, unsigned k) { (*static_cast<const Job*>(context))(k); }, &job);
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
