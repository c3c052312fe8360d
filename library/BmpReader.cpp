#include "library/BmpReader.h"

#include "platform/graphics/OverWhite.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

// Windows bitmap file, all numbers little-endian:
//
// | Offset     | Size | Content                                                   |
// |------------|------|-----------------------------------------------------------|
// | 0          | 2    | signature "BM"                                            |
// | 2          | 4    | file size (not used)                                      |
// | 6          | 4    | reserved (not used)                                       |
// | 10         | 4    | offset of the pixels from the start of the file           |
// | 14         | 4    | header size: 12 (core), 40, 52, 56, 64, 108 or 124        |
// | core (12): | 2+2  | width, height (unsigned, rows bottom-up)                  |
// |            | 2+2  | planes, bits per pixel (1, 4, 8, 24)                      |
// | others:    | 4+4  | width, height (signed; negative height: rows top-down)    |
// | 26         | 2+2  | planes, bits per pixel (1, 4, 8, 16, 24, 32)              |
// | 30         | 4    | compression: 0 none, 1 RLE8, 2 RLE4, 3 bit fields         |
// | 34         | 12   | image size, resolution (not used)                         |
// | 46         | 4    | colours used (0: 1 << bits per pixel)                     |
// | 50         | 4    | important colours (not used)                              |
// | 54         | 12   | red, green, blue masks, in headers of 52 bytes and more   |
// | 66         | 4    | alpha mask, in headers of 56 bytes and more               |
// | 14 + size  |      | 3 masks of 4 bytes, for bit fields after a 40-byte header |
// | then       |      | colour table: 4 bytes per entry (blue, green, red, 0),    |
// |            |      | 3 bytes in core files                                     |
// | offset     |      | pixel rows, each padded to a multiple of 4 bytes          |
//
// The 64-byte header is the OS/2 one: its first 40 bytes read as above, and
// its compression codes 3 and 4 mean other things, so they are refused.
//
// A 16- or 32-bit file whose header declares an alpha mask is laid over
// white, as every image with alpha is; one whose alpha is zero in every
// pixel is opaque (its writer declared a channel it never filled).

namespace bmp {
namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;
constexpr std::int64_t kMaxSide = 65535;
// An RLE stream can describe a huge image in a few bytes (end of bitmap,
// deltas). A fully encoded image makes at most ~128 pixels per byte, so 512
// per byte leaves room for skipped areas while keeping memory bounded by the
// file. Small images are always allowed.
constexpr std::int64_t kRlePixelsPerByte = 512;
constexpr std::int64_t kRleFreePixels = 65536;
constexpr const char* kShortHeader = "the file ends inside its header";

// Every refusal says why, in words a user can act on.
[[noreturn]] void Fail(const std::string& why) { throw BmpFormatError(why); }

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

class Bytes {
public:
    explicit Bytes(std::span<const std::uint8_t> data) : m_data(data) {}
    std::size_t size() const { return m_data.size(); }
    bool Holds(std::uint64_t offset, std::uint64_t count) const {
        return offset <= m_data.size() && count <= m_data.size() - offset;
    }
    std::uint8_t U8(std::uint64_t at) const {
        if (!Holds(at, 1)) Fail(kShortHeader);
        return m_data[at];
    }
    std::uint16_t U16(std::uint64_t at) const {
        if (!Holds(at, 2)) Fail(kShortHeader);
        return std::uint16_t(m_data[at] | (m_data[at + 1] << 8));
    }
    std::uint32_t U32(std::uint64_t at) const {
        if (!Holds(at, 4)) Fail(kShortHeader);
        return std::uint32_t(m_data[at]) | (std::uint32_t(m_data[at + 1]) << 8) |
               (std::uint32_t(m_data[at + 2]) << 16) | (std::uint32_t(m_data[at + 3]) << 24);
    }
    std::int32_t I32(std::uint64_t at) const { return std::int32_t(U32(at)); }
    const std::uint8_t* At(std::uint64_t at) const { return m_data.data() + at; }

private:
    std::span<const std::uint8_t> m_data;
};

struct Header {
    std::uint32_t size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // absolute
    bool topDown = false;
    unsigned bitCount = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t masks[3] = {};  // red, green, blue
    std::uint32_t alphaMask = 0;  // 0: opaque
    std::uint64_t tableOffset = 0;
    std::uint64_t colourCount = 0;
    unsigned colourSize = 4;
    std::uint64_t pixelOffset = 0;
};

// One channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    explicit Channel(std::uint32_t m) : mask(m) {
        if (mask == 0) return;
        shift = std::countr_zero(mask);
        std::uint32_t value = mask >> shift;
        if ((value & (value + 1)) != 0) Fail("the bit-field mask " + Hex(mask) + " is not contiguous");
        bits = std::popcount(value);
    }
    std::uint32_t Get(std::uint32_t pixel) const {
        if (bits == 0) return 0;
        std::uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8) return v >> (bits - 8);
        std::uint32_t max = (1u << bits) - 1;
        return (v * 255 + max / 2) / max;
    }
};

