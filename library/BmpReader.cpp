#include "library/BmpReader.h"

#include <algorithm>
#include <bit>
#include <cstring>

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
// | 14 + size  |      | 3 masks of 4 bytes, for bit fields after a 40-byte header |
// | then       |      | colour table: 4 bytes per entry (blue, green, red, 0),    |
// |            |      | 3 bytes in core files                                     |
// | offset     |      | pixel rows, each padded to a multiple of 4 bytes          |
//
// The 64-byte header is the OS/2 one: its first 40 bytes read as above, and
// its compression codes 3 and 4 mean other things, so they are refused.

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

[[noreturn]] void Fail(const char* why) { throw BmpFormatError(why); }

class Bytes {
public:
    explicit Bytes(std::span<const std::uint8_t> data) : m_data(data) {}
    std::size_t size() const { return m_data.size(); }
    bool Holds(std::uint64_t offset, std::uint64_t count) const {
        return offset <= m_data.size() && count <= m_data.size() - offset;
    }
    std::uint8_t U8(std::uint64_t at) const {
        if (!Holds(at, 1)) Fail("file too short");
        return m_data[at];
    }
    std::uint16_t U16(std::uint64_t at) const {
        if (!Holds(at, 2)) Fail("file too short");
        return std::uint16_t(m_data[at] | (m_data[at + 1] << 8));
    }
    std::uint32_t U32(std::uint64_t at) const {
        if (!Holds(at, 4)) Fail("file too short");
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
        if ((value & (value + 1)) != 0) Fail("bit-field mask is not contiguous");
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
    if (in.size() < 18) Fail("file too short");
    if (in.U8(0) != 'B' || in.U8(1) != 'M') Fail("not a bitmap file");
    h.pixelOffset = in.U32(10);
    h.size = in.U32(14);
    switch (h.size) {
    case 12: case 40: case 52: case 56: case 64: case 108: case 124: break;
    default: Fail("unknown header size");
    }
    if (!in.Holds(14, h.size)) Fail("file too short for its header");

    std::uint64_t headerEnd = 14 + std::uint64_t(h.size);
    std::uint32_t clrUsed = 0;
    if (h.size == 12) {
        h.width = in.U16(18);
        h.height = in.U16(20);
        h.bitCount = in.U16(24);
        h.colourSize = 3;
        if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24)
            Fail("unsupported bit count");
    } else {
        h.width = in.I32(18);
        std::int32_t height = in.I32(22);
        if (height == INT32_MIN) Fail("bad height");
        h.topDown = height < 0;
        h.height = height < 0 ? -std::int64_t(height) : height;
        h.bitCount = in.U16(28);
        h.compression = in.U32(30);
        clrUsed = in.U32(46);
        switch (h.bitCount) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: Fail("unsupported bit count");
        }
    }
    if (h.width < 1 || h.width > kMaxSide || h.height < 1 || h.height > kMaxSide) Fail("bad size");

    switch (h.compression) {
    case kRgb: break;
    case kRle8:
        if (h.bitCount != 8 || h.topDown) Fail("bad RLE8 bitmap");
        break;
    case kRle4:
        if (h.bitCount != 4 || h.topDown) Fail("bad RLE4 bitmap");
        break;
    case kBitFields:
        if ((h.bitCount != 16 && h.bitCount != 32) || h.size == 64) Fail("bad bit-field bitmap");
        break;
    default: Fail("unsupported compression");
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

    h.tableOffset = headerEnd;
    if (h.bitCount <= 8) {
        std::uint64_t most = std::uint64_t(1) << h.bitCount;
        // A table longer than the pixels can index is kept whole: its length
        // decides the library palette (more than 256 colours: halftone).
        h.colourCount = clrUsed == 0 ? most : clrUsed;
    } else {
        h.colourCount = clrUsed;  // an optional table of the colours used
    }
    if (!in.Holds(h.tableOffset, h.colourCount * h.colourSize)) Fail("file too short for its colours");
    if (h.pixelOffset < headerEnd || h.pixelOffset > in.size()) Fail("bad pixel offset");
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

void CheckIndices(const DecodedBitmap& out) {
    std::size_t count = out.colours.size();
    if (count >= 256) return;
    std::uint8_t most = 0;
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* row = out.Row(y);
        most = std::max(most, *std::max_element(row, row + out.width));
    }
    if (most >= count) Fail("pixel index beyond the colour table");
}

