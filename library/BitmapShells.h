// Empty CBitmap objects made ahead on a thread of their own while a load
// reads on another. Allocating them one at a time on the reading thread was
// a third of the load of a library of many tiny entries, most of it the page
// faults of fresh heap.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/graphics/GdiObjects.h"

class BitmapShells {
public:
    explicit BitmapShells(std::size_t wanted) : m_left(wanted) {}
    BitmapShells(const BitmapShells&) = delete;
    BitmapShells& operator=(const BitmapShells&) = delete;

    // The making thread's part: batches, a few ahead of the taker, until
    // `wanted` are made or Stop; before each, ahead(first, count) for the
    // entries the batch is for. When memory runs out it only stops early.
    void Make(const std::function<void(std::size_t first, std::size_t count)>& ahead) noexcept;
    // The reading thread's: the next shell made ahead, or one made here when
    // none is ready; null only when memory runs out.
    std::unique_ptr<gdi::CBitmap> Take() noexcept;
    // The maker ends at its next batch; what it made and nobody took goes with this object.
    void Stop() noexcept;

private:
    // Makes and queues one batch; false once no more are to be made.
    bool MakeBatch(const std::function<void(std::size_t, std::size_t)>& ahead) noexcept;

    using Batch = std::vector<std::unique_ptr<gdi::CBitmap>>;
    static constexpr std::size_t kBatch = 4096;
    static constexpr std::size_t kBatchesAhead = 2;

    std::mutex m_lock;
    std::condition_variable m_taken;  // a batch was taken, or Stop
    std::deque<Batch> m_ready;        // guarded by m_lock
    bool m_stopped = false;           // guarded by m_lock
    bool m_makerDone = false;         // guarded by m_lock
    std::size_t m_left;               // the maker's own
    std::size_t m_made = 0;           // the maker's own
    Batch m_current;                  // the taker's own, and the rest
    std::size_t m_next = 0;           // of m_current
    bool m_noMore = false;            // nothing more will come from the maker
};
