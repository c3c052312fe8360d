/*
 * Places a library's entries side by side in one row, kStripSpacing apart, and answers where each
 * lies and which one holds a point. Each entry stores its left edge and the greatest height so
 * far, so positions need no summing and searches can halve the list. StripLayoutCache keeps one
 * layout and rebuilds it when the document's revision or entry count no longer matches.
 */
#include "view/StripLayout.h"

#include <algorithm>
#include <limits>

#include "platform/framework/Exceptions.h"

namespace {

gdi::LONG Saturated(std::int64_t v) {
    return gdi::LONG(std::clamp<std::int64_t>(v, std::numeric_limits<gdi::LONG>::min(),
                                              std::numeric_limits<gdi::LONG>::max()));
}

}  // namespace

void StripLayout::Append(gdi::SIZE size) {
    // A running maximum: heights 10, 30, 20 store 10, 30, 30, so GetTallest answers for any
    // leading count with one lookup.
    const gdi::LONG tallest = m_entries.empty() ? size.cy : std::max(m_entries.back().tallest, size.cy);
    m_entries.push_back({GetNextLeft(), size.cx, size.cy, tallest});
}

gdi::SIZE StripLayout::GetEntrySize(std::ptrdiff_t k) const {
    const Entry& e = m_entries[std::size_t(k)];
    return {e.width, e.height};
}

StripRect StripLayout::GetEntryRect(std::ptrdiff_t k) const {
    const Entry& e = m_entries[std::size_t(k)];
    return {e.left, kStripSpacing, e.left + e.width, std::int64_t(kStripSpacing) + e.height};
}

std::int64_t StripLayout::GetNextLeft() const {
    if (m_entries.empty()) return kStripSpacing;
    return m_entries.back().left + m_entries.back().width + kStripSpacing;
}

gdi::LONG StripLayout::GetTallest(std::ptrdiff_t count) const {
    return count > 0 ? m_entries[std::size_t(count - 1)].tallest : 0;
}

gdi::SIZE StripLayout::GetExtent(int zoom) const {
    // Takes off the spacing after the last entry, so the width ends at its right edge and is 0 for
    // an empty strip.
    return {Saturated((GetNextLeft() - kStripSpacing) * zoom),
            Saturated((std::int64_t(kStripSpacing) + GetTallest(GetCount())) * zoom)};
}

std::ptrdiff_t StripLayout::EntryAt(std::int64_t x, std::int64_t y) const {
    // Rectangles do not overlap and their left edges rise: only the last one
    // starting at or before x can hold the point.
    auto after = std::upper_bound(m_entries.begin(), m_entries.end(), x,
                                  [](std::int64_t v, const Entry& e) { return v < e.left; });
    if (after == m_entries.begin()) return -1;
    const std::ptrdiff_t k = (after - m_entries.begin()) - 1;
    const StripRect r = GetEntryRect(k);
    // Points in a gap or below a short entry belong to none.
    return x < r.right && y >= r.top && y < r.bottom ? k : -1;
}

// An entry ending exactly at x is passed over; the answer is the entry count when none ends later.
std::ptrdiff_t StripLayout::FirstEndingAfter(std::int64_t x) const {
    auto first = std::upper_bound(m_entries.begin(), m_entries.end(), x,
                                  [](std::int64_t v, const Entry& e) { return v < e.left + e.width; });
    return first - m_entries.begin();
}

std::ptrdiff_t StripLayout::CountWithin(std::int64_t width) const {
    if (m_entries.empty()) return 0;
    // The index found equals the number of entries that end within width. At least one is
    // answered, even if the first is too wide.
    return std::max<std::ptrdiff_t>(1, FirstEndingAfter(width));
}

const StripLayout& StripLayoutCache::Get(CZEBkitDoc& doc) {
    // A layout left half made (memory ran out) holds fewer entries than the list, so it is made again.
    if (m_revision == doc.GetRevision() && m_layout.GetCount() == doc.m_bitmaps.GetSize()) return m_layout;
    // The revision is recorded only after the loop completes, so an interrupted build does not
    // carry the current one.
    m_revision = 0;
    m_layout.Clear();
    // Drawing and hit tests reach here; running out of memory is the framework's error there.
    WithMemoryException([&] {
        m_layout.Reserve(doc.m_bitmaps.GetSize());
        for (auto k = decltype(doc.m_bitmaps.GetSize()){0}; k < doc.m_bitmaps.GetSize(); ++k) {
            gdi::BITMAP bm{};
            doc.m_bitmaps[k]->GetBitmap(&bm);
            m_layout.Append({bm.bmWidth, bm.bmHeight});
        }
    });
    m_revision = doc.GetRevision();
    return m_layout;
}
