// The document's two strip operations, drawing one entry and the extent of
// all of them side by side, and the revision the strip's layout follows.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "library/ZEBkitDoc.h"

std::uint64_t CZEBkitDoc::NextRevision() {
    // The user-interface thread is the only one that changes documents.
    static std::uint64_t last = 0;
    return ++last;
}

gdi::POINT CZEBkitDoc::DrawBitmap(gdi::CDC* dc, int nIndex, int x, int y, BOOL bSelected, int zoom) {
    gdi::CBitmap* bitmap = m_bitmaps[nIndex];
    gdi::BITMAP bm{};
    bitmap->GetBitmap(&bm);

    // Results are not checked: an entry that cannot be drawn leaves its place
    // empty and the next entry still goes where it belongs.
    gdi::CDC memory;
    if (memory.CreateCompatibleDC(dc)) {
        gdi::CSelection selected(memory, bitmap->GetSafeHandle());
        if (selected.IsSelected())
            dc->StretchBlt(x, y, bm.bmWidth, bm.bmHeight, &memory, 0, 0, zoom, bSelected ? gdi::SRCINVERT : gdi::SRCCOPY);
    }
    return {x + (bm.bmWidth + kEntrySpacing) * zoom, y};
}

gdi::SIZE CZEBkitDoc::GetLibraryExtent(int spacing, int topMargin) {
    std::int64_t sum = 0;
    gdi::LONG tallest = 0;
    for (auto k = decltype(m_bitmaps.GetSize()){0}; k < m_bitmaps.GetSize(); ++k) {
        gdi::BITMAP bm{};
        m_bitmaps[k]->GetBitmap(&bm);
        sum += std::int64_t(spacing) + bm.bmWidth;
        tallest = std::max(tallest, bm.bmHeight);
    }
    // A long library reaches beyond drawing coordinates: the extent stops where they end.
    auto saturated = [](std::int64_t v) {
        return gdi::LONG(std::clamp<std::int64_t>(v, std::numeric_limits<gdi::LONG>::min(),
                                                  std::numeric_limits<gdi::LONG>::max()));
    };
    return {saturated(sum), saturated(std::int64_t(topMargin) + tallest)};
}
