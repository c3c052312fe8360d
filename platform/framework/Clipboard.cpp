// The clipboard's state on this side of the backend: whether it is open,
// who owns it, the bitmap it was given and the bitmap read from another
// program for the current opening.
#include "platform/framework/Clipboard.h"

namespace {

struct ClipboardState {
    ClipboardBackend* backend = nullptr;
    bool open = false;
    CWnd* opener = nullptr;
    CWnd* owner = nullptr;
    gdi::HBITMAP held;      // given by SetClipboardData, the clipboard's
    std::optional<ClipboardColours> heldColours;
    ForeignClipboardData snapshot;  // another program's data for this opening; its bitmap the clipboard's
    bool looked = false;    // GetClipboardData has decided for this opening
    bool heldInUse = false; // this opening answered `held`
    bool dropHeldAtClose = false;
};

// Plain data, so nothing runs at exit after the display is gone.
ClipboardState& state() {
    static ClipboardState s;
    return s;
}

void destroy(gdi::HBITMAP& bitmap) {
    if (bitmap) gdi::DeleteObject(bitmap);
    bitmap = gdi::HBITMAP();
}

void dropHeld() {
    ClipboardState& s = state();
    destroy(s.held);
    s.heldColours.reset();
    s.owner = nullptr;
    s.heldInUse = false;
    s.dropHeldAtClose = false;
}

void dropSnapshot() {
    ClipboardState& s = state();
    destroy(s.snapshot.bitmap);
    s.snapshot = {};
    s.looked = false;
    s.heldInUse = false;
}

// The held bitmap counts only while the system clipboard still shows it.
bool heldIsCurrent() {
    ClipboardState& s = state();
    if (!s.held) return false;
    if (s.heldInUse) return true;  // answered in this opening: stays until closed
    if (s.backend && !s.backend->StillOwner()) {
        dropHeld();
        return false;
    }
    return true;
}

bool isBitmap(gdi::HBITMAP bitmap) {
    gdi::BITMAP bm;
    return bitmap && gdi::GetObject(bitmap, sizeof(bm), &bm) == int(sizeof(bm));
}

}  // namespace

BOOL OpenClipboard(CWnd* owner) {
    ClipboardState& s = state();
    if (s.open) return FALSE;
    if (s.backend && !s.backend->Open()) return FALSE;
    s.open = true;
    s.opener = owner;
    s.looked = false;
    s.heldInUse = false;
    return TRUE;
}

BOOL CloseClipboard() {
    ClipboardState& s = state();
    if (!s.open) return FALSE;
    dropSnapshot();
    if (s.dropHeldAtClose) dropHeld();
    if (s.backend) s.backend->Close();
    s.open = false;
    s.opener = nullptr;
    return TRUE;
}

BOOL EmptyClipboard() {
    ClipboardState& s = state();
    if (!s.open) return FALSE;
    dropSnapshot();
    dropHeld();
    if (s.backend) s.backend->Clear();
    s.owner = s.opener;
    s.looked = true;  // nothing to read until something is set
    return TRUE;
}

gdi::HBITMAP SetClipboardData(UINT format, gdi::HBITMAP bitmap, const ClipboardColours* colours) {
    ClipboardState& s = state();
    if (!s.open || format != CF_BITMAP || !isBitmap(bitmap)) return gdi::HBITMAP();
    if (bitmap == s.held) return bitmap;
    if (s.backend && !s.backend->Publish(bitmap, colours)) return gdi::HBITMAP();
    CWnd* owner = s.owner;
    dropSnapshot();
    dropHeld();
    s.held = bitmap;
    if (colours) s.heldColours = *colours;
    s.owner = owner;
    return bitmap;
}

namespace {

// Decides once per opening what the clipboard holds: our own bitmap while
// the system still shows it, else what another program offers.
void look() {
    ClipboardState& s = state();
    if (s.looked) return;
    s.looked = true;
    if (heldIsCurrent())
        s.heldInUse = true;
    else if (s.backend)
        s.snapshot = s.backend->FetchForeignData();
}

}  // namespace

gdi::HBITMAP GetClipboardData(UINT format) {
    ClipboardState& s = state();
    if (!s.open || format != CF_BITMAP) return gdi::HBITMAP();
    look();
    if (s.heldInUse) return s.held;
    if (s.snapshot.bitmap) return s.snapshot.bitmap;
    return heldIsCurrent() ? s.held : gdi::HBITMAP();  // set during this opening
}

const ClipboardColours* GetClipboardColours() {
    ClipboardState& s = state();
    const gdi::HBITMAP bitmap = GetClipboardData(CF_BITMAP);
    if (!bitmap) return nullptr;
    if (bitmap == s.held) return s.heldColours ? &*s.heldColours : nullptr;
    return s.snapshot.colours ? &*s.snapshot.colours : nullptr;
}

std::span<const std::uint8_t> GetClipboardImageFile() {
    ClipboardState& s = state();
    if (!s.open) return {};
    look();
    if (s.heldInUse || s.snapshot.bitmap) return {};
    return s.snapshot.imageFile;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    ClipboardState& s = state();
    if (format != CF_BITMAP) return FALSE;
    if (heldIsCurrent()) return TRUE;
    if (s.open && s.looked) return s.snapshot.bitmap || !s.snapshot.imageFile.empty() ? TRUE : FALSE;
    return s.backend && s.backend->OffersForeignBitmap() ? TRUE : FALSE;
}

void AfxSetClipboardBackend(ClipboardBackend* backend) {
    ClipboardState& s = state();
    dropSnapshot();
    dropHeld();
    s.backend = backend;
}

ClipboardBackend* AfxGetClipboardBackend() { return state().backend; }

void AfxClipboardOwnershipLost() {
    ClipboardState& s = state();
    if (!s.held) return;
    if (s.open && s.heldInUse)
        s.dropHeldAtClose = true;  // the current paste still reads it
    else
        dropHeld();
}
