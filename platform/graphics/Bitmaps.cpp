// Device bitmaps: creation, pixel access, and conversion from
// device-independent pixels.
#include "platform/graphics/DisplayState.h"
#include "platform/graphics/NearestColour.h"
#include "platform/graphics/Transpose.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace gdi {
namespace detail {

namespace {
constexpr long long kMaxSide = 65535;
constexpr long long kMaxPixelBytes = 1LL << 30;
}  // namespace

LONG rowBytes(int width, int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1: return LONG((width + 15) / 16 * 2);
        case 8: return LONG((width + 1) & ~1);
        default: return LONG(4 * width);
    }
}

bool makeBitmap(int width, int height, int bitsPerPixel, BitmapObject& out, bool cleared) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    if (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 32) return false;
    long long stride = rowBytes(width, bitsPerPixel);
    if (stride * height > kMaxPixelBytes) return false;
    try {
        if (cleared)
            out.bits.assign(std::size_t(stride * height), 0);
        else
            out.bits.resize(std::size_t(stride * height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    out.width = width;
    out.height = height;
    out.bitsPerPixel = bitsPerPixel;
    out.widthBytes = LONG(stride);
    return true;
}

}  // namespace detail

using namespace detail;

namespace {

std::array<DWORD, 256> tableOf(const BITMAPINFO& info) {
    std::array<DWORD, 256> table;
    for (int k = 0; k < 256; ++k) {
        const RGBQUAD& q = info.bmiColors[k];
        table[std::size_t(k)] = DWORD(q.rgbRed) << 16 | DWORD(q.rgbGreen) << 8 | q.rgbBlue;
    }
    return table;
}

HBITMAP addBitmap(BitmapObject&& bitmap) {
    try {
        return HBITMAP(add(Object{ObjectKind::Bitmap, false, std::move(bitmap)}));
    } catch (const std::bad_alloc&) {
        return HBITMAP();
    }
}

// Copies rows of another stride into a new bitmap's storage.
void copyRows(BitmapObject& b, const BYTE* source, LONG sourceStride) {
    LONG n = std::min(sourceStride, b.widthBytes);
    for (int y = 0; y < b.height; ++y)
        std::memcpy(b.bits.data() + std::size_t(y) * b.widthBytes, source + std::size_t(y) * sourceStride, n);
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1) return HBITMAP();
    BitmapObject b;
    if (!makeBitmap(width, height, int(bitsPerPixel), b, !bits)) return HBITMAP();
    if (bits) std::memcpy(b.bits.data(), bits, b.bits.size());
    return addBitmap(std::move(b));
}

HBITMAP CreateBitmapIndirect(const BITMAP* description) {
    if (!description || description->bmPlanes != 1) return HBITMAP();
    BitmapObject b;
    if (!makeBitmap(description->bmWidth, description->bmHeight, description->bmBitsPixel, b)) return HBITMAP();
    if (description->bmBits) {
        // The caller's rows are bmWidthBytes long; shorter rows than ours cannot hold a row.
        if (description->bmWidthBytes < b.widthBytes) return HBITMAP();
        copyRows(b, static_cast<const BYTE*>(description->bmBits), description->bmWidthBytes);
    }
    return addBitmap(std::move(b));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    int bitsPerPixel = 8;
    if (dc) {
        DcObject* d = findDc(dc.id);
        if (!d) return HBITMAP();
        if (d->memory) {
            auto it = display().objects.find(d->bitmap);
            if (it != display().objects.end() && std::get<BitmapObject>(it->second.data).bitsPerPixel == 32)
                bitsPerPixel = 32;
        }
    }
    BitmapObject b;
    if (!makeBitmap(width, height, bitsPerPixel, b)) return HBITMAP();
    return addBitmap(std::move(b));
}

// Device-independent rows come bottom-up (positive height) or top-down
// (negative height), each padded to 4 bytes:
//   8 bpp: one colour-table index per byte; the table always has 256 RGBQUADs
//  32 bpp: B, G, R, unused per pixel
// Every pixel becomes the slot of the nearest colour of the palette selected in dc.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    if (!header || usage != DIB_RGB_COLORS) return HBITMAP();
    const DcObject* d = nullptr;
    if (dc) {
        d = findDc(dc.id);
        if (!d) return HBITMAP();
    }
    long long width = header->biWidth;
    long long height = header->biHeight;
    bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return HBITMAP();
    int depth = header->biBitCount;
    if ((depth != 8 && depth != 32) || header->biCompression != BI_RGB) return HBITMAP();

    BitmapObject b;
    const bool filled = init == CBM_INIT;  // every pixel is written below
    if (!makeBitmap(int(width), int(height), 8, b, !filled)) return HBITMAP();
    if (filled) {
        if (!bits || (depth == 8 && !info)) return HBITMAP();
        NearestColourService& colours = nearestColours();
        const std::uint32_t palette = paletteOf(d);
        std::size_t stride = std::size_t((width * depth / 8 + 3) & ~3LL);
        const BYTE* source = static_cast<const BYTE*>(bits);
        const std::size_t padding = std::size_t(b.widthBytes - width);
        if (depth == 8) {
            // One map per colour-table entry, kept by the service for the
            // next entry of a library load with the same palette and table.
            const std::array<BYTE, 256>& map = colours.TableMap(palette, tableOf(*info));
            for (long long y = 0; y < height; ++y) {
                const BYTE* in = source + std::size_t(topDown ? y : height - 1 - y) * stride;
                BYTE* out = b.bits.data() + std::size_t(y) * b.widthBytes;
                for (long long x = 0; x < width; ++x) out[x] = map[in[x]];
                if (padding) out[width] = 0;
            }
        } else {
            try {
                MapRows(colours.PaletteGrid(palette), source, stride, !topDown, b.bits.data(),
                        std::size_t(b.widthBytes), int(width), int(height));
            } catch (const std::bad_alloc&) {
                return HBITMAP();
            }
            if (padding)
                for (long long y = 0; y < height; ++y) b.bits[std::size_t(y) * b.widthBytes + std::size_t(width)] = 0;
        }
    }
    return addBitmap(std::move(b));
}

