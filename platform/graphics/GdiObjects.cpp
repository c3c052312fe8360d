/*
 * Ties the lifetime of display objects to C++ scopes by forwarding to the handle functions and
 * remembering what has to be undone. CGdiObject holds one bitmap or palette and destroys it at the
 * end; CDC does the same for a context, but only when it made the context itself. CSelection puts
 * an object into a context and selects the earlier one back when it ends. CSurfaceDC joins these
 * for a CSurface: context first, then selection, then the fill, undone in reverse because a bitmap
 * still selected into a context cannot be destroyed.
 */
#include "platform/graphics/GdiObjects.h"

#include "platform/graphics/DisplayState.h"

namespace gdi {

namespace {
// Contexts share the object table with bitmaps and palettes, so finding the id is not enough: the
// kind has to be checked too.
bool isLiveGdiObject(HGDIOBJ object) {
    const detail::Object* found = detail::display().objects.find(object.id);
    return found && found->kind != ObjectKind::DC;
}
}  // namespace

CGdiObject::~CGdiObject() {
    if (m_hObject) gdi::DeleteObject(m_hObject);
}

// Takes ownership only of a live bitmap or palette. A refused handle stays with the caller.
BOOL CGdiObject::Attach(HGDIOBJ object) {
    if (m_hObject || !object) return FALSE;
    if (!isLiveGdiObject(object)) {
        detail::countInvalid();
        return FALSE;
    }
    m_hObject = object;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ object = m_hObject;
    m_hObject = HGDIOBJ();
    return object;
}

// A bitmap still selected into a context cannot be destroyed; the wrapper then
// keeps it, so that a later call or the destructor can still destroy it.
BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    BOOL done = gdi::DeleteObject(m_hObject);
    // The handle is dropped also when destruction failed because the object was already dead;
    // holding on would only repeat the failure.
    if (done || !isLiveGdiObject(m_hObject)) m_hObject = HGDIOBJ();
    return done;
}

BOOL CBitmap::CreateBitmapIndirect(const BITMAP* description) {
    // Checked before anything is created: Attach would refuse a second object, and the new bitmap
    // would then have no owner.
    if (m_hObject) return FALSE;
    return Attach(gdi::CreateBitmapIndirect(description));
}

int CBitmap::GetBitmap(BITMAP* out) const {
    if (!m_hObject || !out) return 0;
    return gdi::GetObject(m_hObject, int(sizeof(BITMAP)), out);
}

BOOL CPalette::CreatePalette(const LOGPALETTE* description) {
    if (m_hObject) return FALSE;
    return Attach(gdi::CreatePalette(description));
}

BOOL CPalette::CreateHalftonePalette(CDC* dc) {
    if (m_hObject) return FALSE;
    return Attach(gdi::CreateHalftonePalette(dc ? dc->GetSafeHdc() : HDC()));
}

int CPalette::GetEntryCount() const {
    WORD count = 0;
    if (!m_hObject || gdi::GetObject(m_hObject, int(sizeof(count)), &count) == 0) return 0;
    return count;
}

CDC::~CDC() {
    if (m_hDC && m_bOwned) gdi::DeleteDC(m_hDC);
}

BOOL CDC::Attach(HDC dc) {
    if (m_hDC || !dc) return FALSE;
    // The context still belongs to whoever attached it, so m_bOwned stays false and the destructor
    // leaves it alone.
    m_hDC = dc;
    m_bOwned = false;
    return TRUE;
}

// After this the caller has to delete a context that CreateCompatibleDC made, since the destructor
// no longer knows it.
HDC CDC::Detach() {
    HDC dc = m_hDC;
    m_hDC = HDC();
    m_bOwned = false;
    return dc;
}

BOOL CDC::CreateCompatibleDC(CDC* reference) {
    if (m_hDC) return FALSE;
    HDC dc = gdi::CreateCompatibleDC(reference ? reference->GetSafeHdc() : HDC());
    if (!dc) return FALSE;
    m_hDC = dc;
    m_bOwned = true;
    return TRUE;
}

