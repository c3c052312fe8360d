// The palette display: a small emulation of a 256-colour palette display with
// device contexts, logical palettes and device bitmaps, reached through
// checkable handles. Standard library only; no windowing system behind it.
//
// One display per process. Its colour table has 256 slots and starts as the
// halftone palette (black at 0, white at 255). Realising a logical palette of
// N entries in the foreground puts entry i into slot i for i < min(N, 256).
// Pixels of an 8-bit device bitmap are slot indices. The screen surface that a
// window paints on is true colour (32 bits per pixel, 0x00RRGGBB).
#pragma once

#include <cstddef>
#include <cstdint>

namespace gdi {

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using COLORREF = std::uint32_t;  // 0x00BBGGRR, as RGB() builds it

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE(c >> 8); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE(c >> 16); }

// Handles are numbers that are never reused within a run, so a handle to a
// destroyed object stays recognisably invalid. 0 is the null handle.
template <class Tag>
struct Handle {
    std::uint32_t id = 0;
    constexpr Handle() = default;
    constexpr Handle(std::nullptr_t) {}
    constexpr explicit Handle(std::uint32_t value) : id(value) {}
    constexpr explicit operator bool() const { return id != 0; }
    friend constexpr bool operator==(Handle, Handle) = default;
};
struct GdiObjTag {};
struct BitmapTag {};
struct PaletteTag {};
struct DcTag {};

// Any graphics object (bitmap or palette); typed handles convert to it.
using HGDIOBJ = Handle<GdiObjTag>;
struct HBITMAP : Handle<BitmapTag> {
    using Handle::Handle;
    constexpr operator HGDIOBJ() const { return HGDIOBJ(id); }
};
struct HPALETTE : Handle<PaletteTag> {
    using Handle::Handle;
    constexpr operator HGDIOBJ() const { return HGDIOBJ(id); }
};
using HDC = Handle<DcTag>;

struct POINT { LONG x = 0, y = 0; };
struct SIZE { LONG cx = 0, cy = 0; };
struct RECT { LONG left = 0, top = 0, right = 0, bottom = 0; };  // right, bottom exclusive

BOOL PtInRect(const RECT* rect, POINT pt);
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);

struct PALETTEENTRY { BYTE peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0; };

// A logical-palette description. The entry array is a fixed 256 slots (the
// most a palette may hold); palNumEntries says how many are used.
struct LOGPALETTE {
    WORD palVersion = 0x300;
    WORD palNumEntries = 0;
    PALETTEENTRY palPalEntry[256] = {};
};

struct RGBQUAD { BYTE rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0; };

struct BITMAPINFOHEADER {
    DWORD biSize = 40;
    LONG biWidth = 0;
    LONG biHeight = 0;  // negative: the first row is the top row
    WORD biPlanes = 1;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};

// Header plus a full 256-entry colour table.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256] = {};
};

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;  // row length of GetBitmapBits: padded to an even byte count (BitmapData's rows are not)
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 8;  // 1, 8 or 32
    void* bmBits = nullptr;
};

constexpr DWORD BI_RGB = 0;
constexpr DWORD CBM_INIT = 4;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr int RASTERCAPS = 38;
constexpr int RC_PALETTE = 0x0100;
constexpr int BITSPIXEL = 12;
constexpr int SIZEPALETTE = 104;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr COLORREF COLOR_WINDOW_RGB = RGB(255, 255, 255);  // the view's background
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
constexpr int RC_BITBLT = 0x0001;
constexpr int RGN_ERROR = 0;  // region answers of the clipping calls
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int SCREEN_WIDTH = 1920;  // HORZRES and VERTRES of the display
constexpr int SCREEN_HEIGHT = 1080;

// Logical palettes.
HPALETTE CreatePalette(const LOGPALETTE* description);  // null unless version 0x300 and 1..256 entries
HPALETTE CreateHalftonePalette(HDC dc);                 // 256 entries, the display's initial table
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out);

// Device contexts. GetDC(null) is the screen. A memory context starts with a
// 1 x 1 monochrome stock bitmap and the default palette selected.
HDC GetDC(std::nullptr_t);
int ReleaseDC(std::nullptr_t, HDC dc);
HDC CreateCompatibleDC(HDC dc);  // null dc: compatible with the screen
BOOL DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);  // bitmaps into memory contexts; returns the previous one
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC dc);  // foreground: entry i into slot i; answers the number of slots set
int GetDeviceCaps(HDC dc, int index);
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* out);
HPALETTE GetStockPalette();  // DEFAULT_PALETTE: the 20 standard colours at slots 0-9 and 246-255

