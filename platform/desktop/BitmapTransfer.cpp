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
#include <string>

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
    TransferBitmap b;
    b.width = bm.bmWidth;
    b.height = bm.bmHeight;
    b.planes = bm.bmPlanes;
    b.bitsPixel = bm.bmBitsPixel;
    b.widthBytes = bm.bmWidthBytes;
    if (colours && b.bitsPixel == 8) b.colours = *colours;
    if (!validShape(b.width, b.height, b.planes, b.bitsPixel, b.widthBytes)) return {};
    // The rows as the platform hands them out, filler and all.
    b.bits.resize(std::size_t(bm.bmWidthBytes) * std::size_t(bm.bmHeight));
    if (gdi::GetBitmapBits(bitmap, gdi::LONG(b.bits.size()), b.bits.data()) != gdi::LONG(b.bits.size())) return {};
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

// The list form of several library entries. All numbers are little-endian:
//
//   offset  size          field
//   0       4             signature "ZBML"
//   4       2             layout version, 1
//   6       2             entry count, 1..65535
//   8       1024          256 x B G R 0, the colours the pixel values mean
//   1032    ..            each entry in turn, in library order:
//     +0    2               width in pixels, 1..65535
//     +2    2               height in pixels, 1..65535
//     +4    height * row    8-bit pixel values, top row first; row = width
//                           rounded up to even, as the device bitmap keeps it
//   ..                    nothing follows the last entry
namespace {

constexpr std::size_t kListHeaderSize = 8;
constexpr std::size_t kEntryHeaderSize = 4;
constexpr std::uint16_t kListVersion = 1;
constexpr std::uint8_t kListSignature[4] = {'Z', 'B', 'M', 'L'};

std::string entryName(std::size_t index, std::size_t count) {
    return "Entry " + std::to_string(index + 1) + " of " + std::to_string(count);
}

}  // namespace

std::vector<std::uint8_t> EncodeEntries(const EntryList& list) {
    const std::size_t count = list.entries.size();
    if (count == 0 || count > kMaxListEntries) return {};
    std::size_t total = kListHeaderSize + kTableSize;
    for (const EntryRows& e : list.entries) {
        const gdi::LONG row = DeviceRowBytes(e.width, 8);
        if (!validShape(e.width, e.height, 1, 8, row) || e.rows.size() != std::size_t(row) * std::size_t(e.height))
            return {};
        total += kEntryHeaderSize + e.rows.size();
    }
    std::vector<std::uint8_t> out(total);
    std::memcpy(out.data(), kListSignature, 4);
    put16(&out[4], kListVersion);
    put16(&out[6], std::uint32_t(count));
    for (std::size_t k = 0; k < 256; ++k) put32(&out[kListHeaderSize + 4 * k], list.colours[k] & 0xFFFFFF);
    std::size_t at = kListHeaderSize + kTableSize;
    for (const EntryRows& e : list.entries) {
        put16(&out[at], std::uint32_t(e.width));
        put16(&out[at + 2], std::uint32_t(e.height));
        std::memcpy(out.data() + at + kEntryHeaderSize, e.rows.data(), e.rows.size());
        at += kEntryHeaderSize + e.rows.size();
    }
    return out;
}