Header ReadHeader(const Bytes& in) {
    Header h;
    if (in.size() >= 2 && (in.U8(0) != 'B' || in.U8(1) != 'M')) Fail("the file does not begin with \"BM\"");
    if (in.size() < 18) Fail(kShortHeader);
    h.pixelOffset = in.U32(10);
    h.size = in.U32(14);
    switch (h.size) {
    case 12: case 40: case 52: case 56: case 64: case 108: case 124: break;
    default: Fail("a header of " + std::to_string(h.size) + " bytes is not known");
    }
    if (!in.Holds(14, h.size)) Fail(kShortHeader);

    std::uint64_t headerEnd = 14 + std::uint64_t(h.size);
    std::uint32_t clrUsed = 0;
    if (h.size == 12) {
        h.width = in.U16(18);
        h.height = in.U16(20);
        h.bitCount = in.U16(24);
        h.colourSize = 3;
        if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24)
            Fail(std::to_string(h.bitCount) + " bits per pixel are not supported");
    } else {
        h.width = in.I32(18);
        std::int32_t height = in.I32(22);
        if (height == INT32_MIN) Fail("the height -2147483648 is out of range");
        h.topDown = height < 0;
        h.height = height < 0 ? -std::int64_t(height) : height;
        h.bitCount = in.U16(28);
        h.compression = in.U32(30);
        clrUsed = in.U32(46);
        switch (h.bitCount) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: Fail(std::to_string(h.bitCount) + " bits per pixel are not supported");
        }
    }
    if (h.width < 1 || h.width > kMaxSide || h.height < 1 || h.height > kMaxSide)
        Fail("the size " + std::to_string(h.width) + " x " + std::to_string(h.height) +
             " is out of range (1 to 65535 pixels a side)");

    switch (h.compression) {
    case kRgb: break;
    case kRle8:
        if (h.bitCount != 8) Fail("RLE8 compression of " + std::to_string(h.bitCount) + "-bit pixels is not supported");
        if (h.topDown) Fail("compressed rows stored top-down are not supported");
        break;
    case kRle4:
        if (h.bitCount != 4) Fail("RLE4 compression of " + std::to_string(h.bitCount) + "-bit pixels is not supported");
        if (h.topDown) Fail("compressed rows stored top-down are not supported");
        break;
    case kBitFields:
        if (h.size == 64) Fail("compression 3 is not supported in a 64-byte header");
        if (h.bitCount != 16 && h.bitCount != 32)
            Fail("bit fields on " + std::to_string(h.bitCount) + "-bit pixels are not supported");
        break;
    default: Fail("compression " + std::to_string(h.compression) + " is not supported");
    }

    // Default layouts of true colour: 5-5-5 for 16 bits, 8-8-8 otherwise.
    if (h.bitCount == 16) {
        h.masks[0] = 0x7C00; h.masks[1] = 0x03E0; h.masks[2] = 0x001F;
    } else {
        h.masks[0] = 0xFF0000; h.masks[1] = 0x00FF00; h.masks[2] = 0x0000FF;
    }
    if (h.compression == kBitFields) {
        // Inside the header from 52 bytes on, else right after it.
        std::uint64_t at = h.size >= 52 ? 54 : headerEnd;
        for (int i = 0; i < 3; ++i) h.masks[i] = in.U32(at + 4 * std::uint64_t(i));
        if (h.size < 52) headerEnd += 12;
    }
    if (h.size >= 56 && (h.bitCount == 16 || h.bitCount == 32)) h.alphaMask = in.U32(66);

    h.tableOffset = headerEnd;
    if (h.bitCount <= 8) {
        std::uint64_t most = std::uint64_t(1) << h.bitCount;
        // A table longer than the pixels can index is kept whole: its length
        // decides the library palette (more than 256 colours: halftone).
        h.colourCount = clrUsed == 0 ? most : clrUsed;
    } else {
        h.colourCount = clrUsed;  // an optional table of the colours used
    }
    if (!in.Holds(h.tableOffset, h.colourCount * h.colourSize)) Fail("the file ends inside the colour table");
    if (h.pixelOffset < headerEnd || h.pixelOffset > in.size())
        Fail("the pixel data offset " + std::to_string(h.pixelOffset) + " lies outside the file");
    return h;
}