// Logical coordinates of a context: device = logical + viewport origin.
// (A view scrolled by (sx, sy) sets the origin to (-sx, -sy).)
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC dc, POINT* out);
BOOL DPtoLP(HDC dc, POINT* points, int count);
BOOL LPtoDP(HDC dc, POINT* points, int count);
// Clipping, in logical coordinates; a new context clips to its surface.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, RECT* out);
int SelectClipRgn(HDC dc, std::nullptr_t);  // drops the clip: the context clips to its surface again
HBITMAP GetCurrentBitmap(HDC dc);   // the bitmap selected into a memory context
HPALETTE GetCurrentPalette(HDC dc);

// Device bitmaps: 1, 8 (the display's format) or 32 bits per pixel, one plane.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* description);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);  // 8 bits per pixel, or 32 for a true-colour context
// From 8-bit (colour table of 256 entries), 24-bit or 32-bit BI_RGB rows
// padded to 4 bytes; negative height means top-down. Every colour is mapped to the nearest
// colour of the palette selected in dc (the default palette when none is).
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// The same 8-bit conversion from pixels stored column by column (each column
// top to bottom, height bytes; width columns), with the colour table of info.
HBITMAP CreateDIBitmapFromColumns(HDC dc, int width, int height, const BYTE* columns, const BITMAPINFO* info);
// Several entries at once, their pixels converted in parallel; the bitmaps
// are made in order into out. FALSE, with none made, when memory runs out.
struct ColumnEntry {
    int width = 0, height = 0;
    const BYTE* columns = nullptr;
};
BOOL CreateDIBitmapsFromColumns(HDC dc, const ColumnEntry* entries, std::size_t count, const BITMAPINFO* info,
                                HBITMAP* out);
LONG GetBitmapBits(HBITMAP bitmap, LONG byteCount, void* bits);  // rows top-down, padded to even length
LONG SetBitmapBits(HBITMAP bitmap, DWORD byteCount, const void* bits);
int GetObject(HGDIOBJ object, int byteCount, void* out);  // BITMAP for bitmaps, WORD count for palettes
BOOL DeleteObject(HGDIOBJ object);  // fails for stock objects and for a bitmap selected into a context

// Block transfer, clipped to both surfaces and to the destination's clip box.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
// The same, each source pixel a zoom x zoom block of the destination (zoom
// 1 to 256), never smoothed; width and height are the source's.
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int zoom, DWORD rop);
BOOL FillSolidRect(HDC dc, const RECT* rect, COLORREF colour);
COLORREF GetPixel(HDC dc, int x, int y);  // colour of a pixel of the selected bitmap; 0xFFFFFFFF outside

// The nearest-colour rule: index k when entries[k] equals colour exactly (pass
// k = -1 to skip that test), else the entry of smallest squared RGB distance,
// ties to the lowest index. The mapping of a DIB is computed once per colour-
// table entry with this rule, never per pixel.
int NearestColour(const PALETTEENTRY* entries, int count, COLORREF colour, int ownIndex);
// The slot CreateDIBitmap maps a 0x00RRGGBB colour of a true-colour DIB to
// with palette selected: the display's one nearest-colour search, for code
// that picks colours one pixel at a time (dithering). -1 for a dead palette.
int NearestPaletteSlot(HPALETTE palette, DWORD rgb);

// For each 0x00RRGGBB pixel (rows of stride bytes, top-down) the slot of the
// display's colour table that a palette display shows it in: NearestColour
// over the 256 colours of the table, without the own-index test. Writes
// height rows of width bytes.
void MapToColourTable(const BYTE* rows, std::size_t stride, int width, int height, BYTE* out);

// Inspection for tests and for the backend. Stock objects are not counted.
enum class ObjectKind { Bitmap, Palette, DC };
std::size_t LiveObjectCount(ObjectKind kind);
std::size_t InvalidHandleUses();  // how often a dead or foreign handle was passed in
void ResetDisplay();             // colour table back to halftone; for tests
void SetPaletteDisplay(bool paletteDisplay);  // tests: a display without RC_PALETTE
// Direct access to a bitmap's pixel storage: rows top-down, StorageRowBytes
// long, without the filler that GetBitmapBits hands out. Null for invalid
// handles. Valid until the bitmap is destroyed.
const BYTE* BitmapData(HBITMAP bitmap);
BYTE* BitmapData(HBITMAP bitmap, bool forWriting);
// The storage's row length: whole bytes for 1 bit per pixel, the width for 8,
// four times the width for 32.
LONG StorageRowBytes(const BITMAP& bm);
// The display's colour table as 256 values 0x00RRGGBB (slot order). Valid for
// the whole run; changes when a palette is realised.
const DWORD* DisplayTable();

}  // namespace gdi
