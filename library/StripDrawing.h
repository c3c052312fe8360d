// Drawing the strip of a library's entries onto a context.
#pragma once

#include "library/ZEBkitDoc.h"

// Draws the entries that meet the context's clip box (with the margin of the
// selection's frame) where the strip puts them; the selected entry (an
// index, or -1 for none) inverted and framed. The others are not looked at,
// so a long strip draws as fast as a short one.
void DrawStrip(CZEBkitDoc& doc, gdi::CDC* dc, int selected);
