// Internal state of the palette display: the object table behind the handles,
// the colour table, and helpers shared by the display's source files.
// Objects are made and destroyed on the one user-interface thread, and
// nothing here is locked; look-ups may run on several threads while none is
// made or destroyed (a save gathering its entries).
#pragma once

#include "platform/graphics/Gdi.h"
#include "platform/graphics/PixelStorage.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <variant>
#include <vector>

namespace gdi::detail {

// Storage whose bytes are left as they are when it grows: pixels that are
// about to be written in full are not cleared first.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind { using other = UninitialisedAllocator<U>; };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) { ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...); }
};
using PixelBytes = std::vector<BYTE, UninitialisedAllocator<BYTE>>;

// Pixel storage of a device bitmap: rows top-down, widthBytes long, with no
// filler (GetBitmapBits and GetObject pad the rows to rowBytes, an even count):
//   1 bpp: bit 7 of a byte is the leftmost pixel; widthBytes = (w + 7) / 8
//   8 bpp: one slot index per byte;              widthBytes = w
//  32 bpp: 0x00RRGGBB little-endian (B, G, R, 0); widthBytes = 4 * w
struct BitmapObject {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 8;
    LONG widthBytes = 0;
    PixelStorage bits;
    std::uint32_t selectedIn = 0;  // the memory context holding it, 0 for none
};

struct PaletteObject {
    std::vector<PALETTEENTRY> entries;
};

struct DcObject {
    bool memory = false;          // false: the screen, which has no pixels of its own
    std::uint32_t bitmap = 0;     // selected bitmap (memory contexts)
    std::uint32_t palette = 0;    // selected palette
    bool background = false;      // the palette was selected with force-background
    POINT origin;                 // viewport origin: device = logical + origin
    bool clipped = false;
    RECT clip;                    // device coordinates, valid when clipped
};

struct Object {
    ObjectKind kind = ObjectKind::Bitmap;
    bool stock = false;
    std::variant<BitmapObject, PaletteObject, DcObject> data;
};

// The objects behind the handles, in slots that never move. A handle is
// (slot + 1) << 8 | the slot's generation: a freed slot comes back with its
// generation one up, the lowest free slot first (a batch of objects gets
// ascending handles), and is retired after 256 uses, so that no handle is
// ever handed out twice and a stale one finds nothing.
class ObjectTable {
public:
    ObjectTable() = default;
    ~ObjectTable();
    ObjectTable(const ObjectTable&) = delete;
    ObjectTable& operator=(const ObjectTable&) = delete;

    // The live object of a handle; null for null, dead and foreign ones.
    Object* find(std::uint32_t id) {
        const std::uint32_t index = (id >> kGenerationBits) - 1;  // null wraps past every slot
        if (index >= m_used) return nullptr;
        Slot& slot = slotAt(index);
        return slot.live && slot.generation == (id & kGenerationMask) ? &slot.object : nullptr;
    }
    // Its new handle, or 0 when the handles are exhausted; where it now lives
    // in *placed, when asked. Raises std::bad_alloc.
    std::uint32_t add(Object&& object, Object** placed = nullptr);
    void remove(std::uint32_t id);  // a dead handle is ignored

    // Room for count more objects, made now. Answers the memory of the
    // slots that were never used among them, in the order they will be
    // taken (after the freed ones), so that another thread can fault its
    // pages in meanwhile. Raises std::bad_alloc.
    std::vector<std::span<BYTE>> reserve(std::size_t count);
    std::size_t freeCount() const { return m_freeCount; }
    static std::size_t slotBytes();

private:
    static constexpr unsigned kGenerationBits = 8;
    static constexpr std::uint32_t kGenerationMask = (1u << kGenerationBits) - 1;
    static constexpr unsigned kChunkBits = 10;
    static constexpr std::uint32_t kChunkSlots = 1u << kChunkBits;
    static constexpr std::uint32_t kMaxSlots = ~std::uint32_t(0) >> kGenerationBits;
    // The object is there only while the slot is live: a new chunk is not
    // filled with empty objects, and a freed slot keeps none.
    struct Slot {
        Slot() {}
        ~Slot() {
            if (live) std::destroy_at(&object);
        }
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        union {
            Object object;
        };
        std::uint8_t generation = 0;
        bool live = false;
    };
    // A chunk's slots are made as they are first handed out, so that its
    // pages are first touched there (or by whoever faults them in ahead).
    struct alignas(Slot) SlotBytes {
        std::byte bytes[sizeof(Slot)];
    };
    Slot& slotAt(std::uint32_t index) {
        return *std::launder(reinterpret_cast<Slot*>(&m_chunks[index >> kChunkBits][index & (kChunkSlots - 1)]));
    }
    // The lowest freed slot, found a word at a time: a bit per slot, and a
    // bit per word of those that has one set. Taking and freeing cost the
    // same however many slots are free (a whole library closed, then another opened).
    std::uint32_t takeLowestFree();
    bool listFree(std::uint32_t index);  // false when there is no room to list it

