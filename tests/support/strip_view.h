// The strip view without a window system: library entries of known size and
// colour, a view on a window whose invalidations are counted, and reading the
// pixels a view paints.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/ZEBkitDoc.h"
#include "platform/framework/Backend.h"
#include "platform/graphics/Gdi.h"
#include "view/ZEBkitView.h"

namespace zebtest {

// An 8-bit entry of w x h pixels, every pixel the palette index `fill`.
inline gdi::HBITMAP MakeSolidEntry(int w, int h, gdi::BYTE fill) {
    const int stride = (w + 1) & ~1;  // rows are padded to an even length
    std::vector<gdi::BYTE> bits(std::size_t(stride) * h, fill);
    return gdi::CreateBitmap(w, h, 1, 8, bits.data());
}

// The fill index of entry k, which names the entry in the order tests.
inline gdi::BYTE EntryTag(const CZEBkitDoc& doc, int k) { return gdi::BitmapData(*doc.m_bitmaps[k])[0]; }

// The entries' tags as letters: 1 -> "A", 2 -> "B" ...
inline std::string Order(const CZEBkitDoc& doc) {
    std::string s;
    for (int k = 0; k < doc.m_bitmaps.GetSize(); ++k) s += char('A' + EntryTag(doc, k) - 1);
    return s;
}

// A native side that only remembers what the view asked of it.
class RecordingWindow : public NullWindowImpl {
public:
    explicit RecordingWindow(RECT client) : NullWindowImpl(client) {}
    void Invalidate(const RECT* rect, bool erase) override {
        ++invalidations;
        wholeAndErased = wholeAndErased && rect == nullptr && erase;
    }

    int invalidations = 0;
    bool wholeAndErased = true;  // every invalidation covered the whole area, with erase
};

// A library of entries of the given sizes (entry k filled with index k + 1)
// shown in a strip view whose client area is `client`.
struct Strip {
    explicit Strip(const std::vector<gdi::SIZE>& sizes, RECT client = {0, 0, 400, 300}) {
        for (std::size_t k = 0; k < sizes.size(); ++k)
            doc.AddBitmap(MakeSolidEntry(sizes[k].cx, sizes[k].cy, gdi::BYTE(k + 1)));
        doc.SetModifiedFlag(FALSE);
        doc.AddView(&view);
        auto native = std::make_unique<RecordingWindow>(client);
        window = native.get();
        view.SetImpl(std::move(native));
        // Created without the backend, so the recording side stays the view's.
        Backend* backend = AfxGetBackend();
        AfxSetBackend(nullptr);
        CREATESTRUCT cs;
        cs.cx = client.right;
        cs.cy = client.bottom;
        view.CreateEx(cs);
        AfxSetBackend(backend);
        view.OnInitialUpdate();
        window->invalidations = 0;
    }
    void Press(int x, int y, UINT message = WM_LBUTTONDOWN) {
        view.SendMessage(message, MK_LBUTTON, MAKELPARAM(x, y));
    }
    void Key(UINT vk, int repeat = 1, bool autoRepeat = false) {
        const UINT flags = autoRepeat ? 0x4000 : 0;  // bit 30 of the key data: the key was down before
        view.SendMessage(WM_KEYDOWN, vk, LPARAM(std::uint32_t(repeat) | (std::uint32_t(flags) << 16)));
    }

    CZEBkitDoc doc;  // declared first: outlives the view
    CZEBkitView view;
    RecordingWindow* window = nullptr;
};

// The library A (32 x 20), B (16 x 40), C (64 x 8), drawn at x = 10, 52, 78.
inline std::vector<gdi::SIZE> ABC() { return {{32, 20}, {16, 40}, {64, 8}}; }
inline std::vector<gdi::SIZE> ABCD() { return {{32, 20}, {16, 40}, {64, 8}, {20, 20}}; }

// A painted true-colour surface, read pixel by pixel (0x00RRGGBB).
class Surface {
public:
    explicit Surface(gdi::HBITMAP bitmap) {
        gdi::BITMAP bm{};
        gdi::GetObject(bitmap, sizeof bm, &bm);
        m_width = bm.bmWidth;
        m_height = bm.bmHeight;
        m_stride = gdi::StorageRowBytes(bm);
        const gdi::BYTE* data = gdi::BitmapData(bitmap);
        if (data) m_bytes.assign(data, data + std::size_t(m_stride) * m_height);
    }
    gdi::DWORD At(int x, int y) const {
        return reinterpret_cast<const gdi::DWORD*>(m_bytes.data() + std::size_t(m_stride) * y)[x];
    }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    int m_width = 0, m_height = 0, m_stride = 0;
    std::vector<gdi::BYTE> m_bytes;
};

constexpr gdi::DWORD kWhite = 0xFFFFFF;
// The colour of slot `index` of the display, and the same inverted against white.
inline gdi::DWORD Slot(gdi::BYTE index) { return gdi::DisplayTable()[index] & 0xFFFFFF; }
inline gdi::DWORD Inverted(gdi::BYTE index) { return Slot(index) ^ kWhite; }

}  // namespace zebtest
