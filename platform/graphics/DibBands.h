// Device bitmaps from device-independent rows that arrive a band at a time,
// so that a large picture file is never held whole.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/graphics/Gdi.h"

namespace gdi {

// Puts stored rows [first, first + count) (in the DIB's own order: bottom-up
// for a positive height) at rows, each row the DIB's stride (padded to 4
// bytes) long; false gives up. Called from several threads at once, each for
// bands of its own; must not throw.
using DibBandSource = std::function<bool(std::size_t first, std::size_t count, BYTE* rows)>;

// The bitmap CreateDIBitmap(dc, header, CBM_INIT, rows, info, DIB_RGB_COLORS)
// makes of all the rows, taken from fill a band at a time (8-, 24- or 32-bit
// BI_RGB rows). Null when fill gives up, when memory runs out, and for what
// CreateDIBitmap refuses.
HBITMAP CreateDIBitmapFromBands(HDC dc, const BITMAPINFOHEADER* header, const BITMAPINFO* info,
                                const DibBandSource& fill);

// The same bitmap made of the rows of a top-down DIB that arrive in order
// from a decoder, each band mapped as it comes, so that only the bitmap and
// the band are held. Maps exactly as CreateDIBitmap would the whole image.
class DibRowWriter {
public:
    // Nothing is made (Finish answers null) for what CreateDIBitmap refuses,
    // a bottom-up header, or when memory runs out.
    DibRowWriter(HDC dc, const BITMAPINFOHEADER* header, const BITMAPINFO* info);
    ~DibRowWriter();
    DibRowWriter(const DibRowWriter&) = delete;
    DibRowWriter& operator=(const DibRowWriter&) = delete;

    // Rows [first, first + count), stride bytes apart, in the header's depth.
    // False (and nothing made) for rows out of order or beyond the image.
    bool Add(std::size_t first, std::size_t count, const BYTE* rows, std::size_t stride);
    // The bitmap once every row has come; null otherwise.
    HBITMAP Finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

namespace detail {
struct PageBlock;
}

// Fresh pages mapped at once for the pixels of the bitmaps a load makes, in
// huge pages where the system allows it: filling them then takes a page
// fault per 2 MiB instead of one per 4 KiB. They stay mapped while any of
// those bitmaps keeps its pixels there; what is never used costs nothing.
class PixelPages {
public:
    explicit PixelPages(std::size_t bytes);  // none below one huge page
    ~PixelPages();
    PixelPages(const PixelPages&) = delete;
    PixelPages& operator=(const PixelPages&) = delete;

private:
    friend class FilledBitmaps;
    detail::PageBlock* m_block = nullptr;
};

// Room in the object table for the bitmaps a load is about to make, made
// on the user-interface thread before it makes them. The pages of that room
// are faulted in on first use, one at a time on the thread making the
// bitmaps unless another thread faults them in ahead (FaultIn): for a
// library of many tiny entries that was a fifth of the load.
class BitmapRoom {
public:
    explicit BitmapRoom(std::size_t count);  // nothing when memory runs out: then the room is made as it is used
    // Faults in the room of bitmaps [first, first + count) of those, in the
    // order they are made; from any thread, while they are made or not.
    void FaultIn(std::size_t first, std::size_t count) const noexcept;

private:
    std::vector<std::span<BYTE>> m_spans;  // never used memory, in the order it is taken
    std::size_t m_reused = 0;              // the first bitmaps go to freed slots, which are in already
};

// 8-bit device bitmaps whose pixels the caller writes itself, from threads
// of its own (a library load transposes column-order pixels into them):
// storage first, one bitmap at a time; then the pixels, mapped through
// Map(); then the bitmaps, all at once.
class FilledBitmaps {
public:
    // The colour map is that of CreateDIBitmap for info's colour table
    // against the palette selected in dc. The pixels go in pages where they fit.
    FilledBitmaps(HDC dc, const BITMAPINFO* info, PixelPages* pages = nullptr);
    ~FilledBitmaps();  // destroys what was not handed out
    FilledBitmaps(const FilledBitmaps&) = delete;
    FilledBitmaps& operator=(const FilledBitmaps&) = delete;

    // Storage for one more bitmap: height rows of width bytes, not cleared,
    // there until Finish. Null for a refused size or when memory runs out.
    BYTE* Add(int width, int height);
    // Stored pixel value of each colour-table index; null when every index stays as it is.
    const BYTE* Map() const { return m_map; }
    std::size_t Count() const;
    // The bitmaps, in the order added, into out; FALSE when none could be made.
    BOOL Finish(HBITMAP* out);

private:
    struct State;
    std::unique_ptr<State> m_state;
    const BYTE* m_map = nullptr;
};

}  // namespace gdi
