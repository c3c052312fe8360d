#include "view/StripDrawing.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// A one-pixel dotted frame just outside the entry, like a focus
// rectangle: the inversion alone can leave an entry looking unchanged (mid
// grey) or gone (black on the white background), so the frame marks it too.
// Dots sit on every other pixel of the strip, so scrolling and partial
// repaints keep the pattern; only dots inside the clip box are set. Enlarged,
// the frame is enlarged with the strip: each dot a zoom x zoom block.
void DrawSelectionFrame(gdi::CDC* dc, const StripRect& entry, int zoom) {
    constexpr std::int64_t kMargin = kSelectionFrameMargin;
    constexpr gdi::COLORREF kDot = gdi::RGB(0, 0, 0);
    const std::int64_t left = entry.left - kMargin, top = entry.top - kMargin;
    const std::int64_t right = entry.right + kMargin - 1, bottom = entry.bottom + kMargin - 1;  // inclusive
    gdi::RECT zoomedClip{};
    dc->GetClipBox(&zoomedClip);
    // The unzoomed dots the clip box meets, right and bottom exclusive.
    const StripRect clip{Unzoomed(zoomedClip.left, zoom), Unzoomed(zoomedClip.top, zoom),
                         Unzoomed(std::int64_t(zoomedClip.right) + zoom - 1, zoom),
                         Unzoomed(std::int64_t(zoomedClip.bottom) + zoom - 1, zoom)};
    auto dot = [&](std::int64_t px, std::int64_t py) {
        if (((px + py) & 1) != 0) return;
        const gdi::RECT one{gdi::LONG(px * zoom), gdi::LONG(py * zoom), gdi::LONG((px + 1) * zoom),
                            gdi::LONG((py + 1) * zoom)};
        dc->FillSolidRect(&one, kDot);
    };
    const std::int64_t fromX = std::max<std::int64_t>(left, clip.left);
    const std::int64_t toX = std::min<std::int64_t>(right, clip.right - 1);
    const std::int64_t fromY = std::max<std::int64_t>(top + 1, clip.top);
    const std::int64_t toY = std::min<std::int64_t>(bottom - 1, clip.bottom - 1);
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

void DrawStrip(CZEBkitDoc& doc, const StripLayout& layout, gdi::CDC* dc, std::span<const int> selected, int zoom) {
    gdi::RECT clip{};
    dc->GetClipBox(&clip);
    const std::int64_t margin = std::int64_t(kSelectionFrameMargin) * zoom;
    for (auto k = layout.FirstEndingAfter(Unzoomed(std::int64_t(clip.left) - margin, zoom)); k < layout.GetCount();
         ++k) {
        const StripRect r = layout.GetEntryRect(k).Zoomed(zoom);
        if (r.left - margin >= clip.right) break;
        if (r.top - margin >= clip.bottom || r.bottom + margin <= clip.top) continue;
        const bool isSelected = std::binary_search(selected.begin(), selected.end(), int(k));
        doc.DrawBitmap(dc, int(k), int(r.left), int(r.top), isSelected, zoom);
        if (isSelected) DrawSelectionFrame(dc, layout.GetEntryRect(k), zoom);
    }
}

void EraseStripBackground(CZEBkitDoc& doc, const StripLayout& layout, gdi::CDC* dc, std::span<const int> selected,
                          int zoom) {
    gdi::RECT clip{};
    dc->GetClipBox(&clip);
    auto fill = [&](std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
        left = std::max<std::int64_t>(left, clip.left);
        right = std::min<std::int64_t>(right, clip.right);
        top = std::max<std::int64_t>(top, clip.top);
        bottom = std::min<std::int64_t>(bottom, clip.bottom);
        if (left >= right || top >= bottom) return;
        const gdi::RECT r{gdi::LONG(left), gdi::LONG(top), gdi::LONG(right), gdi::LONG(bottom)};
        dc->FillSolidRect(&r, gdi::COLOR_WINDOW_RGB);
    };
    // The opaque entries the clip box meets; an entry that cannot be drawn
    // leaves its place as background.
    std::vector<StripRect> opaque;
    for (auto k = layout.FirstEndingAfter(Unzoomed(clip.left, zoom)); k < layout.GetCount(); ++k) {
        const StripRect r = layout.GetEntryRect(k).Zoomed(zoom);
        if (r.left >= clip.right) break;
        if (std::binary_search(selected.begin(), selected.end(), int(k)) ||
            !gdi::BitmapData(doc.m_bitmaps[int(k)]->GetSafeHandle()))
            continue;
        opaque.push_back(r);
    }
    // Whole rows above the strip and below its lowest opaque entry; between
    // them, the columns beside each opaque entry and the space under it. Few
    // and wide rectangles: each row of one costs a call.
    const std::int64_t top = std::int64_t(kStripSpacing) * zoom;
    std::int64_t bottom = top;
    for (const StripRect& r : opaque) bottom = std::max(bottom, r.bottom);
    fill(clip.left, clip.top, clip.right, top);
    fill(clip.left, bottom, clip.right, clip.bottom);
    std::int64_t done = clip.left;
    for (const StripRect& r : opaque) {
        fill(done, top, r.left, bottom);
        fill(r.left, r.bottom, r.right, bottom);
        done = r.right;
    }
    fill(done, top, clip.right, bottom);
}
