#include "platform/desktop/PngWriter.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>

// The file is written by libpng's simplified interface: IHDR, an sRGB chunk
// (our pixels are sRGB), PLTE for indexed images (with tRNS when a colour is
// transparent; palettes of 16 colours or
// fewer are packed below 8 bits a pixel), the zlib-compressed rows, IEND.
// That interface catches libpng's errors inside libpng and returns 0, so no
// longjmp ever crosses our frames.

namespace png {

namespace {

// True colour has 3 or 4 channels (alpha). palette: 3 bytes per colour, or 4
// (with alpha, written as tRNS).
std::vector<std::uint8_t> Encode(std::uint32_t width, std::uint32_t height, bool indexed,
                                 std::span<const std::uint8_t> pixels, std::span<const std::uint8_t> palette,
                                 bool paletteAlpha = false, int channels = 4,
                                 Compression compression = Compression::Small) {
    const std::uint64_t rowBytes = std::uint64_t(width) * (indexed ? 1 : unsigned(channels));
    const std::uint64_t raw = (rowBytes + 1) * height;
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu || raw > kMaxRawBytes ||
        pixels.size() != rowBytes * height)
        return {};

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (compression == Compression::Fast) image.flags |= PNG_IMAGE_FLAG_FAST;
    image.width = width;
    image.height = height;
    image.format = !indexed     ? (channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB)
                   : paletteAlpha ? PNG_FORMAT_RGBA_COLORMAP
                                  : PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = png_uint_32(palette.size() / (paletteAlpha ? 4 : 3));
    const void* colormap = indexed ? palette.data() : nullptr;

    std::vector<std::uint8_t> out(PNG_IMAGE_PNG_SIZE_MAX(image));
    png_alloc_size_t size = out.size();
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, colormap)) {
        // The bound can fall short; a larger size then comes back and one more try fits.
        if (size <= out.size()) return {};
        out.resize(size);
        image.opaque = nullptr;
        if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, colormap)) return {};
    }
    out.resize(size);
    out.shrink_to_fit();
    return out;
}

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> data) {
    return std::uint32_t(crc32_z(crc32_z(0, nullptr, 0), data.data(), data.size()));
}

std::uint32_t Adler32(std::span<const std::uint8_t> data) {
    return std::uint32_t(adler32_z(adler32_z(0, nullptr, 0), data.data(), data.size()));
}

std::vector<std::uint8_t> EncodeRgba(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
    return Encode(width, height, false, rgba, {});
}

std::vector<std::uint8_t> EncodeRgb(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgb) {
    return Encode(width, height, false, rgb, {}, false, 3);
}

std::vector<std::uint8_t> EncodeIndexed(std::uint32_t width, std::uint32_t height,
                                        std::span<const std::uint8_t> indices,
                                        std::span<const std::uint8_t> paletteRgb, int transparentIndex,
                                        Compression compression) {
    const std::size_t colours = paletteRgb.size() / 3;
    if (paletteRgb.size() % 3 != 0 || colours == 0 || colours > 256) return {};
    if (colours < 256 && std::any_of(indices.begin(), indices.end(), [&](std::uint8_t i) { return i >= colours; }))
        return {};
    if (transparentIndex < 0) return Encode(width, height, true, indices, paletteRgb, false, 4, compression);
    if (std::size_t(transparentIndex) >= colours) return {};
    std::vector<std::uint8_t> rgba;
    rgba.reserve(colours * 4);
    for (std::size_t k = 0; k < colours; ++k)
        rgba.insert(rgba.end(), {paletteRgb[3 * k], paletteRgb[3 * k + 1], paletteRgb[3 * k + 2],
                                 std::uint8_t(k == std::size_t(transparentIndex) ? 0 : 255)});
    return Encode(width, height, true, indices, rgba, true, 4, compression);
}

}  // namespace png
