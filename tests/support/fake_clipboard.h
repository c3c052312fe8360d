// The clipboard calls with a system clipboard under the test's control:
// clearing it between tests, putting a bitmap on it as another program
// would, and a backend that can refuse.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/desktop/BitmapTransfer.h"
#include "platform/framework/Clipboard.h"
#include "platform/graphics/Gdi.h"
#include "tests/support/clipboard_bitmaps.h"

namespace zebtest {

// Empties the clipboard, so a test starts with nothing on it.
inline void ClearClipboard() {
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// Puts a fresh bitmap on the clipboard, as another program would.
inline void PutOnClipboard(int w, int h, int depth) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, MakeBitmap(w, h, depth));
    CloseClipboard();
}

// The width of the bitmap on the clipboard; 0 when there is none.
inline int ClipboardWidth() {
    int width = 0;
    if (OpenClipboard(nullptr)) {
        width = Take(GetClipboardData(CF_BITMAP)).width;
        CloseClipboard();
    }
    return width;
}

// A system clipboard under the test's control: it can refuse to open or to
// take data, and it counts how often it is asked for another program's data.
class FakeBackend : public ClipboardBackend {
public:
    bool Open() override { return allowOpen; }
    void Clear() override {
        ++clears;
        published = false;
    }
    bool Publish(std::span<const gdi::HBITMAP> bitmaps, const ClipboardColours* colours) override {
        if (!allowPublish) return false;
        publishedForm = transfer::EncodeBitmap(bitmaps.front(), colours);
        publishedCount = bitmaps.size();
        published = true;
        return true;
    }
    bool StillOwner() const override { return published; }
    bool OffersForeignBitmap() const override { return !foreignForm.empty(); }
    ForeignClipboardData FetchForeignData() override {
        ++fetches;
        ForeignClipboardData data;
        if (gdi::HBITMAP bitmap = transfer::DecodeBitmap(foreignForm, &data.colours)) data.bitmaps.push_back(bitmap);
        return data;
    }

    bool allowOpen = true;
    bool allowPublish = true;
    bool published = false;
    int clears = 0;
    int fetches = 0;
    std::vector<std::uint8_t> publishedForm;  // of the first bitmap published
    std::size_t publishedCount = 0;
    std::vector<std::uint8_t> foreignForm;  // what "another program" offers, in the private form
};

// Installs a FakeBackend for one test and puts the previous backend back.
class FakeClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = AfxGetClipboardBackend();
        AfxSetClipboardBackend(&fake);
    }
    void TearDown() override {
        CloseClipboard();  // in case a test left it open
        AfxSetClipboardBackend(m_previous);
    }
    FakeBackend fake;

private:
    ClipboardBackend* m_previous = nullptr;
};

}  // namespace zebtest
