// Owning wrappers around the palette display's handles, shaped as the
// program's code uses them. Destroying a wrapper destroys the object it holds.
#pragma once

#include "platform/graphics/Gdi.h"

#include <optional>

namespace gdi {

class CGdiObject {
public:
    CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    virtual ~CGdiObject();

    BOOL Attach(HGDIOBJ object);  // FALSE when already holding one or given null
    HGDIOBJ Detach();             // hands the object out; the wrapper then holds none
    BOOL DeleteObject();          // destroys the held object; FALSE when none
    HGDIOBJ GetSafeHandle() const { return m_hObject; }

    HGDIOBJ m_hObject;
};

class CBitmap : public CGdiObject {
public:
    using CGdiObject::Attach;
    BOOL Attach(HBITMAP bitmap) { return CGdiObject::Attach(HGDIOBJ(bitmap)); }
    HBITMAP GetSafeHandle() const { return HBITMAP(m_hObject.id); }
    operator HBITMAP() const { return GetSafeHandle(); }
    BOOL CreateBitmapIndirect(const BITMAP* description);
    int GetBitmap(BITMAP* out) const;  // GetObject on the held bitmap
};

class CPalette : public CGdiObject {
public:
    using CGdiObject::Attach;
    BOOL Attach(HPALETTE palette) { return CGdiObject::Attach(HGDIOBJ(palette)); }
    HPALETTE GetSafeHandle() const { return HPALETTE(m_hObject.id); }
    operator HPALETTE() const { return GetSafeHandle(); }
    BOOL CreatePalette(const LOGPALETTE* description);
    BOOL CreateHalftonePalette(class CDC* dc);
    int GetEntryCount() const;
};

// A device context. The wrapper deletes a context it created itself
// (CreateCompatibleDC); an attached context is only detached.
class CDC {
public:
    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    BOOL Attach(HDC dc);
    HDC Detach();
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    BOOL CreateCompatibleDC(CDC* reference);  // null: compatible with the screen
    BOOL DeleteDC();

    HGDIOBJ SelectObject(HGDIOBJ object);
    HGDIOBJ SelectObject(CBitmap* bitmap) { return SelectObject(HGDIOBJ(bitmap->GetSafeHandle())); }
    HPALETTE SelectPalette(HPALETTE palette, BOOL forceBackground);
    HPALETTE SelectPalette(CPalette* palette, BOOL forceBackground) {
        return SelectPalette(palette ? palette->GetSafeHandle() : HPALETTE(), forceBackground);
    }
    UINT RealizePalette();
    int GetDeviceCaps(int index) const;

    BOOL BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int zoom, DWORD rop);
    void FillSolidRect(const RECT* rect, COLORREF colour);
    POINT SetViewportOrg(int x, int y);
    POINT GetViewportOrg() const;
    void DPtoLP(POINT* points, int count = 1) const;
    void LPtoDP(POINT* points, int count = 1) const;
    int GetClipBox(RECT* out) const;
    int IntersectClipRect(int left, int top, int right, int bottom);

    HDC m_hDC;

protected:
    bool m_bOwned = false;  // created here, so deleted here
};

// Selects a bitmap into a memory context, or a palette into a context (not
// realised), for one scope, and selects what was there before back at its
// end: a bitmap cannot be destroyed while it is selected. When the selection
// fails nothing is selected back.
class CSelection {
public:
    CSelection(CDC& dc, HBITMAP bitmap);
    CSelection(CDC& dc, CPalette* palette);  // a null palette selects nothing
    ~CSelection();
    CSelection(const CSelection&) = delete;
    CSelection& operator=(const CSelection&) = delete;
    bool IsSelected() const { return bool(m_previous); }

private:
    CDC& m_dc;
    HGDIOBJ m_previous;
    bool m_palette;
};

// A true-colour surface that drawing goes onto before its pixels are shown,
// printed or written out: a 32-bit bitmap, 0x00RRGGBB pixels, rows top-down.
class CSurface {
public:
    // A new bitmap unless one of this size is held already (its pixels are
    // then kept); FALSE, with none held, when none can be had.
    BOOL Create(int width, int height);
    HBITMAP GetSafeHandle() const { return m_bitmap.GetSafeHandle(); }
    int GetWidth() const { return m_size.cx; }
    int GetHeight() const { return m_size.cy; }

private:
    CBitmap m_bitmap;
    SIZE m_size;
};

// A memory context drawing on a surface while it lives, the area given
// first filled with the window colour. IsReady() is false when no context
// could be had or the surface holds no bitmap; nothing is drawn then.
class CSurfaceDC : public CDC {
public:
    CSurfaceDC(CSurface& surface, const RECT& erase);
    ~CSurfaceDC() override;
    bool IsReady() const { return m_selection && m_selection->IsSelected(); }

private:
    std::optional<CSelection> m_selection;
};

}  // namespace gdi