BOOL CDC::DeleteDC() {
    if (!m_hDC) return FALSE;
    BOOL done = gdi::DeleteDC(m_hDC);
    m_hDC = HDC();
    m_bOwned = false;
    return done;
}

HGDIOBJ CDC::SelectObject(HGDIOBJ object) { return gdi::SelectObject(m_hDC, object); }

HPALETTE CDC::SelectPalette(HPALETTE palette, BOOL forceBackground) {
    return gdi::SelectPalette(m_hDC, palette, forceBackground);
}

UINT CDC::RealizePalette() { return gdi::RealizePalette(m_hDC); }

int CDC::GetDeviceCaps(int index) const { return gdi::GetDeviceCaps(m_hDC, index); }

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop) {
    return gdi::BitBlt(m_hDC, x, y, width, height, src ? src->GetSafeHdc() : HDC(), xSrc, ySrc, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int zoom, DWORD rop) {
    return gdi::StretchBlt(m_hDC, x, y, width, height, src ? src->GetSafeHdc() : HDC(), xSrc, ySrc, zoom, rop);
}

void CDC::FillSolidRect(const RECT* rect, COLORREF colour) { gdi::FillSolidRect(m_hDC, rect, colour); }

POINT CDC::SetViewportOrg(int x, int y) {
    POINT previous;
    gdi::SetViewportOrgEx(m_hDC, x, y, &previous);
    return previous;
}

POINT CDC::GetViewportOrg() const {
    POINT origin;
    gdi::GetViewportOrgEx(m_hDC, &origin);
    return origin;
}

void CDC::DPtoLP(POINT* points, int count) const { gdi::DPtoLP(m_hDC, points, count); }
void CDC::LPtoDP(POINT* points, int count) const { gdi::LPtoDP(m_hDC, points, count); }
int CDC::GetClipBox(RECT* out) const { return gdi::GetClipBox(m_hDC, out); }

int CDC::IntersectClipRect(int left, int top, int right, int bottom) {
    return gdi::IntersectClipRect(m_hDC, left, top, right, bottom);
}


CSelection::CSelection(CDC& dc, HBITMAP bitmap) : m_dc(dc), m_palette(false) {
    // A null answer means that nothing was selected, so m_previous is both the object to restore
    // and the sign of success.
    m_previous = dc.SelectObject(HGDIOBJ(bitmap));
}

CSelection::CSelection(CDC& dc, CPalette* palette) : m_dc(dc), m_palette(true) {
    if (palette) m_previous = dc.SelectPalette(palette, FALSE);
}

CSelection::~CSelection() {
    if (!m_previous) return;
    // m_previous is an untyped handle, so the flag set by the constructor decides which call takes
    // it back.
    if (m_palette)
        m_dc.SelectPalette(HPALETTE(m_previous.id), FALSE);
    else
        m_dc.SelectObject(m_previous);
}

BOOL CSurface::Create(int width, int height) {
    if (m_bitmap.GetSafeHandle() && m_size.cx == width && m_size.cy == height) return TRUE;
    m_bitmap.DeleteObject();
    // Cleared before the attempt, so that a failure leaves a size of 0 x 0 and not that of the
    // bitmap just given up.
    m_size = SIZE{};
    if (!m_bitmap.Attach(gdi::CreateBitmap(width, height, 1, 32, nullptr))) return FALSE;
    m_size = SIZE{width, height};
    return TRUE;
}

CSurfaceDC::CSurfaceDC(CSurface& surface, const RECT& erase) {
    if (!surface.GetSafeHandle() || !CreateCompatibleDC(nullptr)) return;
    // Built only now, because CSelection selects in its constructor and needs the context to
    // exist; hence the optional.
    m_selection.emplace(*this, surface.GetSafeHandle());
    if (m_selection->IsSelected()) FillSolidRect(&erase, COLOR_WINDOW_RGB);
}

// The surface goes back out of the context before the context is deleted.
CSurfaceDC::~CSurfaceDC() { m_selection.reset(); }

}  // namespace gdi
