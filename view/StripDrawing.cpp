#include "view/StripDrawing.h"

#include <algorithm>
#include <cstdint>

namespace {

// A one-pixel dotted frame just outside the entry, like a focus
// rectangle: the inversion alone can leave an entry looking unchanged (mid
// grey) or gone (black on the white background), so the frame marks it too.
// Dots sit on every other pixel of the strip, so scrolling and partial
// repaints keep the pattern; only dots inside the clip box are set.
void DrawSelectionFrame(gdi::CDC* dc, const StripRect& entry) {
    constexpr std::int64_t kMargin = kSelectionFrameMargin;
    constexpr gdi::COLORREF kDot = gdi::RGB(0, 0, 0);
    const std::int64_t left = entry.left - kMargin, top = entry.top - kMargin;
    const std::int64_t right = entry.right + kMargin - 1, bottom = entry.bottom + kMargin - 1;  // inclusive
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

void DrawStrip(CZEBkitDoc& doc, const StripLayout& layout, gdi::CDC* dc, std::span<const int> selected) {
    gdi::RECT clip{};
    dc->GetClipBox(&clip);
    for (auto k = layout.FirstEndingAfter(std::int64_t(clip.left) - kSelectionFrameMargin); k < layout.GetCount();
         ++k) {
        const StripRect r = layout.GetEntryRect(k);
        if (r.left - kSelectionFrameMargin >= clip.right) break;
        if (r.top - kSelectionFrameMargin >= clip.bottom || r.bottom + kSelectionFrameMargin <= clip.top) continue;
        const bool isSelected = std::binary_search(selected.begin(), selected.end(), int(k));
        doc.DrawBitmap(dc, int(k), int(r.left), int(r.top), isSelected);
        if (isSelected) DrawSelectionFrame(dc, r);
    }
}