// Uncompressed rows, any depth.
void DecodeRows(const Bytes& in, const Header& h, DecodedBitmap& out, TrueColourRows trueColour) {
    const std::uint64_t rowBytes = (std::uint64_t(h.width) * h.bitCount + 7) / 8;
    const std::uint64_t fileStride = (std::uint64_t(h.width) * h.bitCount + 31) / 32 * 4;
    // The last row's filler may be missing; its pixels may not.
    if (!in.Holds(h.pixelOffset, fileStride * (h.height - 1) + rowBytes)) Fail("file too short for its pixels");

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
    const bool plain32 = h.bitCount == 32 && h.masks[0] == 0xFF0000 && h.masks[1] == 0xFF00 && h.masks[2] == 0xFF;
    if (trueColour == TrueColourRows::FromFile && (h.bitCount == 24 || plain32)) {
        // The last row may lack its filler; a reader of these rows reads pixels only.
        out.pixelBytes = h.bitCount / 8;
        out.stride = std::size_t(fileStride);
        out.bottomUp = !h.topDown;
        out.rows = std::span(in.At(h.pixelOffset), std::size_t(fileStride * (h.height - 1) + rowBytes));
        return;
    }
    out.rgb.assign(w * std::size_t(h.height), 0);
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);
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
                dst[x] = (red.Get(p) << 16) | (green.Get(p) << 8) | blue.Get(p);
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
        Fail("compressed bitmap too large for its data");

    const std::int64_t w = h.width, ht = h.height;
    out.stride = (std::size_t(w) + 3) & ~std::size_t(3);
    out.indices.assign(out.stride * std::size_t(ht), 0);
    out.rows = out.indices;
    const std::size_t colours = out.colours.size();
    const bool four = h.compression == kRle4;

    std::int64_t x = 0, y = 0;  // y from the bottom; x may pass the right edge
    auto put = [&](std::uint8_t index) {
        if (x < w) {
            if (index >= colours) Fail("pixel index beyond the colour table");
            out.indices[std::size_t(ht - 1 - y) * out.stride + std::size_t(x)] = index;
        }
        ++x;
    };
    auto inside = [&] {
        if (y >= ht) Fail("run above the image");
    };

    std::uint64_t at = h.pixelOffset;
    for (;;) {
        if (!in.Holds(at, 2)) {
            // A missing end-of-bitmap is harmless once the last row is complete.
            if (at == in.size() && (y >= ht || (y == ht - 1 && x >= w))) return;
            Fail("compressed pixels cut short");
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
            if (!in.Holds(at, 2)) Fail("compressed pixels cut short");
            const std::int64_t dx = in.U8(at), dy = in.U8(at + 1);
            at += 2;
            if (x + dx > w || y + dy >= ht) Fail("delta leaves the image");
            x += dx;
            y += dy;
        } else {
            const std::uint64_t bytes = four ? (value + 1u) / 2 : value;
            const std::uint64_t padded = (bytes + 1) & ~std::uint64_t(1);
            if (!in.Holds(at, padded)) Fail("compressed pixels cut short");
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
    if (colours >= 256) return true;
    std::uint8_t most = 0;
    for (std::size_t y = 0; y < count; ++y) {
        const std::uint8_t* row = rows + y * stride;
        most = std::max(most, *std::max_element(row, row + width));
    }
    return most < colours;
}

DecodedBitmap DecodeBmp(std::span<const std::uint8_t> file, TrueColourRows trueColour) {
    const Bytes in(file);
    const Header h = ReadHeader(in);
    DecodedBitmap out;
    out.width = int(h.width);
    out.height = int(h.height);
    out.colours = ReadColours(in, h);
    if (h.compression == kRle8 || h.compression == kRle4)
        DecodeRle(in, h, out);
    else
        DecodeRows(in, h, out, trueColour);
    return out;
}

}  // namespace bmp
