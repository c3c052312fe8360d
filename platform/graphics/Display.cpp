// The display itself: object table, colour table, logical palettes, device
// contexts with their coordinates and clipping.
#include "platform/graphics/DisplayState.h"
#include "platform/graphics/NearestColour.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <memory>

namespace gdi {
namespace detail {

namespace {

// The 20 standard colours: the first ten go to slots 0-9, the last ten to 246-255.
constexpr BYTE kStandard[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

}  // namespace

std::array<PALETTEENTRY, 20> standardEntries() {
    std::array<PALETTEENTRY, 20> out{};
    for (int i = 0; i < 20; ++i) out[i] = {kStandard[i][0], kStandard[i][1], kStandard[i][2], 0};
    return out;
}

// Entries 0-9 map to themselves and 10-19 jump over the middle of the table: entry 10 gives 236 +
// 10 = 246 and entry 19 gives 255.
int standardSlot(int entry) { return entry < 10 ? entry : 236 + entry; }

// Slots 0-9 and 246-255 hold the standard colours, 10-225 a 6x6x6 colour cube,
// 226-245 twenty greys that the cube does not have.
std::array<PALETTEENTRY, 256> halftoneEntries() {
    std::array<PALETTEENTRY, 256> out{};
    auto standard = standardEntries();
    for (int i = 0; i < 20; ++i) out[standardSlot(i)] = standard[i];
    // The two loops below must use up exactly the 236 slots between the standard colours: 10 + 216
    // cube colours reaches 226, and 20 greys reach 246. Blue runs fastest, so cube step (r, g, b)
    // sits in slot 10 + 36r + 6g + b; (1, 2, 3) is slot 61 and holds (51, 102, 153).
    int slot = 10;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) out[slot++] = {BYTE(r * 51), BYTE(g * 51), BYTE(b * 51), 0};
    for (int i = 1; i <= 20; ++i) {
        // Dividing by 21 leaves out both ends, as black and white are there already: the greys run
        // from 255 / 21 = 12 to 5100 / 21 = 242, and none falls on a multiple of 51, which is
        // where the cube's own greys lie.
        BYTE v = BYTE(i * 255 / 21);
        out[slot++] = {v, v, v, 0};
    }
    return out;
}

// Defined here and not in the header because NearestColourService is only declared there, and
// unique_ptr needs the complete type to delete it.
Display::~Display() = default;

// The stock objects go straight into the member table. The free function add() would call
// display() while its static instance is still being built, and would also count them as live
// objects, which remove() does not undo for stock ones.
Display::Display() : colours(std::make_unique<NearestColourService>()) {
    auto halftone = halftoneEntries();
    for (int i = 0; i < 256; ++i) table[i] = rgbOf(halftone[i]);

    Object palette{ObjectKind::Palette, true, PaletteObject{}};
    auto standard = standardEntries();
    std::get<PaletteObject>(palette.data).entries.assign(standard.begin(), standard.end());
    stockPalette = objects.add(std::move(palette));

    Object bitmap{ObjectKind::Bitmap, true, BitmapObject{}};
    makeBitmap(1, 1, 1, std::get<BitmapObject>(bitmap.data));
    stockBitmap = objects.add(std::move(bitmap));
}

ObjectTable::~ObjectTable() {
    // The chunks are raw bytes, so freeing them runs no slot destructor; it has to be done by
    // hand. Only the first m_used slots were ever made (reserve() may have added chunks beyond
    // them), and each slot's destructor destroys its object only if it is live.
    for (std::uint32_t index = 0; index < m_used; ++index) std::destroy_at(&slotAt(index));
}

// Takes a freed slot if there is one, otherwise makes the next unused one. Slots never move, so
// the address put in *placed stays good until that object is removed, whatever is added meanwhile.
std::uint32_t ObjectTable::add(Object&& object, Object** placed) {
    std::uint32_t index;
    if (m_freeCount > 0) {
        index = takeLowestFree();
    } else {
        // The limit keeps index + 1 within the 24 bits above the generation; one slot more would
        // overflow the handle.
        if (m_used == kMaxSlots) return 0;
        // A chunk is added only when the next slot falls just past the last one: with one chunk
        // and m_used at 1024, 1024 >> 10 equals 1. After reserve() the chunk is already there and
        // this is skipped. If the allocation throws, m_used has not moved and the table is
        // unchanged.
        if ((m_used >> kChunkBits) == m_chunks.size()) m_chunks.push_back(std::make_unique_for_overwrite<SlotBytes[]>(kChunkSlots));
        index = m_used;
        // Makes an empty slot (generation 0, not live) in the raw bytes. It has to come before
        // m_used goes up, because find() and the destructor treat every slot below m_used as made.
        std::construct_at(&slotAt(index));
        ++m_used;
    }
    Slot& slot = slotAt(index);
    std::construct_at(&slot.object, std::move(object));
    slot.live = true;
    if (placed) *placed = &slot.object;
    // Adding one to the index keeps 0 free to mean no handle: slot 0 in its first use gives 256,
    // and slot 2 after being freed once gives 3 * 256 + 1 = 769.
    return (index + 1) << kGenerationBits | slot.generation;
}

std::size_t ObjectTable::slotBytes() { return sizeof(Slot); }

std::vector<std::span<BYTE>> ObjectTable::reserve(std::size_t count) {
    std::vector<std::span<BYTE>> spans;
    if (count <= m_freeCount) return spans;
    // Freed slots are taken first, so only the rest needs new room. m_used stays as it is: the
    // slots are still made one by one in add().
    const std::size_t end = std::min<std::size_t>(kMaxSlots, std::size_t(m_used) + (count - m_freeCount));
    while (m_chunks.size() * kChunkSlots < end) m_chunks.push_back(std::make_unique_for_overwrite<SlotBytes[]>(kChunkSlots));
    for (std::size_t first = m_used; first < end;) {
        // Each chunk is an allocation of its own, so a span has to stop at the chunk's end. With
        // m_used at 1000, nothing freed and 100 slots asked for, the spans cover slots 1000-1023
        // and 1024-1099.
        const std::size_t last = std::min(end, (first / kChunkSlots + 1) * kChunkSlots);
        spans.emplace_back(reinterpret_cast<BYTE*>(&m_chunks[first >> kChunkBits][first & (kChunkSlots - 1)]),
                           (last - first) * sizeof(Slot));
        first = last;
    }
    return spans;
}

void ObjectTable::remove(std::uint32_t id) {
    Object* object = find(id);
    if (!object) return;
    const std::uint32_t index = (id >> kGenerationBits) - 1;
    Slot& slot = slotAt(index);
    std::destroy_at(&slot.object);
    slot.live = false;
    // Going on from generation 255 would wrap to 0 and bring the slot's first handle back to life,
    // so the slot is left off the free list for good.
    if (slot.generation == kGenerationMask) return;  // every handle of this slot has been used
    ++slot.generation;
    listFree(index);  // a slot that cannot be listed is only never reused
}

// Needs m_freeCount above 0, or the scan would run off the end of m_freeWords. With slots 70 and
// 5000 free, the lowest bit of m_freeWords[0] is 1, which names word 1 of m_freeSlots; its lowest
// bit is 6, so the answer is 1 * 64 + 6 = 70.
std::uint32_t ObjectTable::takeLowestFree() {
    std::uint32_t summary = m_lowestWord;
    while (m_freeWords[summary] == 0) ++summary;  // there is a free slot, so a set bit
    m_lowestWord = summary;
    const std::uint32_t word = summary * 64 + std::uint32_t(std::countr_zero(m_freeWords[summary]));
    const std::uint32_t index = word * 64 + std::uint32_t(std::countr_zero(m_freeSlots[word]));
    // Clears the lowest set bit, which is the slot just chosen. The word's own bit in m_freeWords
    // may go only when no other slot in that word is free, or those slots would be lost to the
    // search.
    m_freeSlots[word] &= m_freeSlots[word] - 1;
    if (m_freeSlots[word] == 0) m_freeWords[summary] &= ~(std::uint64_t(1) << (word % 64));
    --m_freeCount;
    return index;
}

bool ObjectTable::listFree(std::uint32_t index) {
    // Room for every slot handed out so far, made once as the table grows.
    const std::size_t words = (std::size_t(m_used) + 63) / 64;
    // Running out of memory is caught here so that remove(), which has already destroyed the
    // object, does not throw. New words come in as zero, meaning nothing free, so it does no harm
    // if the first vector grows and the second cannot.
    try {
        if (m_freeSlots.size() < words) m_freeSlots.resize(words);
        if (m_freeWords.size() < (words + 63) / 64) m_freeWords.resize((words + 63) / 64);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const std::uint32_t word = index / 64, summary = word / 64;
    m_freeSlots[word] |= std::uint64_t(1) << (index % 64);
    m_freeWords[summary] |= std::uint64_t(1) << (word % 64);
    ++m_freeCount;
    // A slot freed below the search's starting point has to pull that point back, otherwise
    // takeLowestFree() would pass over it.
    m_lowestWord = std::min(m_lowestWord, summary);
    return true;
}

Display& display() {
    // Built on the first call, and the language makes that first call happen once even if several
    // threads arrive together.
    static Display instance;
    return instance;
}

// Relaxed order is enough: the counter guards no other data, it only must not lose a count when
// look-ups run on several threads.
void countInvalid() { display().invalidUses.fetch_add(1, std::memory_order_relaxed); }

// For handles that come from callers. Ids the display keeps itself, such as a context's palette,
// are looked up with objects.find() instead, because they may have died in the normal course of
// things and must not count as invalid uses.
Object* find(std::uint32_t id, ObjectKind kind) {
    if (id == 0) return nullptr;
    Object* object = display().objects.find(id);
    if (!object || object->kind != kind) {
        countInvalid();
        return nullptr;
    }
    return object;
}

BitmapObject* findBitmap(std::uint32_t id) {
    Object* o = find(id, ObjectKind::Bitmap);
    return o ? &std::get<BitmapObject>(o->data) : nullptr;
}
PaletteObject* findPalette(std::uint32_t id) {
    Object* o = find(id, ObjectKind::Palette);
    return o ? &std::get<PaletteObject>(o->data) : nullptr;
}
DcObject* findDc(std::uint32_t id) {
    Object* o = find(id, ObjectKind::DC);
    return o ? &std::get<DcObject>(o->data) : nullptr;
}

std::uint32_t add(Object object, Object** placed) {
    Display& d = display();
    // Read before the object is moved into the table. The count goes up only after that succeeds,
    // so neither a full table nor an exception leaves it wrong.
    const ObjectKind kind = object.kind;
    const std::uint32_t id = d.objects.add(std::move(object), placed);
    if (id) ++d.live[std::size_t(kind)];  // counted once it is really there
    return id;
}

void remove(std::uint32_t id) {
    Display& d = display();
    const Object* object = d.objects.find(id);
    if (!object) return;
    // The count must be settled first, since the object and its kind are gone after the removal.
    // Nothing here detaches a bitmap from its context or refuses a stock object; callers see to
    // that.
    if (!object->stock) --d.live[std::size_t(object->kind)];
    d.objects.remove(id);
}

std::uint32_t paletteOf(const DcObject* dc) {
    Display& d = display();
    // DeleteObject lets a palette go while it is selected, so the stored id may be dead. It cannot
    // have come to mean another object, because handles are not reused, and the stock palette
    // stands in for it.
    std::uint32_t id = dc ? dc->palette : d.stockPalette;
    const Object* object = d.objects.find(id);
    if (!object || object->kind != ObjectKind::Palette) return d.stockPalette;
    return id;
}

NearestColourService& nearestColours() { return *display().colours; }

// The largest result is 3 * 255 * 255 = 195075, well within an int. From black to 0x336699 it is
// 51² + 102² + 153² = 36414.
int distance(DWORD a, DWORD b) {
    int dr = int(a >> 16 & 0xFF) - int(b >> 16 & 0xFF);
    int dg = int(a >> 8 & 0xFF) - int(b >> 8 & 0xFF);
    int db = int(a & 0xFF) - int(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

int nearestInSet(const ColourSet& set, DWORD rgb, int ownSlot) {
    // Matters when a colour occurs twice: with black in slots 3 and 7, asking for black with
    // ownSlot 7 answers 7, while ownSlot -1 answers 3.
    if (ownSlot >= 0 && ownSlot < 256) {
        int at = set.position[ownSlot];
        if (at >= 0 && set.rgb[at] == rgb) return ownSlot;
    }
    int best = -1;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < set.count; ++i) {
        int dist = distance(set.rgb[i], rgb);
        // Strictly less, so that the first of several equally near colours stays; the set is in
        // ascending slot order, which makes that the lowest slot. An empty set answers -1.
        if (dist < bestDistance) {
            bestDistance = dist;
            best = set.slot[i];
        }
    }
    return best;
}

}  // namespace detail

using namespace detail;

// ---------------------------------------------------------------------------
// Rectangles

BOOL PtInRect(const RECT* rect, POINT pt) {
    if (!rect) return FALSE;
    // Left and top belong to the rectangle, right and bottom do not: {0, 0, 10, 10} holds (9, 9)
    // but not (10, 10), and an empty rectangle holds no point.
    return pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom;
}

BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
    if (!out || !a || !b) return FALSE;
    // Worked out in a local first, so out may be the same rectangle as a or b. Rectangles that
    // only share an edge count as not meeting, and out is then all zeros.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (r.left >= r.right || r.top >= r.bottom) {
        *out = RECT{};
        return FALSE;
    }
    *out = r;
    return TRUE;
}

// The same rule as nearestInSet, but over a plain array of entries: an exact match at ownIndex
// wins, then the smallest distance, then the lowest index. The entries' flags play no part.
int NearestColour(const PALETTEENTRY* entries, int count, COLORREF colour, int ownIndex) {
    if (!entries || count <= 0) return -1;
    DWORD rgb = rgbOf(colour);
    if (ownIndex >= 0 && ownIndex < count && rgbOf(entries[ownIndex]) == rgb) return ownIndex;
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < count; ++i) {
        int dist = distance(rgbOf(entries[i]), rgb);
        if (dist < bestDistance) {
            bestDistance = dist;
            best = i;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------
// Logical palettes

HPALETTE CreatePalette(const LOGPALETTE* description) {
    // The count is checked before the entries are read; the caller must supply as many entries
    // behind the header as palNumEntries says.
    if (!description || description->palVersion != 0x300 || description->palNumEntries < 1 ||
        description->palNumEntries > 256)
        return HPALETTE();
    Object o{ObjectKind::Palette, false, PaletteObject{}};
    std::get<PaletteObject>(o.data).entries.assign(description->palPalEntry,
                                                   description->palPalEntry + description->palNumEntries);
    return HPALETTE(add(std::move(o)));
}

HPALETTE CreateHalftonePalette(HDC dc) {
    // A null context is accepted, a dead one refused; the palette itself does not depend on the
    // context.
    if (dc && !findDc(dc.id)) return HPALETTE();
    auto halftone = halftoneEntries();
    Object o{ObjectKind::Palette, false, PaletteObject{}};
    std::get<PaletteObject>(o.data).entries.assign(halftone.begin(), halftone.end());
    return HPALETTE(add(std::move(o)));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out) {
    PaletteObject* p = findPalette(palette.id);
    if (!p) return 0;
    UINT size = UINT(p->entries.size());
    if (!out) return size;
    // Must come before the subtraction below, which is unsigned and would wrap to a huge count. Of
    // 20 entries, start 15 and count 10 give 5.
    if (start >= size) return 0;
    UINT n = std::min(count, size - start);
    std::copy_n(p->entries.begin() + start, n, out);
    return n;
}

HPALETTE GetStockPalette() { return HPALETTE(display().stockPalette); }

// ---------------------------------------------------------------------------
// Device contexts

namespace {
std::uint32_t newDc(bool memory) {
    Object o{ObjectKind::DC, false, DcObject{}};
    DcObject& dc = std::get<DcObject>(o.data);
    dc.memory = memory;
    dc.palette = display().stockPalette;
    // Every memory context starts on the shared 1x1 stock bitmap, so it has a surface before
    // anything is selected. The screen has no bitmap, shown by 0.
    dc.bitmap = memory ? display().stockBitmap : 0;
    return add(std::move(o));
}
}  // namespace

HDC GetDC(std::nullptr_t) { return HDC(newDc(false)); }

int ReleaseDC(std::nullptr_t, HDC dc) {
    DcObject* d = findDc(dc.id);
    // Memory contexts are refused here and go through DeleteDC. A screen context never holds a
    // bitmap, as SelectObject refuses it one, so there is nothing to detach.
    if (!d || d->memory) return 0;
    remove(dc.id);
    return 1;
}

HDC CreateCompatibleDC(HDC dc) {
    if (dc && !findDc(dc.id)) return HDC();
    return HDC(newDc(true));
}

BOOL DeleteDC(HDC dc) {
    DcObject* d = findDc(dc.id);
    if (!d) return FALSE;
    // Without this the bitmap would go on naming a dead context, and neither DeleteObject nor
    // another context's SelectObject would accept it again.
    if (d->bitmap && d->bitmap != display().stockBitmap) {
        Object* found = display().objects.find(d->bitmap);
        if (found) std::get<BitmapObject>(found->data).selectedIn = 0;
    }
    remove(dc.id);
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    DcObject* d = findDc(dc.id);
    if (!d || !object) return HGDIOBJ();
    Display& disp = display();
    Object* found = disp.objects.find(object.id);
    if (!found || found->kind == ObjectKind::DC) {
        countInvalid();
        return HGDIOBJ();
    }
    if (found->kind != ObjectKind::Bitmap || !d->memory) return HGDIOBJ();  // palettes go through SelectPalette
    BitmapObject& bitmap = std::get<BitmapObject>(found->data);
    bool stock = found->stock;
    // A bitmap sits in one context at a time. The stock bitmap is exempt and its selectedIn stays
    // 0, so any number of contexts can share it. Selecting a bitmap again where it already is
    // passes and answers its own handle.
    if (!stock && bitmap.selectedIn != 0 && bitmap.selectedIn != dc.id) return HGDIOBJ();
    std::uint32_t previous = d->bitmap;
    if (previous != object.id) {
        if (previous != disp.stockBitmap) {
            Object* old = disp.objects.find(previous);
            if (old) std::get<BitmapObject>(old->data).selectedIn = 0;
        }
        if (!stock) bitmap.selectedIn = dc.id;
        d->bitmap = object.id;
    }
    return HGDIOBJ(previous);
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground) {
    DcObject* d = findDc(dc.id);
    if (!d || !findPalette(palette.id)) return HPALETTE();
    std::uint32_t previous = d->palette;
    // A palette deleted while selected leaves the default palette in its place.
    Object* found = display().objects.find(previous);
    // The caller usually selects the answer again later to restore it; a dead handle would be
    // refused then, so the stock one is given instead.
    if (!found) previous = display().stockPalette;
    d->palette = palette.id;
    d->background = forceBackground != FALSE;
    return HPALETTE(previous);
}

UINT RealizePalette(HDC dc) {
    DcObject* d = findDc(dc.id);
    // Only a palette selected without forceBackground may change the colour table.
    if (!d || d->background) return 0;
    Display& disp = display();
    // The default palette's colours are only a fallback for mapping; realising
    // it leaves the table alone so that it never overwrites a library palette.
    if (d->palette == disp.stockPalette) return 0;
    Object* found = disp.objects.find(d->palette);
    if (!found) return 0;
    const auto& entries = std::get<PaletteObject>(found->data).entries;
    UINT n = UINT(std::min<std::size_t>(entries.size(), 256));
    // Entry i goes to slot i with no matching against what is there. A 20-entry palette changes
    // slots 0-19 and leaves 20-255 as the last palette set them.
    for (UINT i = 0; i < n; ++i) disp.table[i] = rgbOf(entries[i]);
    return n;
}

int GetDeviceCaps(HDC dc, int index) {
    if (dc && !findDc(dc.id)) return 0;
    bool palette = display().paletteDisplay;
    switch (index) {
        case RASTERCAPS: return RC_BITBLT | (palette ? RC_PALETTE : 0);
        case BITSPIXEL: return palette ? 8 : 32;
        case SIZEPALETTE: return palette ? 256 : 0;
        case HORZRES: return SCREEN_WIDTH;
        case VERTRES: return SCREEN_HEIGHT;
        default: return 0;
    }
}

UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* out) {
    if (dc && !findDc(dc.id)) return 0;
    if (!out) return 256;
    if (start >= 256) return 0;
    UINT n = std::min(count, 256 - start);
    for (UINT i = 0; i < n; ++i) {
        // The table holds 0x00RRGGBB, so red comes from the top of the three bytes; PALETTEENTRY
        // takes red first.
        DWORD c = display().table[start + i];
        out[i] = {BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0};
    }
    return n;
}

HBITMAP GetCurrentBitmap(HDC dc) {
    DcObject* d = findDc(dc.id);
    return d ? HBITMAP(d->bitmap) : HBITMAP();
}

HPALETTE GetCurrentPalette(HDC dc) {
    DcObject* d = findDc(dc.id);
    if (!d) return HPALETTE();
    // The context keeps the dead id; only the answer is replaced, in the same way as in paletteOf.
    if (!display().objects.find(d->palette)) return GetStockPalette();
    return HPALETTE(d->palette);
}

// ---------------------------------------------------------------------------
// Coordinates and clipping

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
    DcObject* d = findDc(dc.id);
    if (!d) return FALSE;
    if (previous) *previous = d->origin;
    // An existing clip does not move with the origin, because IntersectClipRect stores it in
    // device coordinates.
    d->origin = {x, y};
    return TRUE;
}

BOOL GetViewportOrgEx(HDC dc, POINT* out) {
    DcObject* d = findDc(dc.id);
    if (!d || !out) return FALSE;
    *out = d->origin;
    return TRUE;
}

BOOL DPtoLP(HDC dc, POINT* points, int count) {
    DcObject* d = findDc(dc.id);
    // A null array is fine when there are no points to convert. With the origin at (10, 20),
    // device point (15, 25) becomes logical (5, 5), and LPtoDP takes it back.
    if (!d || (!points && count > 0)) return FALSE;
    for (int i = 0; i < count; ++i) {
        points[i].x -= d->origin.x;
        points[i].y -= d->origin.y;
    }
    return TRUE;
}

BOOL LPtoDP(HDC dc, POINT* points, int count) {
    DcObject* d = findDc(dc.id);
    if (!d || (!points && count > 0)) return FALSE;
    for (int i = 0; i < count; ++i) {
        points[i].x += d->origin.x;
        points[i].y += d->origin.y;
    }
    return TRUE;
}

namespace detail {
// The area a context may draw on, in device coordinates.
RECT surfaceRect(const DcObject& dc) {
    if (!dc.memory) return RECT{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    Object* found = display().objects.find(dc.bitmap);
    if (!found) return RECT{};
    const auto& b = std::get<BitmapObject>(found->data);
    return RECT{0, 0, b.width, b.height};
}
RECT clipRect(const DcObject& dc) {
    RECT surface = surfaceRect(dc);
    // The clip is cut to the surface afresh on each call, because selecting another bitmap changes
    // the surface but leaves the stored clip alone. A clip set on a large bitmap must not reach
    // outside a smaller one selected later.
    if (!dc.clipped) return surface;
    RECT out;
    IntersectRect(&out, &surface, &dc.clip);
    return out;
}
}  // namespace detail

namespace {
// Callers add or subtract the origin in long long and then come here, so an extreme edge sticks at
// the limit and does not wrap round. With a 32-bit LONG, a right edge of 2147483647 moved by 10
// stays 2147483647.
LONG clampLong(long long v) {
    return LONG(std::clamp<long long>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}
int regionOf(const RECT& r) { return r.left < r.right && r.top < r.bottom ? SIMPLEREGION : NULLREGION; }
}  // namespace

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    DcObject* d = findDc(dc.id);
    if (!d) return RGN_ERROR;
    RECT wanted{clampLong((long long)left + d->origin.x), clampLong((long long)top + d->origin.y),
                clampLong((long long)right + d->origin.x), clampLong((long long)bottom + d->origin.y)};
    // Has to be taken before clipped is set, since the stored clip means nothing until then.
    // Starting from the current clip means repeated calls can only shrink the area.
    RECT current = clipRect(*d);
    IntersectRect(&d->clip, &current, &wanted);
    // Set even when nothing is left: the clip is then empty and blocks all drawing, until
    // SelectClipRgn lifts it.
    d->clipped = true;
    return regionOf(d->clip);
}

int SelectClipRgn(HDC dc, std::nullptr_t) {
    DcObject* d = findDc(dc.id);
    if (!d) return RGN_ERROR;
    // The old rectangle stays in clip but is ignored while this flag is false.
    d->clipped = false;
    return regionOf(surfaceRect(*d));
}

int GetClipBox(HDC dc, RECT* out) {
    DcObject* d = findDc(dc.id);
    if (!d || !out) return RGN_ERROR;
    RECT r = clipRect(*d);
    if (r.left >= r.right || r.top >= r.bottom) {
        *out = RECT{};
        return NULLREGION;
    }
    *out = RECT{clampLong((long long)r.left - d->origin.x), clampLong((long long)r.top - d->origin.y),
                clampLong((long long)r.right - d->origin.x), clampLong((long long)r.bottom - d->origin.y)};
    return SIMPLEREGION;
}

// ---------------------------------------------------------------------------
// Objects in general

int GetObject(HGDIOBJ object, int byteCount, void* out) {
    if (!object) return 0;
    Display& disp = display();
    Object* found = disp.objects.find(object.id);
    if (!found || found->kind == ObjectKind::DC) {
        countInvalid();
        return 0;
    }
    if (found->kind == ObjectKind::Bitmap) {
        if (!out) return int(sizeof(BITMAP));
        if (byteCount < int(sizeof(BITMAP))) return 0;
        const auto& b = std::get<BitmapObject>(found->data);
        BITMAP bm;
        bm.bmType = 0;
        bm.bmWidth = b.width;
        bm.bmHeight = b.height;
        // The padded row length, not the stored one: an 8-bit bitmap 5 pixels wide is stored in
        // rows of 5 bytes but reports 6. A buffer for GetBitmapBits has to be sized by this
        // figure.
        bm.bmWidthBytes = rowBytes(b.width, b.bitsPerPixel);
        bm.bmPlanes = 1;
        bm.bmBitsPixel = WORD(b.bitsPerPixel);
        bm.bmBits = nullptr;
        *static_cast<BITMAP*>(out) = bm;
        return int(sizeof(BITMAP));
    }
    // Contexts and bitmaps have been dealt with above, so this is a palette; it answers its number
    // of entries as one WORD.
    if (!out) return int(sizeof(WORD));
    if (byteCount < int(sizeof(WORD))) return 0;
    *static_cast<WORD*>(out) = WORD(std::get<PaletteObject>(found->data).entries.size());
    return int(sizeof(WORD));
}

BOOL DeleteObject(HGDIOBJ object) {
    if (!object) return FALSE;
    Display& disp = display();
    Object* found = disp.objects.find(object.id);
    if (!found || found->kind == ObjectKind::DC) {
        countInvalid();
        return FALSE;
    }
    if (found->stock) return FALSE;
    // Refusing a selected bitmap keeps a context's surface alive under it. A selected palette may
    // be deleted, since paletteOf, SelectPalette and GetCurrentPalette fall back to the stock one.
    if (found->kind == ObjectKind::Bitmap && std::get<BitmapObject>(found->data).selectedIn != 0)
        return FALSE;
    remove(object.id);
    return TRUE;
}

std::size_t LiveObjectCount(ObjectKind kind) { return display().live[std::size_t(kind)]; }
std::size_t InvalidHandleUses() { return display().invalidUses.load(std::memory_order_relaxed); }

// Restores the colour table, the palette mode and the nearest-colour caches only. Objects, their
// handles and both counters carry on unchanged.
void ResetDisplay() {
    display().colours->Reset();
    auto halftone = halftoneEntries();
    for (int i = 0; i < 256; ++i) display().table[i] = rgbOf(halftone[i]);
    display().paletteDisplay = true;
}

void SetPaletteDisplay(bool paletteDisplay) { display().paletteDisplay = paletteDisplay; }

// Points at the live table of 256 colours and not at a copy: the address stays the same, while the
// contents change with RealizePalette and ResetDisplay.
const DWORD* DisplayTable() { return display().table.data(); }

}  // namespace gdi
