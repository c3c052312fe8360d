// Block transfers between surfaces of 1, 8 and 32 bits per pixel, solid
// fills and pixel reads. Colours of 8-bit pixels come from the display's
// colour table at the time of the call.
#include "platform/graphics/DisplayState.h"
#include "platform/graphics/NearestColour.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gdi {

using namespace detail;

namespace {

DWORD load(const BitmapObject& b, int x, int y) {
    const BYTE* row = b.bits.data() + std::size_t(y) * b.widthBytes;
    switch (b.bitsPerPixel) {
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 8: return row[x];
        default: {
            const BYTE* p = row + std::size_t(x) * 4;
            return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16;
        }
    }
}

void store(BitmapObject& b, int x, int y, DWORD v) {
    BYTE* row = b.bits.data() + std::size_t(y) * b.widthBytes;
    switch (b.bitsPerPixel) {
        case 1: {
            BYTE mask = BYTE(0x80 >> (x & 7));
            row[x >> 3] = BYTE((row[x >> 3] & ~mask) | (v & 1 ? mask : 0));
            break;
        }
        case 8: row[x] = BYTE(v); break;
        default: {
            BYTE* p = row + std::size_t(x) * 4;
            p[0] = BYTE(v);
            p[1] = BYTE(v >> 8);
            p[2] = BYTE(v >> 16);
            p[3] = 0;
        }
    }
}

// 1 (white) or 0 (black), whichever is nearer; ties to black.
DWORD monoOf(DWORD rgb) { return distance(rgb, 0xFFFFFF) < distance(rgb, 0) ? 1 : 0; }

// Maps pixel values of one depth to another. True colours reach an 8-bit
// surface, and the screen of a palette display, as the nearest colour of
// the colour table: what a save of the same pixels writes. The kind of
// mapping is chosen once per transfer from the two depths (1, 8 or 32).
class Converter {
public:
    Converter(int from, int to) : m_kind(KindOf(from, to)) {
        const auto& table = display().table;
        if (m_kind == Kind::IndexToMono)
            for (int i = 0; i < 256; ++i) m_lut[i] = monoOf(table[i]);
        if (m_kind == Kind::MonoToIndex) {
            NearestColourGrid& grid = nearestColours().DisplayGrid();
            m_lut[0] = DWORD(grid.Nearest(0x000000));
            m_lut[1] = DWORD(grid.Nearest(0xFFFFFF));
        }
        if (from == 32) m_grid = &nearestColours().DisplayGrid();
    }
    DWORD operator()(DWORD v) {
        switch (m_kind) {
            case Kind::Same: return v;
            case Kind::IndexToColour: return display().table[v & 0xFF];
            case Kind::MonoToColour: return v ? 0xFFFFFF : 0;
            case Kind::IndexToMono:
            case Kind::MonoToIndex: return m_lut[v & 0xFF];
            case Kind::ColourToMono: return monoOf(v);
            case Kind::ColourToColour: return Nearest(v & 0xFFFFFF, true);
            case Kind::ColourToIndex: return Nearest(v & 0xFFFFFF, false);
        }
        return v;
    }

private:
    // Mono is 1 bit, Index 8 bits (slots of the colour table), Colour 32 bits.
    enum class Kind {
        Same,
        IndexToColour,
        MonoToColour,
        IndexToMono,
        MonoToIndex,
        ColourToMono,
        ColourToColour,
        ColourToIndex,
    };
    // 1 and 8 bits keep their values between equal depths; 32 to 32 only
    // comes here on a palette display, where true colours show as the table's.
    static Kind KindOf(int from, int to) {
        switch (from) {
            case 1: return to == 1 ? Kind::Same : to == 8 ? Kind::MonoToIndex : Kind::MonoToColour;
            case 8: return to == 8 ? Kind::Same : to == 1 ? Kind::IndexToMono : Kind::IndexToColour;
            default: return to == 1 ? Kind::ColourToMono : to == 32 ? Kind::ColourToColour : Kind::ColourToIndex;
        }
    }
    DWORD Nearest(DWORD rgb, bool colour) {
        if (rgb != m_last) {
            m_last = rgb;
            m_lastSlot = DWORD(m_grid->Nearest(rgb));
        }
        return colour ? display().table[m_lastSlot] : m_lastSlot;
    }
    Kind m_kind;
    DWORD m_lut[256] = {};
    NearestColourGrid* m_grid = nullptr;
    DWORD m_last = 0xFFFFFFFF;
    DWORD m_lastSlot = 0;
};

// Combines n pixels of a 32-bit row with the colours of run by exclusive-or,
// four at a time where the processor has SSE2 (every x86-64 one).
void XorRow(BYTE* row, const DWORD* run, std::size_t n) {
    std::size_t k = 0;
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
    for (; k + 4 <= n; k += 4) {
        auto* at = reinterpret_cast<__m128i*>(row + 4 * k);
        const __m128i v = _mm_xor_si128(_mm_loadu_si128(at), _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + k)));
        _mm_storeu_si128(at, _mm_and_si128(v, mask));
    }
