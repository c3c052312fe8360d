// Encoder and decoder of the private clipboard form. All numbers are
// little-endian:
//
//   offset  size          field
//   0       4             signature "ZBMP"
//   4       2             layout version, 1
//   6       2             colour planes, 1
//   8       2             bits per pixel: 1, 8 or 32
//   10      2             colour table: 0 none, 1 one follows the header (8 bpp only)
//   12      4             width in pixels, 1..65535
//   16      4             height in pixels, 1..65535
//   20      4             row length in bytes: the device bitmap's own (1 bpp: a
//                         multiple of 16 pixels, leftmost pixel in the top bit,
//                         1 = white; 8 bpp: even; 32 bpp: 4 per pixel, B G R 0)
//   24      1024          only with a colour table: 256 x B G R 0, the colours
//                         the pixel values mean
//   ..      height * row  the rows, top row first; nothing follows them
#include "platform/desktop/BitmapTransfer.h"

#include <cstring>

namespace transfer {

namespace {

constexpr std::size_t kHeaderSize = 24;
constexpr std::size_t kTableSize = 4 * 256;
constexpr std::uint16_t kVersion = 1;
constexpr std::int64_t kMaxSide = 65535;
constexpr std::uint64_t kMaxPixelBytes = std::uint64_t(1) << 30;  // what the display creates at most
constexpr std::uint8_t kSignature[4] = {'Z', 'B', 'M', 'P'};

std::uint16_t get16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

bool validShape(std::int64_t width, std::int64_t height, int planes, int bitsPixel, std::int64_t widthBytes) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
    if (planes != 1) return false;
    std::int64_t row = DeviceRowBytes(int(width), bitsPixel);
    if (row == 0 || widthBytes != row) return false;
    return std::uint64_t(row) * std::uint64_t(height) <= kMaxPixelBytes;
}

}  // namespace

gdi::LONG DeviceRowBytes(int width, int bitsPixel) {
    if (width < 1 || width > kMaxSide) return 0;
    switch (bitsPixel) {
        case 1: return gdi::LONG((width + 15) / 16 * 2);
        case 8: return gdi::LONG((width + 1) & ~1);
        case 32: return gdi::LONG(4 * width);
        default: return 0;
    }
}

std::vector<std::uint8_t> Encode(const TransferBitmap& b) {
    if (!validShape(b.width, b.height, b.planes, b.bitsPixel, b.widthBytes)) return {};
    std::size_t pixels = std::size_t(b.widthBytes) * std::size_t(b.height);
    if (b.bits.size() != pixels) return {};
    if (b.colours && b.bitsPixel != 8) return {};
    const std::size_t table = b.colours ? kTableSize : 0;
    std::vector<std::uint8_t> out(kHeaderSize + table + pixels);
    std::memcpy(out.data(), kSignature, 4);
    put16(&out[4], kVersion);
    put16(&out[6], std::uint32_t(b.planes));
    put16(&out[8], std::uint32_t(b.bitsPixel));
    put16(&out[10], b.colours ? 1 : 0);
    put32(&out[12], std::uint32_t(b.width));
    put32(&out[16], std::uint32_t(b.height));
    put32(&out[20], std::uint32_t(b.widthBytes));
    if (b.colours)
        for (std::size_t k = 0; k < 256; ++k) put32(&out[kHeaderSize + 4 * k], (*b.colours)[k] & 0xFFFFFF);
    std::memcpy(out.data() + kHeaderSize + table, b.bits.data(), pixels);
    return out;
}

std::optional<TransferBitmap> Decode(std::span<const std::uint8_t> data) {
    if (data.size() < kHeaderSize) return std::nullopt;
    const std::uint8_t* p = data.data();
    const std::uint16_t withTable = get16(p + 10);
    if (std::memcmp(p, kSignature, 4) != 0 || get16(p + 4) != kVersion || withTable > 1) return std::nullopt;
    int planes = get16(p + 6);
    int bitsPixel = get16(p + 8);
    std::uint32_t width = get32(p + 12);
    std::uint32_t height = get32(p + 16);
    std::uint32_t widthBytes = get32(p + 20);
    // The shape is checked, and the rows must fill the rest exactly, before anything is allocated.
    if (!validShape(width, height, planes, bitsPixel, widthBytes)) return std::nullopt;
    if (withTable && bitsPixel != 8) return std::nullopt;
    const std::size_t table = withTable ? kTableSize : 0;
    std::uint64_t pixels = std::uint64_t(widthBytes) * height;
    if (data.size() - kHeaderSize != table + pixels) return std::nullopt;
    TransferBitmap b;
    b.width = int(width);
    b.height = int(height);
    b.planes = planes;
    b.bitsPixel = bitsPixel;
    b.widthBytes = gdi::LONG(widthBytes);
    if (withTable) {
        b.colours.emplace();
        for (std::size_t k = 0; k < 256; ++k) {
            const std::uint32_t colour = get32(p + kHeaderSize + 4 * k);
            if (colour > 0xFFFFFF) return std::nullopt;  // the fourth byte is 0
            (*b.colours)[k] = colour;
        }
    }
    b.bits.assign(data.begin() + std::ptrdiff_t(kHeaderSize + table), data.end());
    return b;
}

std::vector<std::uint8_t> EncodeBitmap(gdi::HBITMAP bitmap, const Colours* colours) {
    gdi::BITMAP bm;
    if (gdi::GetObject(bitmap, sizeof(bm), &bm) != int(sizeof(bm))) return {};
    const gdi::BYTE* bits = gdi::BitmapData(bitmap);
    if (!bits) return {};
    TransferBitmap b;
    b.width = bm.bmWidth;
    b.height = bm.bmHeight;
    b.planes = bm.bmPlanes;
    b.bitsPixel = bm.bmBitsPixel;
    b.widthBytes = bm.bmWidthBytes;
    if (colours && b.bitsPixel == 8) b.colours = *colours;
    if (!validShape(b.width, b.height, b.planes, b.bitsPixel, b.widthBytes)) return {};
    b.bits.assign(bits, bits + std::size_t(bm.bmWidthBytes) * std::size_t(bm.bmHeight));
    return Encode(b);
}

gdi::HBITMAP DecodeBitmap(std::span<const std::uint8_t> data, std::optional<Colours>* colours) {
    std::optional<TransferBitmap> b = Decode(data);
    if (!b) return gdi::HBITMAP();
    gdi::BITMAP bm;
    bm.bmWidth = b->width;
    bm.bmHeight = b->height;
    bm.bmWidthBytes = b->widthBytes;
    bm.bmPlanes = gdi::WORD(b->planes);
    bm.bmBitsPixel = gdi::WORD(b->bitsPixel);
    bm.bmBits = b->bits.data();
    gdi::HBITMAP bitmap = gdi::CreateBitmapIndirect(&bm);
    if (bitmap && colours) *colours = b->colours;
    return bitmap;
}

}  // namespace transfer
