/*
 * Turns one 8-bit entry into the bytes of a BMP or PNG file. The pixels are first read out of the
 * device bitmap and packed without row filler, then handed to the chosen encoder with the colours
 * widened by FullRange. Indices pass through unchanged, so only the colour table differs from what
 * the library holds.
 */
#include "library/EntryFile.h"

#include <cstring>
#include <string>

#include "library/BmpWriter.h"
#include "platform/graphics/FullRange.h"
#include "platform/desktop/PngWriter.h"

EntryIndices ReadEntryIndices(gdi::HBITMAP entry) {
    // Zeroed so that a handle GetObject cannot describe fails the depth check below.
    gdi::BITMAP info{};
    gdi::GetObject(entry, sizeof info, &info);
    if (info.bmBitsPixel != 8 || info.bmWidth < 1 || info.bmHeight < 1)
        throw EntryFileError("entry has " + std::to_string(info.bmBitsPixel) + " bits per pixel, not 8");
    const std::size_t width = std::size_t(info.bmWidth), height = std::size_t(info.bmHeight);
    // Stored rows can be longer than the width: at width 5 and stride 6, row 2 moves from byte 12
    // to byte 10. Going top down, no row is overwritten before it has been moved.
    const std::size_t stride = std::size_t(info.bmWidthBytes);
    EntryIndices out{info.bmWidth, info.bmHeight, std::vector<std::uint8_t>(stride * height)};
    gdi::GetBitmapBits(entry, gdi::LONG(out.indices.size()), out.indices.data());
    // Close the rows' filler up, in place.
    for (std::size_t y = 1; y < height; ++y)
        std::memmove(out.indices.data() + y * width, out.indices.data() + y * stride, width);
    out.indices.resize(width * height);
    return out;
}

std::vector<std::uint8_t> FullRangePalette(const std::array<bmp::Rgb, 256>& colours) {
    std::vector<std::uint8_t> palette;
    palette.reserve(3 * colours.size());
    for (const bmp::Rgb& c : colours) palette.insert(palette.end(), {FullRange(c.red), FullRange(c.green), FullRange(c.blue)});
    return palette;
}

std::vector<std::uint8_t> EncodeEntryFile(gdi::HBITMAP entry, const std::array<bmp::Rgb, 256>& colours,
                                          EntryFileFormat format) {
    const EntryIndices pixels = ReadEntryIndices(entry);
    if (format == EntryFileFormat::Bmp) {
        std::array<bmp::Rgb, 256> full;
        for (std::size_t k = 0; k < full.size(); ++k)
            full[k] = {FullRange(colours[k].red), FullRange(colours[k].green), FullRange(colours[k].blue)};
        // The rows are already packed, so the stride passed is the width itself.
        return bmp::EncodeBmp8(pixels.width, pixels.height, pixels.indices, std::size_t(pixels.width), full);
    }
    // Entries are written many at a time (unpack, export): speed before size.
    std::vector<std::uint8_t> file = png::EncodeIndexed(gdi::DWORD(pixels.width), gdi::DWORD(pixels.height),
                                                        pixels.indices, FullRangePalette(colours), -1,
                                                        png::Compression::Fast);
    // The encoder's empty result becomes an exception here, so callers never receive an empty PNG.
    if (file.empty()) throw EntryFileError("cannot be written as a PNG image");
    return file;
}
