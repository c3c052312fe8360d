// Dithering on import: a picture's colours spread over the library palette's
// colours so that areas keep their average colour. Each pixel's colour is
// picked by the display's nearest-colour search, as an import without
// dithering picks it; a pixel whose colour is exactly a palette colour keeps
// that colour whatever error reaches it, so art already in the palette is
// never disturbed.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "library/BmpReader.h"
#include "platform/desktop/PngReader.h"
#include "platform/graphics/Gdi.h"

enum class Dither {
    None,            // the nearest colour of each pixel on its own
    Ordered,         // an 8 x 8 Bayer threshold added before the nearest colour is picked
    FloydSteinberg,  // each pixel's error passed on to the pixels right of and below it
};

// "none", "ordered", "floyd-steinberg"; nothing for any other name.
std::optional<Dither> DitherByName(std::string_view name);
const char* DitherName(Dither dither);

// The decoded picture (any depth) as slots of palette, width x height bytes,
// top row first. With Dither::None the slots are those of the plain
// conversion. Throws std::bad_alloc.
std::vector<std::uint8_t> DitherToPalette(const bmp::DecodedBitmap& image, gdi::HPALETTE palette, Dither dither);

// The same as an 8-bit device bitmap; null when none can be made.
gdi::HBITMAP DitheredBitmap(const bmp::DecodedBitmap& image, gdi::HPALETTE palette, Dither dither);

// A decoded PNG in the form the two above read: indices with the PLTE as
// colour table, or true colour.
bmp::DecodedBitmap DecodedFromPng(png::DecodedPng&& png);
// A PNG's size and colours as a decoded bitmap, no pixels: an indexed image's
// PLTE as its colour table and the 8-bit rows' stride, else true colour.
bmp::DecodedBitmap ShapeOfPng(const png::ImageInfo& png);
