// Drawing the strip of a library's entries onto a context.
#pragma once

#include <span>

#include "library/ZEBkitDoc.h"
#include "view/StripLayout.h"

// Draws the entries that meet the context's clip box (with the margin of the
// selection's frame) where the layout, enlarged by the whole zoom, puts
// them; the selected ones (indices in rising order) inverted and framed. The
// others are not looked at, so a long strip draws as fast as a short one.
void DrawStrip(CZEBkitDoc& doc, const StripLayout& layout, gdi::CDC* dc, std::span<const int> selected, int zoom = 1);

// Erases, to the window colour, what of the context's clip box DrawStrip will
// not cover: the gaps, the band above the strip, the space below shorter
// entries, and the selected entries, which are combined with the background.
// Under the others nothing is written: they are drawn opaque on top.
void EraseStripBackground(CZEBkitDoc& doc, const StripLayout& layout, gdi::CDC* dc, std::span<const int> selected,
                          int zoom = 1);