std::vector<Rgb> ReadColours(const Bytes& in, const Header& h) {
    std::vector<Rgb> colours;
    // A true-colour file's table is optional; it can still give a library its palette.
    colours.resize(h.colourCount);
    const std::uint8_t* p = in.At(h.tableOffset);
    for (auto& c : colours) {
        c.blue = p[0];
        c.green = p[1];
        c.red = p[2];
        p += h.colourSize;
    }
    return colours;
}

// The largest index in count rows of width bytes, stride apart.
std::uint8_t MostIndex(const std::uint8_t* rows, std::size_t stride, std::size_t width, std::size_t count) {
    std::uint8_t most = 0;
    for (std::size_t y = 0; y < count; ++y) {
        const std::uint8_t* row = rows + y * stride;
        most = std::max(most, *std::max_element(row, row + width));
    }
    return most;
}

void CheckIndices(const DecodedBitmap& out) {
    const std::size_t count = out.colours.size();
    if (count >= 256) return;
    const std::uint8_t most = MostIndex(out.rows.data(), out.stride, std::size_t(out.width), std::size_t(out.height));
    if (most >= count)
        Fail("the pixel index " + std::to_string(most) + " lies beyond the colour table of " + std::to_string(count) +
             (count == 1 ? " colour" : " colours"));
}

// Whether any pixel of a 16- or 32-bit file has a nonzero alpha.
template <class FileRow>
bool AnyAlpha(const Header& h, FileRow fileRow) {
    const std::size_t w = std::size_t(h.width), bytes = h.bitCount / 8;
    for (std::size_t y = 0; y < std::size_t(h.height); ++y) {
        const std::uint8_t* src = fileRow(y);
        for (std::size_t x = 0; x < w; ++x, src += bytes) {
            std::uint32_t p = std::uint32_t(src[0]) | (std::uint32_t(src[1]) << 8);
            if (bytes == 4) p |= (std::uint32_t(src[2]) << 16) | (std::uint32_t(src[3]) << 24);
            if (p & h.alphaMask) return true;
        }
    }
    return false;
}

