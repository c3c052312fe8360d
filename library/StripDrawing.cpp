#include <algorithm>
#include <cstdint>
#include <limits>

#include "library/ZEBkitDoc.h"

gdi::POINT CZEBkitDoc::DrawBitmap(gdi::CDC* dc, int nIndex, int x, int y, BOOL bSelected) {
    gdi::CBitmap* bitmap = m_bitmaps[nIndex];
    gdi::BITMAP bm{};
    bitmap->GetBitmap(&bm);

    // Results are not checked: an entry that cannot be drawn leaves its place
    // empty and the next entry still goes where it belongs.
    gdi::CDC memory;
    if (memory.CreateCompatibleDC(dc)) {
        gdi::HGDIOBJ previous = memory.SelectObject(bitmap);
        if (previous) {
            dc->BitBlt(x, y, bm.bmWidth, bm.bmHeight, &memory, 0, 0,
                       bSelected ? gdi::SRCINVERT : gdi::SRCCOPY);
            memory.SelectObject(previous);
        }
        memory.DeleteDC();
    }
    return {x + bm.bmWidth + 10, y};
}

gdi::SIZE CZEBkitDoc::GetLibraryExtent(int spacing, int topMargin) {
    // Summed wide so that no library, however large, overflows; the result saturates.
    std::int64_t sum = 0;
    std::int64_t tallest = 0;
    for (auto k = decltype(m_bitmaps.GetSize()){0}; k < m_bitmaps.GetSize(); ++k) {
        gdi::BITMAP bm{};
        m_bitmaps[k]->GetBitmap(&bm);
        sum += std::int64_t(spacing) + bm.bmWidth;
        tallest = std::max<std::int64_t>(tallest, bm.bmHeight);
    }
    auto clamp = [](std::int64_t v) {
        return gdi::LONG(std::clamp<std::int64_t>(v, std::numeric_limits<gdi::LONG>::min(),
                                                  std::numeric_limits<gdi::LONG>::max()));
    };
    return {clamp(sum), clamp(std::int64_t(topMargin) + tallest)};
}
