// Between the palette display's true-colour surfaces (32-bit bitmaps,
// 0x00RRGGBB) and Qt's images: the one place their pixels cross over.
#pragma once

#include <QImage>
#include <QRect>

#include "platform/graphics/Gdi.h"

// The bitmap's rectangle when it is a 32-bit bitmap whose pixels can be
// read; a null rectangle otherwise.
QRect SurfaceBounds(gdi::HBITMAP surface);

// The pixels of a 32-bit bitmap inside area (which must lie on it), as an
// opaque RGB32 image. Null when the bitmap is no readable 32-bit one, the
// area is empty or leaves it, or the image cannot be had.
QImage ImageOfSurface(gdi::HBITMAP surface, const QRect& area);
QImage ImageOfSurface(gdi::HBITMAP surface);  // the whole bitmap

// A new 32-bit bitmap with the colours of an RGB32 or ARGB32 image (alpha is
// dropped); null when none can be had.
gdi::HBITMAP SurfaceOfImage(const QImage& rgb32);
