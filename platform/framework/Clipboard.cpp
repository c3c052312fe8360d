// The clipboard's state on this side of the backend: whether it is open,
// who owns it, the bitmaps it was given and the bitmaps read from another
// program for the current opening.
#include "platform/framework/Clipboard.h"

#include <algorithm>

namespace {

struct ClipboardState {
    ClipboardBackend* backend = nullptr;
    bool open = false;
    CWnd* opener = nullptr;
    CWnd* owner = nullptr;
    std::vector<gdi::HBITMAP> held;  // given by SetClipboardBitmaps, the clipboard's; the first is CF_BITMAP
    std::optional<ClipboardColours> heldColours;
    ForeignClipboardData snapshot;  // another program's data for this opening; its bitmaps the clipboard's
    bool looked = false;    // GetClipboardData has decided for this opening
    bool heldInUse = false; // this opening answered `held`
    bool dropHeldAtClose = false;
};

// Plain data, so nothing runs at exit after the display is gone.
ClipboardState& state() {
    static ClipboardState s;
    return s;
}

void destroy(std::vector<gdi::HBITMAP>& bitmaps) {
    for (gdi::HBITMAP bitmap : bitmaps)
        if (bitmap) gdi::DeleteObject(bitmap);
    bitmaps.clear();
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
    destroy(s.snapshot.bitmaps);
    s.snapshot = {};
    s.looked = false;
    s.heldInUse = false;
}

// The held bitmap counts only while the system clipboard still shows it.
bool heldIsCurrent() {
    ClipboardState& s = state();
    if (s.held.empty()) return false;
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
    if (format != CF_BITMAP) return gdi::HBITMAP();
    return SetClipboardBitmaps(std::span(&bitmap, 1), colours) ? bitmap : gdi::HBITMAP();
}

BOOL SetClipboardBitmaps(std::span<const gdi::HBITMAP> bitmaps, const ClipboardColours* colours) {
    ClipboardState& s = state();
    if (!s.open || bitmaps.empty() || !std::ranges::all_of(bitmaps, isBitmap)) return FALSE;
    std::vector<std::uint32_t> given;  // sorted: each bitmap once, and what stays held
    given.reserve(bitmaps.size());
    for (gdi::HBITMAP b : bitmaps) given.push_back(b.id);
    std::ranges::sort(given);
    if (std::ranges::adjacent_find(given) != given.end()) return FALSE;
    if (std::ranges::equal(bitmaps, s.held)) return TRUE;
    std::vector<gdi::HBITMAP> next(bitmaps.begin(), bitmaps.end());  // before anything changes
    if (s.backend && !s.backend->Publish(bitmaps, colours)) return FALSE;
    CWnd* owner = s.owner;
    dropSnapshot();
    // What was held and is given again is the clipboard's still: it stays alive.
    std::erase_if(s.held, [&](gdi::HBITMAP b) { return std::ranges::binary_search(given, b.id); });
    dropHeld();
    s.held = std::move(next);
    if (colours) s.heldColours = *colours;
    s.owner = owner;
    return TRUE;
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

// The bitmaps the clipboard holds for this opening; empty when none.
const std::vector<gdi::HBITMAP>& currentBitmaps() {
    static const std::vector<gdi::HBITMAP> none;
    ClipboardState& s = state();
    if (!s.open) return none;
    look();
    if (s.heldInUse) return s.held;
    if (!s.snapshot.bitmaps.empty()) return s.snapshot.bitmaps;
    return heldIsCurrent() ? s.held : none;  // set during this opening
}

}  // namespace

gdi::HBITMAP GetClipboardData(UINT format) {
    const std::vector<gdi::HBITMAP>& bitmaps = currentBitmaps();
    return format != CF_BITMAP || bitmaps.empty() ? gdi::HBITMAP() : bitmaps.front();
}

std::vector<gdi::HBITMAP> GetClipboardBitmaps() { return currentBitmaps(); }

const ClipboardColours* GetClipboardColours() {
    ClipboardState& s = state();
    const gdi::HBITMAP bitmap = GetClipboardData(CF_BITMAP);
    if (!bitmap) return nullptr;
    if (!s.held.empty() && bitmap == s.held.front()) return s.heldColours ? &*s.heldColours : nullptr;
    return s.snapshot.colours ? &*s.snapshot.colours : nullptr;
}

std::string GetClipboardRefusal() {
    ClipboardState& s = state();
    if (!s.open) return {};
    look();
    return s.heldInUse ? std::string() : s.snapshot.refusal;
}

std::span<const std::uint8_t> GetClipboardImageFile() {
    ClipboardState& s = state();
    if (!s.open) return {};
    look();
    if (s.heldInUse || !s.snapshot.bitmaps.empty()) return {};
    return s.snapshot.imageFile;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    ClipboardState& s = state();
    if (format != CF_BITMAP) return FALSE;
    if (heldIsCurrent()) return TRUE;
    if (s.open && s.looked)
        return !s.snapshot.bitmaps.empty() || !s.snapshot.imageFile.empty() || !s.snapshot.refusal.empty() ? TRUE
                                                                                                           : FALSE;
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
    if (s.held.empty()) return;
    if (s.open && s.heldInUse)
        s.dropHeldAtClose = true;  // the current paste still reads it
    else
        dropHeld();
}
