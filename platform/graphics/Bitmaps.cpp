// Device bitmaps: creation, pixel access, and conversion from
// device-independent pixels.
#include "platform/graphics/DibBands.h"
#include "platform/graphics/DisplayState.h"
#include "platform/graphics/NearestColour.h"
#include "platform/graphics/Parallel.h"
#include "platform/graphics/Transpose.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace gdi {
namespace detail {

namespace {
constexpr long long kMaxSide = 65535;
// This caps the storage separately from the sides: at 8 bpp 32768 x 32768 is exactly 2^30 bytes
// and still passes, while 65535 x 65535 passes the side check but is refused here.
constexpr long long kMaxPixelBytes = 1LL << 30;
}  // namespace

// Stored rows are padded to an even number of bytes. At 1 bpp a width of 17 gives (17 + 15) / 16 *
// 2 = 4 bytes, at 8 bpp a width of 5 gives 6, and 32 bpp rows are even anyway. An 8 bpp row
// therefore has at most one byte of padding, which the writers below rely on.
LONG rowBytes(int width, int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1: return LONG((width + 15) / 16 * 2);
        case 8: return LONG((width + 1) & ~1);
        default: return LONG(4 * width);
    }
}

LONG storedRowBytes(int width, int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1: return LONG((width + 7) / 8);
        case 8: return LONG(width);
        default: return LONG(4 * width);
    }
}

bool makeBitmap(int width, int height, int bitsPerPixel, BitmapObject& out, bool cleared, PageBlock* block) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    if (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 32) return false;
    // The limit is the platform's, on the rows as it hands them out.
    if ((long long)rowBytes(width, bitsPerPixel) * height > kMaxPixelBytes) return false;
    const long long stride = storedRowBytes(width, bitsPerPixel);
    try {
        if (cleared)
            out.bits.assign(std::size_t(stride * height), 0);
        else
            out.bits.reset(std::size_t(stride * height), block);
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

// Packs the colour table as 0x00RRGGBB, so red 0x12, green 0x34, blue 0x56 becomes 0x123456; the
// reserved byte is dropped. All 256 entries are read, so info must really hold that many.
std::array<DWORD, 256> tableOf(const BITMAPINFO& info) {
    std::array<DWORD, 256> table;
    for (int k = 0; k < 256; ++k) {
        const RGBQUAD& q = info.bmiColors[k];
        table[std::size_t(k)] = DWORD(q.rgbRed) << 16 | DWORD(q.rgbGreen) << 8 | q.rgbBlue;
    }
    return table;
}

// The rows a DIB header describes, and the device context they are mapped
// for; false for what CreateDIBitmap refuses.
struct DibShape {
    long long width, height;
    bool topDown;
    int depth;
};

// The shared gate for the DIB functions. With a null dc it leaves d as the caller set it, which is
// why callers start it at nullptr; a dc that is given but unknown is a failure.
bool readDib(HDC dc, const BITMAPINFOHEADER& header, const DcObject*& d, DibShape& shape) {
    if (dc) {
        d = findDc(dc.id);
        if (!d) return false;
    }
    const long long width = header.biWidth;
    const bool topDown = header.biHeight < 0;
    // Widened before the sign is changed, because the lowest LONG value has no positive
    // counterpart in LONG.
    const long long height = topDown ? -(long long)header.biHeight : header.biHeight;
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
    const int depth = header.biBitCount;
    if ((depth != 8 && depth != 24 && depth != 32) || header.biCompression != BI_RGB) return false;
    shape = {width, height, topDown, depth};
    return true;
}

// The new bitmap's handle, null when none can be had.
HBITMAP addBitmap(BitmapObject&& bitmap) {
    try {
        return HBITMAP(add(Object{ObjectKind::Bitmap, false, std::move(bitmap)}));
    } catch (const std::bad_alloc&) {
        return HBITMAP();
    }
}

// An 8-bit bitmap made where it then lives, its pixels not cleared: a load
// makes many thousands, and none is moved into its slot. Null when none can be had.
HBITMAP makeBitmapInPlace(int width, int height, PageBlock* block, BitmapObject** placed) {
    Object* object = nullptr;
    HBITMAP made;
    try {
        made = HBITMAP(add(Object{}, &object));
    } catch (const std::bad_alloc&) {
        return HBITMAP();
    }
    if (!made) return made;
    BitmapObject& b = std::get<BitmapObject>(object->data);
    if (!makeBitmap(width, height, 8, b, false, block)) {
        remove(made.id);
        return HBITMAP();
    }
    *placed = &b;
    return made;
}

// Copies rows of another stride (at least the storage's) into a new bitmap's storage.
void copyRows(BitmapObject& b, const BYTE* source, std::size_t sourceStride) {
    const std::size_t stride = std::size_t(b.widthBytes);
    if (sourceStride == stride) {
        std::memcpy(b.bits.data(), source, b.bits.size());
        return;
    }
    for (std::size_t y = 0; y < std::size_t(b.height); ++y)
        std::memcpy(b.bits.data() + y * stride, source + y * sourceStride, stride);
}

// Faults in the pages of [start, start + bytes) for writing, leaving what
// they hold as it is: a page that is in already stays, one that is not holds
// nothing yet. Where the system cannot do it, the pages come in as they are
// first written.
void FaultInPages(void* start, std::size_t bytes) noexcept {
    if (bytes == 0) return;
    static const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = std::uintptr_t(start) / page * page;
    const std::uintptr_t to = (std::uintptr_t(start) + bytes + page - 1) / page * page;
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1) return HBITMAP();
    BitmapObject b;
    if (!makeBitmap(width, height, int(bitsPerPixel), b, !bits)) return HBITMAP();
    if (bits) copyRows(b, static_cast<const BYTE*>(bits), std::size_t(rowBytes(width, int(bitsPerPixel))));
    return addBitmap(std::move(b));
}