    std::vector<std::unique_ptr<SlotBytes[]>> m_chunks;
    std::uint32_t m_used = 0;                 // slots ever handed out, and made
    std::vector<std::uint64_t> m_freeSlots;   // bit k: slot k is free
    std::vector<std::uint64_t> m_freeWords;   // bit k: word k of m_freeSlots is not empty
    std::uint32_t m_freeCount = 0;
    std::uint32_t m_lowestWord = 0;           // no word below this one of m_freeWords has a bit set
};

class NearestColourService;

struct Display {
    Display();
    ~Display();
    std::unique_ptr<NearestColourService> colours;  // caches of the nearest-colour questions
    ObjectTable objects;
    std::array<DWORD, 256> table{};  // 0x00RRGGBB per slot
    bool paletteDisplay = true;
    std::array<std::size_t, 3> live{};
    std::atomic<std::size_t> invalidUses{0};  // counted by look-ups, which may run on several threads at once
    std::uint32_t stockPalette = 0;
    std::uint32_t stockBitmap = 0;
};

Display& display();

// Handle look-up. A null id answers null silently; a dead or foreign id
// answers null and is counted as an invalid use.
Object* find(std::uint32_t id, ObjectKind kind);
BitmapObject* findBitmap(std::uint32_t id);
PaletteObject* findPalette(std::uint32_t id);
DcObject* findDc(std::uint32_t id);
void countInvalid();
// Adds an object and answers its new id, or 0 when ids are exhausted.
std::uint32_t add(Object object, Object** placed = nullptr);
void remove(std::uint32_t id);

// Colours.
std::array<PALETTEENTRY, 256> halftoneEntries();
std::array<PALETTEENTRY, 20> standardEntries();
int standardSlot(int entry);  // slot of entry j of the default palette
inline DWORD rgbOf(const PALETTEENTRY& e) {
    return DWORD(e.peRed) << 16 | DWORD(e.peGreen) << 8 | e.peBlue;
}
inline DWORD rgbOf(COLORREF c) {
    return DWORD(GetRValue(c)) << 16 | DWORD(GetGValue(c)) << 8 | GetBValue(c);
}
inline COLORREF colorrefOf(DWORD rgb) { return RGB(BYTE(rgb >> 16), BYTE(rgb >> 8), BYTE(rgb)); }

// Candidate colours for mapping: slots in ascending order with their colours.
struct ColourSet {
    int count = 0;
    std::array<int, 256> slot{};
    std::array<DWORD, 256> rgb{};
    std::array<std::int16_t, 256> position;  // where a slot sits in the set, -1 for absent
    ColourSet() { position.fill(-1); }
    void add(int s, DWORD colour) {
        slot[count] = s;
        rgb[count] = colour;
        position[s] = std::int16_t(count++);
    }
    bool operator==(const ColourSet&) const = default;
};
// The palette selected in dc (the default palette when none is, or when it is gone).
std::uint32_t paletteOf(const DcObject* dc);
// The nearest rule over a set: the own slot when it holds the colour exactly
// (ownSlot -1 skips that), else smallest squared distance, ties to the lowest slot.
int nearestInSet(const ColourSet& set, DWORD rgb, int ownSlot);
int distance(DWORD a, DWORD b);  // squared RGB distance

// Device rectangles of a context: its surface, and the surface cut to its clip.
RECT surfaceRect(const DcObject& dc);
RECT clipRect(const DcObject& dc);

// Creates a zeroed bitmap object (left uncleared when the caller writes every
// byte, its storage then taken from block where it fits), or answers false
// for refused sizes.
bool makeBitmap(int width, int height, int bitsPerPixel, BitmapObject& out, bool cleared = true,
                PageBlock* block = nullptr);
// The row length the platform hands rows out in (GetBitmapBits, bmWidthBytes).
LONG rowBytes(int width, int bitsPerPixel);
// The row length of the storage.
LONG storedRowBytes(int width, int bitsPerPixel);

}  // namespace gdi::detail