std::optional<EntryList> DecodeEntries(std::span<const std::uint8_t> data, std::string& reason) {
    reason.clear();
    const std::uint8_t* p = data.data();
    if (data.size() < kListHeaderSize || std::memcmp(p, kListSignature, 4) != 0) {
        reason = "It is not a list of library entries.";
        return std::nullopt;
    }
    if (get16(p + 4) != kListVersion) {
        reason = "Its layout version " + std::to_string(get16(p + 4)) + " is not known.";
        return std::nullopt;
    }
    const std::size_t count = get16(p + 6);
    if (count == 0) {
        reason = "It holds no entry.";
        return std::nullopt;
    }
    if (data.size() < kListHeaderSize + kTableSize) {
        reason = "Its colour table is cut short.";
        return std::nullopt;
    }
    EntryList list;
    for (std::size_t k = 0; k < 256; ++k) {
        const std::uint32_t colour = get32(p + kListHeaderSize + 4 * k);
        if (colour > 0xFFFFFF) {
            reason = "Colour " + std::to_string(k) + " has a fourth byte other than 0.";
            return std::nullopt;
        }
        list.colours[k] = colour;
    }
    // Walked twice: checked to the end first, so that a count the bytes do
    // not hold costs nothing; then kept.
    auto walk = [&](bool keep) {
        std::size_t at = kListHeaderSize + kTableSize;
        for (std::size_t k = 0; k < count; ++k) {
            if (data.size() - at < kEntryHeaderSize) {
                reason = entryName(k, count) + " is cut short.";
                return false;
            }
            const int width = get16(p + at), height = get16(p + at + 2);
            const gdi::LONG row = DeviceRowBytes(width, 8);
            if (!validShape(width, height, 1, 8, row)) {
                reason = entryName(k, count) + " is " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels.";
                return false;
            }
            at += kEntryHeaderSize;
            const std::size_t bytes = std::size_t(row) * std::size_t(height);
            if (data.size() - at < bytes) {
                reason = entryName(k, count) + " goes past the end of the data.";
                return false;
            }
            if (keep) list.entries.push_back({width, height, data.subspan(at, bytes)});
            at += bytes;
        }
        if (at != data.size()) {
            reason = "Data follows the last entry.";
            return false;
        }
        return true;
    };
    if (!walk(false)) return std::nullopt;
    list.entries.reserve(count);
    walk(true);
    return list;
}

std::vector<std::uint8_t> EncodeEntryBitmaps(std::span<const gdi::HBITMAP> bitmaps, const Colours& colours) {
    EntryList list;
    list.colours = colours;
    list.entries.reserve(bitmaps.size());
    // The rows as the platform hands them out, filler and all.
    std::vector<std::vector<std::uint8_t>> rows(bitmaps.size());
    for (std::size_t k = 0; k < bitmaps.size(); ++k) {
        gdi::BITMAP bm;
        if (gdi::GetObject(bitmaps[k], sizeof(bm), &bm) != int(sizeof(bm)) || bm.bmBitsPixel != 8) return {};
        if (bm.bmWidthBytes != DeviceRowBytes(bm.bmWidth, 8)) return {};
        rows[k].resize(std::size_t(bm.bmWidthBytes) * std::size_t(bm.bmHeight));
        if (gdi::GetBitmapBits(bitmaps[k], gdi::LONG(rows[k].size()), rows[k].data()) != gdi::LONG(rows[k].size()))
            return {};
        list.entries.push_back({bm.bmWidth, bm.bmHeight, std::span<const std::uint8_t>(rows[k])});
    }
    return EncodeEntries(list);
}

std::vector<gdi::HBITMAP> DecodeEntryBitmaps(std::span<const std::uint8_t> data, Colours& colours, std::string& reason) {
    std::optional<EntryList> list = DecodeEntries(data, reason);
    if (!list) return {};
    std::vector<gdi::HBITMAP> bitmaps;
    bitmaps.reserve(list->entries.size());
    for (const EntryRows& e : list->entries) {
        gdi::BITMAP bm;
        bm.bmWidth = e.width;
        bm.bmHeight = e.height;
        bm.bmWidthBytes = DeviceRowBytes(e.width, 8);
        bm.bmPlanes = 1;
        bm.bmBitsPixel = 8;
        bm.bmBits = const_cast<std::uint8_t*>(e.rows.data());  // only read
        const gdi::HBITMAP bitmap = gdi::CreateBitmapIndirect(&bm);
        if (!bitmap) {
            for (gdi::HBITMAP made : bitmaps) gdi::DeleteObject(made);
            reason = "There is not enough memory for its " + std::to_string(list->entries.size()) + " entries.";
            return {};
        }
        bitmaps.push_back(bitmap);
    }
    colours = list->colours;
    return bitmaps;
}

}  // namespace transfer
