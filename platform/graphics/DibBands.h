// Device bitmaps from device-independent rows that arrive a band at a time,
// so that a large picture file is never held whole.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/graphics/Gdi.h"

namespace gdi {

// Puts stored rows [first, first + count) (in the DIB's own order: bottom-up
// for a positive height) at rows, each row the DIB's stride (padded to 4
// bytes) long; false gives up. Called from several threads at once, each for
// bands of its own; must not throw.
using DibBandSource = std::function<bool(std::size_t first, std::size_t count, BYTE* rows)>;

// The bitmap CreateDIBitmap(dc, header, CBM_INIT, rows, info, DIB_RGB_COLORS)
// makes of all the rows, taken from fill a band at a time (8-, 24- or 32-bit
// BI_RGB rows). Null when fill gives up, when memory runs out, and for what
// CreateDIBitmap refuses.
HBITMAP CreateDIBitmapFromBands(HDC dc, const BITMAPINFOHEADER* header, const BITMAPINFO* info,
                                const DibBandSource& fill);

}  // namespace gdi
