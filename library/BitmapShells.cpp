/*
 * Passes objects from a making thread to a taking thread in whole batches, through a short queue
 * under one lock. The taker works through its current batch without locking, and makes an object
 * itself rather than wait for the maker.
 */
#include "library/BitmapShells.h"

#include <algorithm>
#include <new>

bool BitmapShells::MakeBatch(const std::function<void(std::size_t, std::size_t)>& ahead) noexcept {
    auto done = [&] {
        std::lock_guard<std::mutex> held(m_lock);
        m_makerDone = true;
        return false;
    };
    if (m_left == 0) return done();
    const std::size_t n = std::min(kBatch, m_left);
    ahead(m_made, n);
    Batch batch;
    bool outOfMemory = false;
    try {
        batch.reserve(n);
        for (std::size_t k = 0; k < n; ++k) batch.push_back(std::make_unique<gdi::CBitmap>());
    } catch (const std::bad_alloc&) {
        outOfMemory = true;  // the taker makes its own from here; what was made still goes to it
    }
    // Zero after a failed allocation, so the return below ends the loop in Make.
    m_left = outOfMemory ? 0 : m_left - n;
    m_made += n;
    std::unique_lock<std::mutex> held(m_lock);
    // With two batches queued, the maker sleeps here until Take pops one or Stop is called.
    m_taken.wait(held, [&] { return m_stopped || m_ready.size() < kBatchesAhead; });
    if (m_stopped) {
        m_makerDone = true;
        return false;
    }
    if (!batch.empty()) m_ready.push_back(std::move(batch));
    // done() locks m_lock again, which would deadlock if it were still held.
    held.unlock();
    return m_left > 0 || done();
}

void BitmapShells::Make(const std::function<void(std::size_t first, std::size_t count)>& ahead) noexcept {
    while (MakeBatch(ahead)) {
    }
}

std::unique_ptr<gdi::CBitmap> BitmapShells::Take() noexcept {
    if (m_next == m_current.size() && !m_noMore) {
        std::lock_guard<std::mutex> held(m_lock);
        if (!m_ready.empty()) {
            m_current = std::move(m_ready.front());
            m_ready.pop_front();
            m_next = 0;
            m_taken.notify_one();
        } else if (m_makerDone) {
            // Set only once the queue is empty, so no finished batch is passed over; later calls
            // skip the lock.
            m_noMore = true;
        }
    }
    if (m_next < m_current.size()) return std::move(m_current[m_next++]);
    try {
        return std::make_unique<gdi::CBitmap>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void BitmapShells::Stop() noexcept {
    {
        std::lock_guard<std::mutex> held(m_lock);
        // Set under the lock, so the maker cannot miss it between testing its condition and
        // sleeping.
        m_stopped = true;
    }
    m_taken.notify_all();
}
