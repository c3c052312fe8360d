// How a partly transparent pixel shows everywhere in the program: laid over
// white, the background the strip and the thumbnails are drawn on. Every
// reader of images with alpha (PNG, bitmap files with an alpha mask, the
// clipboard's images) composes through this one function.
#pragma once

#include <cstdint>

// One 8-bit component of colour at 8-bit opacity alpha (255: opaque) over white.
constexpr std::uint8_t OverWhite(unsigned value, unsigned alpha) {
    return std::uint8_t((value * alpha + 255u * (255u - alpha) + 127u) / 255u);
}