#endif
    for (; k < n; ++k) {
        DWORD v;
        std::memcpy(&v, row + 4 * k, 4);
        v = (v ^ run[k]) & 0xFFFFFFu;
        std::memcpy(row + 4 * k, &v, 4);
    }
}

BitmapObject* selectedBitmap(const DcObject& dc) {
    if (!dc.memory) return nullptr;
    Object* found = display().objects.find(dc.bitmap);
    return found ? &std::get<BitmapObject>(found->data) : nullptr;
}

}  // namespace

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    DcObject* d = findDc(dst.id);
    DcObject* s = findDc(src.id);
    if (!d || !s || width < 0 || height < 0) return FALSE;
    if (rop != SRCCOPY && rop != SRCINVERT) return FALSE;
    BitmapObject* source = selectedBitmap(*s);
    if (!source) return FALSE;  // the screen cannot be read back
    BitmapObject* target = selectedBitmap(*d);
    if (!target) return TRUE;  // the screen has no pixels: output is discarded

    // Device coordinates, then the pixel range i, j of the request that lies
    // inside the destination clip and inside the source surface.
    long long dx = (long long)x + d->origin.x, dy = (long long)y + d->origin.y;
    long long sx = (long long)xSrc + s->origin.x, sy = (long long)ySrc + s->origin.y;
    RECT clip = clipRect(*d);
    long long i0 = std::max({0LL, clip.left - dx, -sx});
    long long i1 = std::min({(long long)width, clip.right - dx, source->width - sx});
    long long j0 = std::max({0LL, clip.top - dy, -sy});
    long long j1 = std::min({(long long)height, clip.bottom - dy, source->height - sy});
    if (i0 >= i1 || j0 >= j1) return TRUE;

    // A blit within one bitmap reads from a copy so that overlapping areas work.
    BitmapObject copy;
    if (source == target) {
        copy = *source;
        source = &copy;
    }
    bool invert = rop == SRCINVERT;
    int n = int(i1 - i0);
    int from = source->bitsPerPixel, to = target->bitsPerPixel;
    if (from == 8 && to == 32) {
        // The paint path: every entry of the strip goes through here.
        const DWORD* table = display().table.data();
        for (long long j = j0; j < j1; ++j) {
            const BYTE* p = source->bits.data() + std::size_t(sy + j) * source->widthBytes + (sx + i0);
            BYTE* o = target->bits.data() + std::size_t(dy + j) * target->widthBytes + std::size_t(dx + i0) * 4;
            for (int k = 0; k < n; ++k, o += 4) {
                DWORD c = table[p[k]];
                if (invert) c ^= DWORD(o[0]) | DWORD(o[1]) << 8 | DWORD(o[2]) << 16;
                o[0] = BYTE(c);
                o[1] = BYTE(c >> 8);
                o[2] = BYTE(c >> 16);
                o[3] = 0;
            }
        }
    } else if (from == to && to != 1 && !(to == 32 && display().paletteDisplay)) {
        std::size_t bytes = std::size_t(to / 8);
        for (long long j = j0; j < j1; ++j) {
            const BYTE* p = source->bits.data() + std::size_t(sy + j) * source->widthBytes + std::size_t(sx + i0) * bytes;
            BYTE* o = target->bits.data() + std::size_t(dy + j) * target->widthBytes + std::size_t(dx + i0) * bytes;
            if (invert)
                for (std::size_t k = 0; k < std::size_t(n) * bytes; ++k) o[k] ^= p[k];
            else
                std::memcpy(o, p, std::size_t(n) * bytes);
        }
    } else {
        Converter convert(from, to);
        for (long long j = j0; j < j1; ++j)
            for (long long i = i0; i < i1; ++i) {
                DWORD v = convert(load(*source, int(sx + i), int(sy + j)));
                int tx = int(dx + i), ty = int(dy + j);
                if (invert) v ^= load(*target, tx, ty);
                store(*target, tx, ty, v);
            }
    }
    return TRUE;
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int zoom, DWORD rop) {
    if (zoom == 1) return BitBlt(dst, x, y, width, height, src, xSrc, ySrc, rop);
    DcObject* d = findDc(dst.id);
    DcObject* s = findDc(src.id);
    if (!d || !s || width < 0 || height < 0 || zoom < 1 || zoom > 256) return FALSE;
    if (rop != SRCCOPY && rop != SRCINVERT) return FALSE;
    BitmapObject* source = selectedBitmap(*s);
    if (!source) return FALSE;
    BitmapObject* target = selectedBitmap(*d);
    if (!target) return TRUE;
    if (source == target) return FALSE;  // an enlargement within one surface is never asked for

    // The source pixels that exist, then the destination pixels i, j (from
    // the corner of the enlarged area) that lie in the clip and come from them.
    long long sx = (long long)xSrc + s->origin.x, sy = (long long)ySrc + s->origin.y;
    const long long w = std::min<long long>(width, source->width - sx) - std::max(0LL, -sx);
    const long long h = std::min<long long>(height, source->height - sy) - std::max(0LL, -sy);
    if (w <= 0 || h <= 0) return TRUE;
    const long long skipX = std::max(0LL, -sx), skipY = std::max(0LL, -sy);
    sx += skipX;
    sy += skipY;
    long long dx = (long long)x + d->origin.x + skipX * zoom, dy = (long long)y + d->origin.y + skipY * zoom;
    RECT clip = clipRect(*d);
    long long i0 = std::max(0LL, clip.left - dx), i1 = std::min(w * zoom, clip.right - dx);
    long long j0 = std::max(0LL, clip.top - dy), j1 = std::min(h * zoom, clip.bottom - dy);
    if (i0 >= i1 || j0 >= j1) return TRUE;

    const bool invert = rop == SRCINVERT;
    const int from = source->bitsPerPixel, to = target->bitsPerPixel;
    if (from == 8 && to == 32) {
        // The paint path of an enlarged strip: each source row becomes one
        // destination row, a run of zoom pixels per source pixel, written as
        // whole pixels onto the zoom rows of its block.
        const DWORD* table = display().table.data();
        const std::size_t n = std::size_t(i1 - i0);
        std::vector<DWORD> run(n);
        long long built = -1;  // the source row in run
        for (long long j = j0; j < j1; ++j) {
            if (j / zoom != built) {
                built = j / zoom;
                const BYTE* p = source->bits.data() + std::size_t(sy + built) * source->widthBytes + sx;
                DWORD* out = run.data();
                for (long long si = i0 / zoom; si * zoom < i1; ++si) {
                    const long long from = std::max(i0, si * zoom), to = std::min(i1, (si + 1) * zoom);
                    const DWORD c = table[p[si]] & 0xFFFFFFu;
                    for (long long i = from; i < to; ++i) *out++ = c;
                }
            }
            BYTE* o = target->bits.data() + std::size_t(dy + j) * target->widthBytes + std::size_t(dx + i0) * 4;
            if (invert)
                XorRow(o, run.data(), n);
            else
                std::memcpy(o, run.data(), n * 4);
        }
        return TRUE;
    }
    Converter convert(from, to);
    for (long long j = j0; j < j1; ++j)
        for (long long i = i0; i < i1; ++i) {
            DWORD v = convert(load(*source, int(sx + i / zoom), int(sy + j / zoom)));
            int tx = int(dx + i), ty = int(dy + j);
            if (invert) v ^= load(*target, tx, ty);
            store(*target, tx, ty, v);
        }
    return TRUE;
}