// Uncompressed rows, any depth.
void DecodeRows(const Bytes& in, const Header& h, DecodedBitmap& out, TrueColourRows trueColour) {
    const std::uint64_t rowBytes = (std::uint64_t(h.width) * h.bitCount + 7) / 8;
    const std::uint64_t fileStride = (std::uint64_t(h.width) * h.bitCount + 31) / 32 * 4;
    // The last row's filler may be missing; its pixels may not.
    if (!in.Holds(h.pixelOffset, fileStride * (h.height - 1) + rowBytes)) Fail(kEndsInsidePixels);

    const std::size_t w = std::size_t(h.width);
    auto fileRow = [&](std::size_t y) {
        std::size_t fromBottom = h.topDown ? y : std::size_t(h.height) - 1 - y;
        return in.At(h.pixelOffset + fromBottom * fileStride);
    };

    if (h.bitCount == 8 && in.Holds(h.pixelOffset, fileStride * h.height)) {
        out.stride = std::size_t(fileStride);
        out.bottomUp = !h.topDown;
        out.rows = std::span(in.At(h.pixelOffset), std::size_t(fileStride * h.height));
        CheckIndices(out);
        return;
    }
    if (h.bitCount <= 8) {
        out.stride = (w + 3) & ~std::size_t(3);
        out.indices.assign(out.stride * std::size_t(h.height), 0);
        for (std::size_t y = 0; y < std::size_t(h.height); ++y) {
            const std::uint8_t* src = fileRow(y);
            std::uint8_t* dst = out.indices.data() + y * out.stride;
            if (h.bitCount == 8) {
                std::memcpy(dst, src, w);
            } else if (h.bitCount == 4) {
                for (std::size_t x = 0; x < w; ++x) dst[x] = (x & 1) ? src[x / 2] & 0x0F : src[x / 2] >> 4;
            } else {
                for (std::size_t x = 0; x < w; ++x) dst[x] = (src[x / 8] >> (7 - (x & 7))) & 1;
            }
        }
        out.rows = out.indices;
        CheckIndices(out);
        return;
    }

    out.trueColour = true;
    const bool withAlpha = h.alphaMask != 0 && AnyAlpha(h, fileRow);
    const bool plain32 = h.bitCount == 32 && h.masks[0] == 0xFF0000 && h.masks[1] == 0xFF00 && h.masks[2] == 0xFF &&
                         !withAlpha;
    if (trueColour == TrueColourRows::FromFile && (h.bitCount == 24 || plain32)) {
        // The last row may lack its filler; a reader of these rows reads pixels only.
        out.pixelBytes = h.bitCount / 8;
        out.stride = std::size_t(fileStride);
        out.bottomUp = !h.topDown;
        out.rows = std::span(in.At(h.pixelOffset), std::size_t(fileStride * (h.height - 1) + rowBytes));
        return;
    }
    out.rgb.assign(w * std::size_t(h.height), 0);
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(withAlpha ? h.alphaMask : 0);
    for (std::size_t y = 0; y < std::size_t(h.height); ++y) {
        const std::uint8_t* src = fileRow(y);
        std::uint32_t* dst = out.rgb.data() + y * w;
        if (h.bitCount == 24) {
            for (std::size_t x = 0; x < w; ++x, src += 3)
                dst[x] = std::uint32_t(src[0]) | (std::uint32_t(src[1]) << 8) | (std::uint32_t(src[2]) << 16);
        } else if (plain32) {
            for (std::size_t x = 0; x < w; ++x, src += 4)
                dst[x] = std::uint32_t(src[0]) | (std::uint32_t(src[1]) << 8) | (std::uint32_t(src[2]) << 16);
        } else {
            for (std::size_t x = 0; x < w; ++x) {
                std::uint32_t p;
                if (h.bitCount == 16) {
                    p = std::uint32_t(src[0]) | (std::uint32_t(src[1]) << 8);
                    src += 2;
                } else {
                    p = std::uint32_t(src[0]) | (std::uint32_t(src[1]) << 8) | (std::uint32_t(src[2]) << 16) |
                        (std::uint32_t(src[3]) << 24);
                    src += 4;
                }
                std::uint32_t r = red.Get(p), g = green.Get(p), b = blue.Get(p);
                if (withAlpha) {
                    const unsigned a = alpha.Get(p);
                    r = OverWhite(r, a);
                    g = OverWhite(g, a);
                    b = OverWhite(b, a);
                }
                dst[x] = (r << 16) | (g << 8) | b;
            }
        }
    }
}

