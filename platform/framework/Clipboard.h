// The clipboard, shaped as the program's code uses it: open on behalf of a
// window, empty it to become its owner, hand it a device bitmap, read its
// bitmap, close it again. The only format is CF_BITMAP, a device bitmap; an
// 8-bit one may carry the colours its pixel values mean, and another
// program's PNG or BMP image comes as its file's bytes, for the program's
// own readers. The clipboard may also hold several bitmaps at once, in
// order, sharing those colours: the first of them is the CF_BITMAP.
//
// Ownership: SetClipboardData takes the bitmap; the clipboard destroys it
// when it is emptied or replaced (also by another program). A bitmap from
// GetClipboardData stays the clipboard's and is valid until CloseClipboard.
//
// The system side sits behind ClipboardBackend (platform/qt: QtClipboard).
// Without one the clipboard is private to the process.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/Types.h"

class CWnd;

constexpr UINT CF_BITMAP = 2;

// The colours an 8-bit bitmap's pixel values mean: 0x00RRGGBB by value.
using ClipboardColours = std::array<std::uint32_t, 256>;

// FALSE when the clipboard is already open or the system refuses it.
// A null owner opens it without an owner window.
BOOL OpenClipboard(CWnd* owner);
BOOL CloseClipboard();
// Drops what the clipboard holds and makes the opener its owner; FALSE when not open.
BOOL EmptyClipboard();
// Hands the bitmap to the clipboard, which owns it from then on, with the
// colours its 8-bit pixel values mean when given. Answers the bitmap, or null
// when the clipboard is not open, the format is not CF_BITMAP or the bitmap
// cannot be taken: the caller then still owns it.
gdi::HBITMAP SetClipboardData(UINT format, gdi::HBITMAP bitmap, const ClipboardColours* colours = nullptr);
// Hands several bitmaps (at least one, each once) to the clipboard in one go,
// as SetClipboardData hands one: all of them the clipboard's on TRUE, all
// still the caller's on FALSE.
BOOL SetClipboardBitmaps(std::span<const gdi::HBITMAP> bitmaps, const ClipboardColours* colours = nullptr);
// The clipboard's bitmap (not the caller's), or null. The data is read from
// the system once per opening, so it cannot change while the clipboard is open.
gdi::HBITMAP GetClipboardData(UINT format);
// Every bitmap the clipboard holds, in order, the one GetClipboardData
// answers first; the clipboard's, valid until CloseClipboard. Empty when it
// holds none.
std::vector<gdi::HBITMAP> GetClipboardBitmaps();
// The colours that came with the bitmaps GetClipboardData and
// GetClipboardBitmaps answer, or null.
const ClipboardColours* GetClipboardColours();
// Why what another editor put on the clipboard cannot be pasted, as a
// sentence, when it offered bitmaps whose data turned out malformed; else
// empty. Nothing else is offered then.
std::string GetClipboardRefusal();
// Another program's PNG or BMP image, as its file's bytes, when the clipboard
// offers that and no bitmap; else empty. Valid until CloseClipboard.
std::span<const std::uint8_t> GetClipboardImageFile();
// Whether the clipboard offers a bitmap now; needs no opening.
BOOL IsClipboardFormatAvailable(UINT format);

// What another program offers: bitmaps (the receiver's; several only from
// another editor) with the colours when they came with them, or an image
// file's bytes, or the reason why its bitmaps cannot be had.
struct ForeignClipboardData {
    std::vector<gdi::HBITMAP> bitmaps;
    std::optional<ClipboardColours> colours;
    std::vector<std::uint8_t> imageFile;
    std::string refusal;
};

// The system clipboard. The framework keeps the bitmap it was given; the
// backend offers it to the system and reads what other programs offer.
class ClipboardBackend {
public:
    virtual ~ClipboardBackend() = default;
    // FALSE when the system clipboard cannot be had now.
    virtual bool Open() { return true; }
    virtual void Close() {}
    // The system clipboard becomes empty.
    virtual void Clear() = 0;
    // Offers the bitmaps (still the framework's, one or more) to the system,
    // with their colours when known; false when it cannot.
    virtual bool Publish(std::span<const gdi::HBITMAP> bitmaps, const ClipboardColours* colours) = 0;
    // Whether what was published last is still what the system clipboard holds.
    virtual bool StillOwner() const = 0;
    // Whether another program's data on the system clipboard can become a bitmap.
    virtual bool OffersForeignBitmap() const = 0;
    // Another program's data: new bitmaps (the caller's), or an image file's
    // bytes, or a refusal; none of them when there is nothing to paste.
    virtual ForeignClipboardData FetchForeignData() = 0;
};

// Installs the backend (not owned); null removes it. Either way the bitmap
// the clipboard holds is destroyed.
void AfxSetClipboardBackend(ClipboardBackend* backend);
ClipboardBackend* AfxGetClipboardBackend();
// The backend reports that another program took the system clipboard: the
// bitmap held for it is destroyed now rather than at the next look.
void AfxClipboardOwnershipLost();
