/*
 * Feeds a Qt window of swatches from the frame's active document and turns its edits into
 * operations on that document. The window asks Contents() for what to show and calls two actions
 * for what to change; each call looks the active document up anew, so a switch of library needs no
 * notice here. Both actions go through Edit(), which refreshes the window afterwards.
 */
#include "app/PaletteWindow.h"

#include "platform/graphics/FullRange.h"
#include "library/LibraryColours.h"
#include "library/PaletteEdit.h"
#include "library/ZEBkitDoc.h"
#include "platform/framework/FrameWnd.h"
#include "platform/qt/QtPaletteWindow.h"
#include "platform/qt/QtWindows.h"

namespace {

CZEBkitDoc* LibraryOf(CFrameWnd& frame) { return dynamic_cast<CZEBkitDoc*>(frame.GetActiveDocument()); }

// Red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7: {1, 2, 3} gives 0x010203. The
// setColour action unpacks the same layout.
std::uint32_t Packed(const bmp::Rgb& c) { return std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue; }

}  // namespace

CPaletteWindow::CPaletteWindow(CFrameWnd& frame) : m_frame(frame) {}
CPaletteWindow::~CPaletteWindow() = default;

QtPaletteWindow::Contents CPaletteWindow::Contents() {
    QtPaletteWindow::Contents contents;
    CZEBkitDoc* doc = LibraryOf(m_frame);
    // Without a library the window gets empty lists.
    if (!doc) return contents;
    const LibraryColours table(*doc);
    for (std::size_t k = 0; k < LibraryColours::kCount; ++k) {
        const bmp::Rgb& c = table[k];
        contents.colours.push_back(Packed(c));
        contents.fullRange.push_back(FullRangeRgb(Packed(c)));
    }
    // Counted again only after the entries or their pixels changed.
    if (doc != m_countedDoc || doc->GetRevision() != m_countedAt) {
        m_usage = doc->CountUsage();
        m_countedDoc = doc;
        m_countedAt = doc->GetRevision();
    }
    contents.pixels.assign(m_usage.pixels.begin(), m_usage.pixels.end());
    contents.entries.assign(m_usage.entries.begin(), m_usage.entries.end());
    return contents;
}

void CPaletteWindow::Edit(const std::function<void(CZEBkitDoc&)>& edit) {
    if (CZEBkitDoc* doc = LibraryOf(m_frame)) PaletteEditReported(*doc, edit);
    Refresh();
}

QtPaletteWindow& CPaletteWindow::Window() {
    if (!m_window) {
        QtPaletteWindow::Actions actions;
        actions.setColour = [this](int index, std::uint32_t colour) {
            const bmp::Rgb c{std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour)};
            Edit([&](CZEBkitDoc& doc) { SetPaletteColour(doc, index, c); });
        };
        actions.swap = [this](int from, int to, bool coloursOnly) {
            // The last argument has the opposite sense: coloursOnly true is passed on as false.
            Edit([&](CZEBkitDoc& doc) { SwapColours(doc, from, to, !coloursOnly); });
        };
        m_window = std::make_unique<QtPaletteWindow>(WidgetOf(m_frame.GetImpl()), "Palette",
                                                     [this] { return Contents(); }, std::move(actions));
    }
    return *m_window;
}

void CPaletteWindow::Toggle() { Window().Show(!IsVisible()); }

void CPaletteWindow::Refresh() {
    // IsVisible() is false while m_window is null, so the pointer is followed only once the window
    // exists.
    if (IsVisible()) m_window->Refresh();
}

bool CPaletteWindow::IsVisible() const { return m_window && m_window->IsVisible(); }
