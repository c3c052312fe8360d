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