BOOL FillSolidRect(HDC dc, const RECT* rect, COLORREF colour) {
    DcObject* d = findDc(dc.id);
    if (!d || !rect) return FALSE;
    BitmapObject* target = selectedBitmap(*d);
    if (!target) return d->memory ? FALSE : TRUE;
    RECT device{LONG(std::clamp<long long>((long long)rect->left + d->origin.x, INT32_MIN, INT32_MAX)),
                LONG(std::clamp<long long>((long long)rect->top + d->origin.y, INT32_MIN, INT32_MAX)),
                LONG(std::clamp<long long>((long long)rect->right + d->origin.x, INT32_MIN, INT32_MAX)),
                LONG(std::clamp<long long>((long long)rect->bottom + d->origin.y, INT32_MIN, INT32_MAX))};
    RECT clip = clipRect(*d), area;
    if (!IntersectRect(&area, &device, &clip)) return TRUE;
    DWORD rgb = rgbOf(colour);
    const std::size_t n = std::size_t(area.right - area.left);
    BYTE* first = target->bits.data() + std::size_t(area.top) * target->widthBytes;
    switch (target->bitsPerPixel) {
        case 8: {
            const BYTE slot = BYTE(nearestColours().DisplayGrid().Nearest(rgb));
            for (int yy = area.top; yy < area.bottom; ++yy)
                std::memset(target->bits.data() + std::size_t(yy) * target->widthBytes + area.left, slot, n);
            break;
        }
        case 32: {
            // One row is filled, the others are copies of it.
            BYTE* row = first + std::size_t(area.left) * 4;
            const BYTE pixel[4] = {BYTE(rgb), BYTE(rgb >> 8), BYTE(rgb >> 16), 0};
            for (std::size_t k = 0; k < n; ++k) std::memcpy(row + 4 * k, pixel, 4);
            for (int yy = area.top + 1; yy < area.bottom; ++yy)
                std::memcpy(target->bits.data() + std::size_t(yy) * target->widthBytes + std::size_t(area.left) * 4, row,
                            4 * n);
            break;
        }
        default: {
            const DWORD v = monoOf(rgb);
            for (int yy = area.top; yy < area.bottom; ++yy)
                for (int xx = area.left; xx < area.right; ++xx) store(*target, xx, yy, v);
        }
    }
    return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    DcObject* d = findDc(dc.id);
    if (!d) return CLR_INVALID;
    BitmapObject* b = selectedBitmap(*d);
    if (!b) return CLR_INVALID;
    POINT p{LONG((long long)x + d->origin.x), LONG((long long)y + d->origin.y)};
    RECT clip = clipRect(*d);
    if ((long long)x + d->origin.x != p.x || (long long)y + d->origin.y != p.y || !PtInRect(&clip, p))
        return CLR_INVALID;
    DWORD v = load(*b, p.x, p.y);
    switch (b->bitsPerPixel) {
        case 1: return v ? RGB(255, 255, 255) : RGB(0, 0, 0);
        case 8: return colorrefOf(display().table[v]);
        default: return colorrefOf(v);
    }
}

}  // namespace gdi