HBITMAP CreateBitmapIndirect(const BITMAP* description) {
    if (!description || description->bmPlanes != 1) return HBITMAP();
    BitmapObject b;
    if (!makeBitmap(description->bmWidth, description->bmHeight, description->bmBitsPixel, b)) return HBITMAP();
    if (description->bmBits) {
        // The caller's rows are bmWidthBytes long; shorter rows than a row's pixels cannot hold a row.
        if (description->bmWidthBytes < b.widthBytes) return HBITMAP();
        copyRows(b, static_cast<const BYTE*>(description->bmBits), std::size_t(description->bmWidthBytes));
    }
    return addBitmap(std::move(b));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    int bitsPerPixel = 8;
    if (dc) {
        DcObject* d = findDc(dc.id);
        if (!d) return HBITMAP();
        if (d->memory) {
            Object* found = display().objects.find(d->bitmap);
            if (found && std::get<BitmapObject>(found->data).bitsPerPixel == 32)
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
//  24 bpp: B, G, R per pixel (a bitmap file's own rows, mapped without a copy)
//  32 bpp: B, G, R, unused per pixel
// Every pixel becomes the slot of the nearest colour of the palette selected in dc.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    if (!header || usage != DIB_RGB_COLORS) return HBITMAP();
    const DcObject* d = nullptr;
    DibShape shape;
    if (!readDib(dc, *header, d, shape)) return HBITMAP();
    const long long width = shape.width, height = shape.height;
    const bool topDown = shape.topDown;
    const int depth = shape.depth;

    BitmapObject b;
    const bool filled = init == CBM_INIT;  // every pixel is written below
    if (!makeBitmap(int(width), int(height), 8, b, !filled)) return HBITMAP();
    if (filled) {
        if (!bits || (depth == 8 && !info)) return HBITMAP();
        NearestColourService& colours = nearestColours();
        const std::uint32_t palette = paletteOf(d);
        std::size_t stride = std::size_t((width * depth / 8 + 3) & ~3LL);
        const BYTE* source = static_cast<const BYTE*>(bits);
        if (depth == 8) {
            // One map per colour-table entry, kept by the service for the
            // next entry of a library load with the same palette and table.
            const std::array<BYTE, 256>& map = colours.TableMap(palette, tableOf(*info));
            // Bands of rows, shared among threads for a large picture.
            const std::size_t band = std::max<std::size_t>(1, (std::size_t(1) << 16) / std::size_t(width));
            const std::size_t bands = (std::size_t(height) + band - 1) / band;
            RunItems(WorkerCount(std::size_t(width) * std::size_t(height)), bands, [&](std::size_t k) {
                const long long last = std::min<long long>(height, (long long)((k + 1) * band));
                for (long long y = (long long)(k * band); y < last; ++y) {
                    const BYTE* in = source + std::size_t(topDown ? y : height - 1 - y) * stride;
                    BYTE* out = b.bits.data() + std::size_t(y) * b.widthBytes;
                    for (long long x = 0; x < width; ++x) out[x] = map[in[x]];
                }
            });
        } else {
            try {
                MapRows(colours.PaletteGrid(palette), source, stride, std::size_t(depth / 8), !topDown, b.bits.data(),
                        std::size_t(b.widthBytes), int(width), int(height));
            } catch (const std::bad_alloc&) {
                return HBITMAP();
            }
        }
    }
    return addBitmap(std::move(b));
}

HBITMAP CreateDIBitmapFromBands(HDC dc, const BITMAPINFOHEADER* header, const BITMAPINFO* info,
                                const DibBandSource& fill) {
    if (!header || !fill) return HBITMAP();
    const DcObject* d = nullptr;
    DibShape shape;
    if (!readDib(dc, *header, d, shape)) return HBITMAP();
    const long long width = shape.width, height = shape.height;
    const bool topDown = shape.topDown;
    const int depth = shape.depth;
    if (depth == 8 && !info) return HBITMAP();

    BitmapObject b;
    if (!makeBitmap(int(width), int(height), 8, b, false)) return HBITMAP();
    // Bands small enough to stay in the cache, one buffer per thread.
    constexpr std::size_t kBandBytes = std::size_t(256) << 10;
    const std::size_t stride = std::size_t((width * depth / 8 + 3) & ~3LL);
    const std::size_t rowsPerBand = std::max<std::size_t>(1, kBandBytes / stride);
    const std::size_t bands = (std::size_t(height) + rowsPerBand - 1) / rowsPerBand;
    const unsigned threads = WorkerCount(stride * std::size_t(height));
    NearestColourService& colours = nearestColours();
    const std::array<BYTE, 256>* map = nullptr;
    NearestColourGrid* grid = nullptr;
    const bool wholeGrid = std::size_t(width) * std::size_t(height) >= kWholeGridPixels || threads > 1;
    std::vector<PixelBytes> buffers;
    try {
        if (depth == 8) {
            map = &colours.TableMap(paletteOf(d), tableOf(*info));
        } else {
            grid = &colours.PaletteGrid(paletteOf(d));
            if (wholeGrid) grid->BuildAll(threads);
        }
        buffers.resize(ItemParts(threads, bands));
        for (PixelBytes& buffer : buffers) buffer.resize(rowsPerBand * stride);
    } catch (const std::bad_alloc&) {
        return HBITMAP();
    }
    const std::size_t w = std::size_t(width), h = std::size_t(height), target = std::size_t(b.widthBytes);
    std::atomic<bool> failed{false};
    // Only this thread allocates (the lazy grid when it works alone).
    try {
    RunItems(threads, bands, [&](std::size_t k, unsigned part) {
        if (failed.load(std::memory_order_relaxed)) return;
        const std::size_t first = k * rowsPerBand, n = std::min(rowsPerBand, h - first);
        BYTE* rows = buffers[part].data();
        if (!fill(first, n, rows)) {
            failed = true;
            return;
        }
        // Stored row first + j is device row first + j (top-down) or h - 1 - first - j.
        const std::size_t top = topDown ? first : h - first - n;
        if (depth == 8) {
            for (std::size_t j = 0; j < n; ++j) {
                const BYTE* in = rows + j * stride;
                BYTE* out = b.bits.data() + (topDown ? first + j : h - 1 - first - j) * target;
                for (std::size_t x = 0; x < w; ++x) out[x] = (*map)[in[x]];
            }
        } else if (wholeGrid) {
            MapRowsBuilt(*grid, rows, stride, std::size_t(depth / 8), !topDown, b.bits.data() + top * target, target,
                         int(width), int(n));
        } else {
            MapRows(*grid, rows, stride, std::size_t(depth / 8), !topDown, b.bits.data() + top * target, target,
                    int(width), int(n));
        }
    });
    } catch (const std::bad_alloc&) {
        return HBITMAP();
    }
    if (failed) return HBITMAP();
    return addBitmap(std::move(b));
}

// What the writer carries between calls to Add. A null m_state means that the header was refused,
// that an Add failed or that the bitmap was handed over; Add and Finish then fail without doing
// anything.
struct DibRowWriter::State {
    BitmapObject bitmap;
    std::uint32_t palette = 0;
    int depth = 0;
    std::array<DWORD, 256> table{};
    std::size_t next = 0;  // the first row still to come
    const NearestColourGrid* builtGrid = nullptr;  // the palette's grid, built whole once
};

// A constructor cannot return failure, so a refusal leaves m_state null and shows up in the first
// Add. Bottom-up pictures are refused because Add writes rows from the top down in the order they
// arrive. The palette and colour table are kept in the state, so later calls need neither dc nor
// info.
DibRowWriter::DibRowWriter(HDC dc, const BITMAPINFOHEADER* header, const BITMAPINFO* info) {
    if (!header) return;
    const DcObject* d = nullptr;
    DibShape shape;
    if (!readDib(dc, *header, d, shape) || !shape.topDown || (shape.depth == 8 && !info)) return;
    try {
        auto state = std::make_unique<State>();
        if (!makeBitmap(int(shape.width), int(shape.height), 8, state->bitmap, false)) return;
        state->palette = paletteOf(d);
        state->depth = shape.depth;
        if (shape.depth == 8) state->table = tableOf(*info);
        m_state = std::move(state);
    } catch (const std::bad_alloc&) {
    }
}

DibRowWriter::~DibRowWriter() = default;

bool DibRowWriter::Add(std::size_t first, std::size_t count, const BYTE* rows, std::size_t stride) {
    if (!m_state) return false;
    State& s = *m_state;
    BitmapObject& b = s.bitmap;
    const std::size_t w = std::size_t(b.width), target = std::size_t(b.widthBytes);
    if (first != s.next || count > std::size_t(b.height) - first) {
        m_state.reset();
        return false;
    }
    BYTE* out = b.bits.data() + first * target;
    try {
        NearestColourService& colours = nearestColours();
        if (s.depth == 8) {
            const std::array<BYTE, 256>& map = colours.TableMap(s.palette, s.table);
            for (std::size_t j = 0; j < count; ++j)
                for (std::size_t x = 0; x < w; ++x) out[j * target + x] = map[rows[j * stride + x]];
        } else {
            NearestColourGrid& grid = colours.PaletteGrid(s.palette);
            const std::size_t pixelBytes = std::size_t(s.depth / 8);
            if (w * std::size_t(b.height) < kWholeGridPixels) {
                MapRows(grid, rows, stride, pixelBytes, false, out, target, int(w), int(count));
            } else {
                // A large picture: the grid is built whole once, each band shared among threads.
                if (s.builtGrid != &grid) grid.BuildAll(WorkerCount(w * std::size_t(b.height) * pixelBytes));
                s.builtGrid = &grid;
                const unsigned parts = unsigned(std::min<std::size_t>(WorkerCount(w * count * pixelBytes), count));
                const NearestColourGrid& built = grid;
                RunParts(parts, [&](unsigned k) {
                    const std::size_t from = count * k / parts, to = count * (k + 1) / parts;
                    MapRowsBuilt(built, rows + from * stride, stride, pixelBytes, false, out + from * target, target,
                                 int(w), int(to - from));
                });
            }
        }
    } catch (const std::bad_alloc&) {
        m_state.reset();
        return false;
    }
    s.next = first + count;
    return true;
}

// Gives a handle only when every row has arrived. Called too early it returns a null handle but
// keeps the state, so adding can go on; once the bitmap is handed over, a second call returns a
// null handle.
HBITMAP DibRowWriter::Finish() {
    if (!m_state || m_state->next != std::size_t(m_state->bitmap.height)) return HBITMAP();
    HBITMAP made = addBitmap(std::move(m_state->bitmap));
    m_state.reset();
    return made;
}

// A batch of one, so it has the same rules and failures as the function below.
HBITMAP CreateDIBitmapFromColumns(HDC dc, int width, int height, const BYTE* columns, const BITMAPINFO* info) {
    const ColumnEntry entry{width, height, columns};
    HBITMAP out;
    return CreateDIBitmapsFromColumns(dc, &entry, 1, info, &out) ? out : HBITMAP();
}

PixelPages::PixelPages(std::size_t bytes) {
    // Smaller ones would only add their tails to the heap's.
    if (bytes >= kBlockBytes) m_block = PageBlock::Map(bytes);
}

PixelPages::~PixelPages() {
    if (m_block) m_block->Release();  // unmapped here when no bitmap kept its pixels there
}

BitmapRoom::BitmapRoom(std::size_t count) {
    ObjectTable& table = display().objects;
    try {
        m_reused = std::min(count, table.freeCount());
        m_spans = table.reserve(count);
    } catch (const std::bad_alloc&) {
        m_spans.clear();
    }
}

void BitmapRoom::FaultIn(std::size_t first, std::size_t count) const noexcept {
    if (first + count <= m_reused) return;
    const std::size_t from = (std::max(first, m_reused) - m_reused) * ObjectTable::slotBytes();
    const std::size_t to = (first + count - m_reused) * ObjectTable::slotBytes();
    std::size_t base = 0;  // where span starts in the room's fresh bytes
    for (const std::span<BYTE> span : m_spans) {
        if (base >= to) return;
        const std::size_t low = std::max(from, base), high = std::min(to, base + span.size());
        if (low < high) FaultInPages(span.data() + (low - base), high - low);
        base += span.size();
    }
}

// Each bitmap is made in its slot of the object table at once, where its
// pixels then stay: nothing is moved or copied when they are handed out.
struct FilledBitmaps::State {
    ~State() {
        for (std::uint32_t id : made) DeleteObject(HBITMAP(id));
    }
    std::vector<std::uint32_t> made;
    std::array<BYTE, 256> map{};
    PageBlock* block = nullptr;
};

FilledBitmaps::FilledBitmaps(HDC dc, const BITMAPINFO* info, PixelPages* pages) {
    const DcObject* d = nullptr;
    if (dc && !(d = findDc(dc.id))) return;
    if (!info) return;
    try {
        auto state = std::make_unique<State>();
        state->map = nearestColours().TableMap(paletteOf(d), tableOf(*info));
        bool identity = true;
        for (int k = 0; k < 256 && identity; ++k) identity = state->map[std::size_t(k)] == k;
        if (pages) state->block = pages->m_block;
        m_state = std::move(state);
        if (!identity) m_map = m_state->map.data();
    } catch (const std::bad_alloc&) {
    }
}

FilledBitmaps::~FilledBitmaps() = default;

BYTE* FilledBitmaps::Add(int width, int height) {
    if (!m_state) return nullptr;
    try {
        std::vector<std::uint32_t>& made = m_state->made;
        if (made.size() == made.capacity()) made.reserve(std::max<std::size_t>(64, 2 * made.size()));  // so that push_back cannot fail
        BitmapObject* placed = nullptr;
        const HBITMAP bitmap = makeBitmapInPlace(width, height, m_state->block, &placed);
        if (!bitmap) return nullptr;
        made.push_back(bitmap.id);
        return placed->bits.data();
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}

std::size_t FilledBitmaps::Count() const { return m_state ? m_state->made.size() : 0; }

BOOL FilledBitmaps::Finish(HBITMAP* out) {
    if (!m_state) return FALSE;
    std::vector<std::uint32_t>& made = m_state->made;
    for (std::size_t i = 0; i < made.size(); ++i) out[i] = HBITMAP(made[i]);
    made.clear();
    return TRUE;
}

BOOL CreateDIBitmapsFromColumns(HDC dc, const ColumnEntry* entries, std::size_t count, const BITMAPINFO* info,
                                HBITMAP* out) {
    if (dc && !findDc(dc.id)) return FALSE;
    if (!info || (count > 0 && (!entries || !out))) return FALSE;
    FilledBitmaps made(dc, info);
    // Work in runs of columns, so that one large entry is shared out as well as many small ones.
    struct Run {
        std::size_t entry, first, last;
    };
    std::vector<Run> runs;
    std::vector<BYTE*> rows(count);
    std::size_t bytes = 0;
    try {
        for (std::size_t i = 0; i < count; ++i) {
            const ColumnEntry& e = entries[i];
            if (!e.columns || !(rows[i] = made.Add(e.width, e.height))) return FALSE;
            const std::size_t height = std::size_t(e.height), width = std::size_t(e.width);
            const std::size_t step = std::max<std::size_t>(64, (std::size_t(1) << 18) / height / 64 * 64);
            for (std::size_t c = 0; c < width; c += step) runs.push_back({i, c, std::min(width, c + step)});
            bytes += width * height;
        }
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    // Column order straight into the rows, mapped while each tile is in the
    // cache; each run writes its own columns of one bitmap.
    RunItems(WorkerCount(bytes), runs.size(), [&](std::size_t r) {
        const Run& run = runs[r];
        const ColumnEntry& e = entries[run.entry];
        const std::size_t height = std::size_t(e.height), width = std::size_t(e.width);
        TransposeBytes(e.columns + run.first * height, height, rows[run.entry] + run.first, width,
                       run.last - run.first, height, made.Map());
    });
    return made.Finish(out);
}

// Reads 4 bytes per pixel and maps them through the display's grid. Rows keep their order, and out
// receives width bytes for each without padding, so it needs width * height bytes.
void MapToColourTable(const BYTE* rows, std::size_t stride, int width, int height, BYTE* out) {
    MapRows(nearestColours().DisplayGrid(), rows, stride, 4, false, out, std::size_t(width), width, height);
}

// The rows handed out and taken in are padded to rowBytes; the filler
// handed out is zero, the filler taken in is skipped.
LONG GetBitmapBits(HBITMAP bitmap, LONG byteCount, void* bits) {
    BitmapObject* b = findBitmap(bitmap.id);
    if (!b) return 0;
    const std::size_t padded = std::size_t(rowBytes(b->width, b->bitsPerPixel)), stored = std::size_t(b->widthBytes);
    const std::size_t total = padded * std::size_t(b->height);
    if (!bits) return LONG(total);
    if (byteCount <= 0) return 0;
    const std::size_t n = std::min(std::size_t(byteCount), total);
    BYTE* out = static_cast<BYTE*>(bits);
    if (padded == stored) {
        std::memcpy(out, b->bits.data(), n);
        return LONG(n);
    }
    for (std::size_t at = 0, y = 0; at < n; at += padded, ++y) {
        const std::size_t pixels = std::min(stored, n - at);
        std::memcpy(out + at, b->bits.data() + y * stored, pixels);
        std::memset(out + at + pixels, 0, std::min(padded, n - at) - pixels);
    }
    return LONG(n);
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD byteCount, const void* bits) {
    BitmapObject* b = findBitmap(bitmap.id);
    if (!b || !bits) return 0;
    const std::size_t padded = std::size_t(rowBytes(b->width, b->bitsPerPixel)), stored = std::size_t(b->widthBytes);
    const std::size_t n = std::min(std::size_t(byteCount), padded * std::size_t(b->height));
    const BYTE* in = static_cast<const BYTE*>(bits);
    if (padded == stored) {
        std::memcpy(b->bits.data(), in, n);
        return LONG(n);
    }
    for (std::size_t at = 0, y = 0; at < n; at += padded, ++y)
        std::memcpy(b->bits.data() + y * stored, in + at, std::min(stored, n - at));
    return LONG(n);
}

// Points straight at the stored pixels, not at a copy, so the pointer must not be used once the
// bitmap is deleted. An unknown handle gives null.
const BYTE* BitmapData(HBITMAP bitmap) {
    BitmapObject* b = findBitmap(bitmap.id);
    return b ? b->bits.data() : nullptr;
}

// The value of the bool is not read; passing one only selects this writable form. Changes go
// directly into the bitmap.
BYTE* BitmapData(HBITMAP bitmap, bool) {
    BitmapObject* b = findBitmap(bitmap.id);
    return b ? b->bits.data() : nullptr;
}

LONG StorageRowBytes(const BITMAP& bm) { return storedRowBytes(bm.bmWidth, bm.bmBitsPixel); }

}  // namespace gdi