HBITMAP CreateDIBitmapFromColumns(HDC dc, int width, int height, const BYTE* columns, const BITMAPINFO* info) {
    const DcObject* d = nullptr;
    if (dc) {
        d = findDc(dc.id);
        if (!d) return HBITMAP();
    }
    if (!columns || !info || width <= 0 || height <= 0) return HBITMAP();
    BitmapObject b;
    if (!makeBitmap(width, height, 8, b, false)) return HBITMAP();
    const std::array<BYTE, 256>& map = nearestColours().TableMap(paletteOf(d), tableOf(*info));
    bool identity = true;
    for (int k = 0; k < 256 && identity; ++k) identity = map[std::size_t(k)] == k;
    // Column order straight into the rows, mapped while each tile is in the cache.
    TransposeBytes(columns, std::size_t(height), b.bits.data(), std::size_t(b.widthBytes), std::size_t(width),
                   std::size_t(height), identity ? nullptr : map.data());
    if (b.widthBytes != width)
        for (int y = 0; y < height; ++y) b.bits[std::size_t(y) * b.widthBytes + std::size_t(width)] = 0;
    return addBitmap(std::move(b));
}

void MapToColourTable(const BYTE* rows, std::size_t stride, int width, int height, BYTE* out) {
    MapRows(nearestColours().DisplayGrid(), rows, stride, false, out, std::size_t(width), width, height);
}

LONG GetBitmapBits(HBITMAP bitmap, LONG byteCount, void* bits) {
    BitmapObject* b = findBitmap(bitmap.id);
    if (!b) return 0;
    if (!bits) return LONG(b->bits.size());
    if (byteCount <= 0) return 0;
    std::size_t n = std::min(std::size_t(byteCount), b->bits.size());
    std::memcpy(bits, b->bits.data(), n);
    return LONG(n);
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD byteCount, const void* bits) {
    BitmapObject* b = findBitmap(bitmap.id);
    if (!b || !bits) return 0;
    std::size_t n = std::min(std::size_t(byteCount), b->bits.size());
    std::memcpy(b->bits.data(), bits, n);
    return LONG(n);
}

const BYTE* BitmapData(HBITMAP bitmap) {
    BitmapObject* b = findBitmap(bitmap.id);
    return b ? b->bits.data() : nullptr;
}

BYTE* BitmapData(HBITMAP bitmap, bool) {
    BitmapObject* b = findBitmap(bitmap.id);
    return b ? b->bits.data() : nullptr;
}

}  // namespace gdi
