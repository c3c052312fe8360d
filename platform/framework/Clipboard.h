// The clipboard, shaped as the program's code uses it: open on behalf of a
// window, empty it to become its owner, hand it a device bitmap, read its
// bitmap, close it again. The only format is CF_BITMAP, a device bitmap.
//
// Ownership: SetClipboardData takes the bitmap; the clipboard destroys it
// when it is emptied or replaced (also by another program). A bitmap from
// GetClipboardData stays the clipboard's and is valid until CloseClipboard.
//
// The system side sits behind ClipboardBackend (platform/qt: QtClipboard).
// Without one the clipboard is private to the process.
#pragma once

#include "platform/graphics/Types.h"

class CWnd;

constexpr UINT CF_BITMAP = 2;

// FALSE when the clipboard is already open or the system refuses it.
// A null owner opens it without an owner window.
BOOL OpenClipboard(CWnd* owner);
BOOL CloseClipboard();
// Drops what the clipboard holds and makes the opener its owner; FALSE when not open.
BOOL EmptyClipboard();
// Hands the bitmap to the clipboard, which owns it from then on. Answers the
// bitmap, or null when the clipboard is not open, the format is not
// CF_BITMAP or the bitmap cannot be taken: the caller then still owns it.
gdi::HBITMAP SetClipboardData(UINT format, gdi::HBITMAP bitmap);
// The clipboard's bitmap (not the caller's), or null. The data is read from
// the system once per opening, so it cannot change while the clipboard is open.
gdi::HBITMAP GetClipboardData(UINT format);
// Whether the clipboard offers a bitmap now; needs no opening.
BOOL IsClipboardFormatAvailable(UINT format);
// The window that emptied the clipboard last, while it is still the owner.
CWnd* GetClipboardOwner();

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
    // Offers the bitmap (still the framework's) to the system; false when it cannot.
    virtual bool Publish(gdi::HBITMAP bitmap) = 0;
    // Whether what was published last is still what the system clipboard holds.
    virtual bool StillOwner() const = 0;
    // Whether another program's data on the system clipboard can become a bitmap.
    virtual bool OffersForeignBitmap() const = 0;
    // A new bitmap (the caller's) from another program's data, or null.
    virtual gdi::HBITMAP FetchForeignBitmap() = 0;
};

// Installs the backend (not owned); null removes it. Either way the bitmap
// the clipboard holds is destroyed.
void AfxSetClipboardBackend(ClipboardBackend* backend);
ClipboardBackend* AfxGetClipboardBackend();
// The backend reports that another program took the system clipboard: the
// bitmap held for it is destroyed now rather than at the next look.
void AfxClipboardOwnershipLost();