// RLE8 and RLE4. Codes come in byte pairs:
//   n > 0, v      a run of n pixels: v (RLE8), or v's two nibbles by turns (RLE4)
//   0, 0          end of line: next row, first column
//   0, 1          end of bitmap
//   0, 2, dx, dy  move right by dx and up by dy
//   0, n >= 3     n literal pixels follow (bytes or nibbles), padded to 16 bits
// Rows count from the bottom. Pixels never written stay index 0. Writers
// (ImageMagick among them) encode a row's padding as pixels, so what a run or
// a literal puts past the right edge is dropped, as other readers do; it never
// wraps into the next row.
void DecodeRle(const Bytes& in, const Header& h, DecodedBitmap& out) {
    const std::int64_t dataBytes = std::int64_t(in.size() - h.pixelOffset);
    if (h.width * h.height > std::max(kRleFreePixels, dataBytes * kRlePixelsPerByte))
        Fail("the compressed image is larger than its data can describe");

    const std::int64_t w = h.width, ht = h.height;
    out.stride = (std::size_t(w) + 3) & ~std::size_t(3);
    out.indices.assign(out.stride * std::size_t(ht), 0);
    out.rows = out.indices;
    const bool four = h.compression == kRle4;

    std::int64_t x = 0, y = 0;  // y from the bottom; x may pass the right edge
    auto put = [&](std::uint8_t index) {
        if (x < w) out.indices[std::size_t(ht - 1 - y) * out.stride + std::size_t(x)] = index;
        ++x;
    };
    auto inside = [&] {
        if (y >= ht) Fail("a run of pixels lies above the image");
    };

    std::uint64_t at = h.pixelOffset;
    for (;;) {
        if (!in.Holds(at, 2)) {
            // A missing end-of-bitmap is harmless once the last row is complete.
            if (at == in.size() && (y >= ht || (y == ht - 1 && x >= w))) return;
            Fail(kEndsInsidePixels);
        }
        const std::uint8_t count = in.U8(at), value = in.U8(at + 1);
        at += 2;
        if (count > 0) {
            inside();
            for (int i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
        } else if (value == 0) {
            x = 0;
            ++y;  // past the last row is harmless while nothing is drawn there
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (!in.Holds(at, 2)) Fail(kEndsInsidePixels);
            const std::int64_t dx = in.U8(at), dy = in.U8(at + 1);
            at += 2;
            if (x + dx > w || y + dy >= ht) Fail("a move (delta) leaves the image");
            x += dx;
            y += dy;
        } else {
            const std::uint64_t bytes = four ? (value + 1u) / 2 : value;
            const std::uint64_t padded = (bytes + 1) & ~std::uint64_t(1);
            if (!in.Holds(at, padded)) Fail(kEndsInsidePixels);
            inside();
            const std::uint8_t* p = in.At(at);
            for (int i = 0; i < value; ++i) put(four ? ((i & 1) ? p[i / 2] & 0x0F : p[i / 2] >> 4) : p[i]);
            at += padded;
        }
    }
}

}  // namespace

std::optional<RowsInFile> FindRowsInFile(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
    const Bytes in(head);
    Header h;
    try {
        h = ReadHeader(in);
    } catch (const BmpFormatError&) {
        return std::nullopt;
    }
    if (h.compression != kRgb || (h.bitCount != 8 && h.bitCount != 24 && h.bitCount != 32)) return std::nullopt;
    if (h.alphaMask != 0) return std::nullopt;  // laid over white by the whole decoder
    const std::uint64_t rowBytes = std::uint64_t(h.width) * (h.bitCount / 8);
    const std::uint64_t fileStride = (rowBytes + 3) & ~std::uint64_t(3);
    if (fileSize < h.pixelOffset || fileSize - h.pixelOffset < fileStride * (h.height - 1) + rowBytes)
        return std::nullopt;
    RowsInFile found;
    DecodedBitmap& out = found.image;
    out.width = int(h.width);
    out.height = int(h.height);
    out.trueColour = h.bitCount > 8;
    out.colours = ReadColours(in, h);
    out.stride = std::size_t(fileStride);
    out.bottomUp = !h.topDown;
    out.pixelBytes = h.bitCount / 8;
    found.pixelOffset = h.pixelOffset;
    found.rowBytes = std::size_t(rowBytes);
    return found;
}

bool IndicesInTable(const std::uint8_t* rows, std::size_t stride, std::size_t width, std::size_t count,
                    std::size_t colours) {
    return colours >= 256 || MostIndex(rows, stride, width, count) < colours;
}

DecodedBitmap DecodeBmp(std::span<const std::uint8_t> file, TrueColourRows trueColour) {
    const Bytes in(file);
    const Header h = ReadHeader(in);
    DecodedBitmap out;
    out.width = int(h.width);
    out.height = int(h.height);
    out.colours = ReadColours(in, h);
    if (h.compression == kRle8 || h.compression == kRle4) {
        DecodeRle(in, h, out);
        CheckIndices(out);
    } else {
        DecodeRows(in, h, out, trueColour);
    }
    return out;
}

}  // namespace bmp
