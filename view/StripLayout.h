// Where the strip puts its entries: side by side from the left, top-aligned,
// kStripSpacing pixels before the first, between neighbours and above them.
// Positions are 64-bit: a long library reaches beyond what drawing
// coordinates hold. The layout keeps each entry's left edge, so finding the
// entry at a point, or the first one an area meets, is a binary search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "library/ZEBkitDoc.h"
#include "platform/graphics/Gdi.h"

inline constexpr int kStripSpacing = CZEBkitDoc::kEntrySpacing;
// The selection's dotted frame lies this far outside its entry.
inline constexpr int kSelectionFrameMargin = 2;

// Right and bottom exclusive, as gdi::RECT.
struct StripRect {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    // The rectangle on the strip enlarged by a whole zoom.
    StripRect Zoomed(int zoom) const { return {left * zoom, top * zoom, right * zoom, bottom * zoom}; }
};

// The unzoomed coordinate of a zoomed one: each unit is zoom pixels wide.
inline std::int64_t Unzoomed(std::int64_t v, int zoom) { return v >= 0 ? v / zoom : -((-v + zoom - 1) / zoom); }

class StripLayout {
public:
    void Clear() { m_entries.clear(); }
    void Reserve(std::ptrdiff_t count) { m_entries.reserve(std::size_t(count)); }
    // Puts an entry of this size after the last one.
    void Append(gdi::SIZE size);

    std::ptrdiff_t GetCount() const { return std::ptrdiff_t(m_entries.size()); }
    gdi::SIZE GetEntrySize(std::ptrdiff_t k) const;
    StripRect GetEntryRect(std::ptrdiff_t k) const;
    // Where the next entry appended would start.
    std::int64_t GetNextLeft() const;
    // The tallest of the first count entries.
    gdi::LONG GetTallest(std::ptrdiff_t count) const;
    // (sum of kStripSpacing + width, kStripSpacing + the largest height)
    // over all entries, times the zoom, saturated to drawing coordinates.
    gdi::SIZE GetExtent(int zoom = 1) const;

    // The entry whose rectangle holds the point, or -1.
    std::ptrdiff_t EntryAt(std::int64_t x, std::int64_t y) const;
    // The first entry whose right edge lies beyond x; GetCount() when none does.
    std::ptrdiff_t FirstEndingAfter(std::int64_t x) const;
    // How many entries from the left end within width, but at least the
    // first (none when there are none).
    std::ptrdiff_t CountWithin(std::int64_t width) const;

    friend bool operator==(const StripLayout&, const StripLayout&) = default;

private:
    struct Entry {
        std::int64_t left;
        gdi::LONG width, height;
        gdi::LONG tallest;  // of this entry and those before it
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    std::vector<Entry> m_entries;
};

// The layout of a document's entries, made again when it is next asked for
// after any change to the list: the document counts its changes in a
// revision, and the entry count is compared too, for code that edits the
// list directly. Raises the out-of-memory error when it cannot be made.
class StripLayoutCache {
public:
    const StripLayout& Get(CZEBkitDoc& doc);

private:
    StripLayout m_layout;
    std::uint64_t m_revision = 0;  // the document's revision m_layout was made at; 0 for none
};
