#include "library/StripDrawing.h"

#include <algorithm>
#include <cstdint>

namespace {

// A one-pixel dotted frame just outside the entry, like a focus
// rectangle: the inversion alone can leave an entry looking unchanged (mid
// grey) or gone (black on the white background), so the frame marks it too.
// Dots sit on every other pixel of the strip, so scrolling and partial
// repaints keep the pattern; only dots inside the clip box are set.
void DrawSelectionFrame(gdi::CDC* dc, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    constexpr std::int64_t kMargin = kSelectionFrameMargin;
    constexpr gdi::COLORREF kDot = gdi::RGB(0, 0, 0);
    const std::int64_t left = x - kMargin, top = y - kMargin;
    const std::int64_t right = x + w + kMargin - 1, bottom = y + h + kMargin - 1;  // inclusive
    gdi::RECT clip{};
    dc->GetClipBox(&clip);
    auto dot = [&](std::int64_t px, std::int64_t py) {
        if (((px + py) & 1) != 0) return;
        const gdi::RECT one{gdi::LONG(px), gdi::LONG(py), gdi::LONG(px + 1), gdi::LONG(py + 1)};
        dc->FillSolidRect(&one, kDot);
    };
    const std::int64_t fromX = std::max<std::int64_t>(left, clip.left);
    const std::int64_t toX = std::min<std::int64_t>(right, std::int64_t(clip.right) - 1);
    const std::int64_t fromY = std::max<std::int64_t>(top + 1, clip.top);
    const std::int64_t toY = std::min<std::int64_t>(bottom - 1, std::int64_t(clip.bottom) - 1);
    for (std::int64_t px = fromX; px <= toX; ++px) {
        if (top >= clip.top && top < clip.bottom) dot(px, top);
        if (bottom >= clip.top && bottom < clip.bottom) dot(px, bottom);
    }
    for (std::int64_t py = fromY; py <= toY; ++py) {
        if (left >= clip.left && left < clip.right) dot(left, py);
        if (right >= clip.left && right < clip.right) dot(right, py);
    }
}

}  // namespace

gdi::POINT CZEBkitDoc::DrawBitmap(gdi::CDC* dc, int nIndex, int x, int y, BOOL bSelected) {
    gdi::CBitmap* bitmap = m_bitmaps[nIndex];
    gdi::BITMAP bm{};
    bitmap->GetBitmap(&bm);

    // Results are not checked: an entry that cannot be drawn leaves its place
    // empty and the next entry still goes where it belongs.
    gdi::CDC memory;
    if (memory.CreateCompatibleDC(dc)) {
        gdi::CSelection selected(memory, bitmap->GetSafeHandle());
        if (selected.IsSelected())
            dc->BitBlt(x, y, bm.bmWidth, bm.bmHeight, &memory, 0, 0, bSelected ? gdi::SRCINVERT : gdi::SRCCOPY);
    }
    if (bSelected) DrawSelectionFrame(dc, x, y, bm.bmWidth, bm.bmHeight);
    return {x + bm.bmWidth + kStripSpacing, y};
}

gdi::SIZE CZEBkitDoc::GetLibraryExtent(int spacing, int topMargin) {
    return GetStripLayout().GetExtent(spacing, topMargin);
}

const StripLayout& CZEBkitDoc::GetStripLayout() {
    // A layout left half made (memory ran out) holds fewer entries than the list, so it is made again.
    if (m_layoutChanges == m_listChanges && m_layout.GetCount() == m_bitmaps.GetSize())
        return m_layout;
    m_layout.Clear();
    // Drawing and hit tests reach here; running out of memory is the framework's error there.
    WithMemoryException([&] {
        m_layout.Reserve(m_bitmaps.GetSize());
        for (auto k = decltype(m_bitmaps.GetSize()){0}; k < m_bitmaps.GetSize(); ++k) {
            gdi::BITMAP bm{};
            m_bitmaps[k]->GetBitmap(&bm);
            m_layout.Append({bm.bmWidth, bm.bmHeight});
        }
    });
    m_layoutChanges = m_listChanges;
    return m_layout;
}

void DrawStrip(CZEBkitDoc& doc, gdi::CDC* dc, int selected) {
    gdi::RECT clip{};
    dc->GetClipBox(&clip);
    const StripLayout& layout = doc.GetStripLayout();
    for (auto k = layout.FirstEndingAfter(std::int64_t(clip.left) - kSelectionFrameMargin); k < layout.GetCount();
         ++k) {
        const StripRect r = layout.GetEntryRect(k);
        if (r.left - kSelectionFrameMargin >= clip.right) break;
        if (r.top - kSelectionFrameMargin < clip.bottom && r.bottom + kSelectionFrameMargin > clip.top)
            doc.DrawBitmap(dc, int(k), int(r.left), int(r.top), k == selected);
    }
}
