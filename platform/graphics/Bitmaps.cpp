// Device bitmaps: creation, pixel access, and conversion from
// device-independent pixels.
#include "platform/graphics/DisplayState.h"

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

bool makeBitmap(int width, int height, int bitsPerPixel, BitmapObject& out) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    if (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 32) return false;
    long long stride = rowBytes(width, bitsPerPixel);
    if (stride * height > kMaxPixelBytes) return false;
    try {
        out.bits.assign(std::size_t(stride * height), 0);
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
    if (!makeBitmap(width, height, int(bitsPerPixel), b)) return HBITMAP();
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
    if (!makeBitmap(int(width), int(height), 8, b)) return HBITMAP();
    if (init == CBM_INIT) {
        if (!bits || (depth == 8 && !info)) return HBITMAP();
        ColourSet set = paletteSet(d);
        std::size_t stride = std::size_t((width * depth / 8 + 3) & ~3LL);
        const BYTE* source = static_cast<const BYTE*>(bits);
        auto sourceRow = [&](long long y) { return source + std::size_t(topDown ? y : height - 1 - y) * stride; };
        if (depth == 8) {
            // Loading a library converts every entry with the same palette and
            // colour table: the map of the previous call is kept for that.
            static ColourSet lastSet;
            static std::array<DWORD, 256> lastTable;
            static std::array<BYTE, 256> map;
            static bool haveMap = false;
            std::array<DWORD, 256> table;
            for (int k = 0; k < 256; ++k) {
                const RGBQUAD& q = info->bmiColors[k];
                table[k] = DWORD(q.rgbRed) << 16 | DWORD(q.rgbGreen) << 8 | q.rgbBlue;
            }
            if (!haveMap || table != lastTable || !(set == lastSet)) {
                for (int k = 0; k < 256; ++k) map[k] = BYTE(nearestInSet(set, table[k], k));
                lastSet = set;
                lastTable = table;
                haveMap = true;
            }
            for (long long y = 0; y < height; ++y) {
                const BYTE* in = sourceRow(y);
                BYTE* out = b.bits.data() + std::size_t(y) * b.widthBytes;
                for (long long x = 0; x < width; ++x) out[x] = map[in[x]];
            }
        } else {
            std::unordered_map<DWORD, BYTE> cache;
            DWORD last = 0xFFFFFFFF;
            BYTE lastSlot = 0;
            try {
                for (long long y = 0; y < height; ++y) {
                    const BYTE* in = sourceRow(y);
                    BYTE* out = b.bits.data() + std::size_t(y) * b.widthBytes;
                    for (long long x = 0; x < width; ++x, in += 4) {
                        DWORD rgb = DWORD(in[2]) << 16 | DWORD(in[1]) << 8 | in[0];
                        if (rgb != last) {
                            auto [it, fresh] = cache.try_emplace(rgb, 0);
                            if (fresh) it->second = BYTE(nearestInSet(set, rgb, -1));
                            last = rgb;
                            lastSlot = it->second;
                        }
                        out[x] = lastSlot;
                    }
                }
            } catch (const std::bad_alloc&) {
                return HBITMAP();
            }
        }
    }
    return addBitmap(std::move(b));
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
