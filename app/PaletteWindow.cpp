#include "app/PaletteWindow.h"

#include <algorithm>

#include "library/ZEBkitDoc.h"
#include "platform/framework/FrameWnd.h"
#include "platform/qt/QtPaletteWindow.h"
#include "platform/qt/QtWindows.h"

namespace {

// The colours of the library open in the frame; none without a palette.
std::vector<std::uint32_t> LibraryColours(CFrameWnd& frame) {
    auto* doc = dynamic_cast<CZEBkitDoc*>(frame.GetActiveDocument());
    gdi::CPalette* palette = doc ? doc->GetLibraryPalette() : nullptr;
    if (!palette) return {};
    std::vector<gdi::PALETTEENTRY> entries(std::size_t(std::clamp(palette->GetEntryCount(), 0, 256)));
    const UINT got = gdi::GetPaletteEntries(*palette, 0, UINT(entries.size()), entries.data());
    std::vector<std::uint32_t> colours;
    for (UINT k = 0; k < got; ++k)
        colours.push_back(std::uint32_t(entries[k].peRed) << 16 | std::uint32_t(entries[k].peGreen) << 8 |
                          entries[k].peBlue);
    return colours;
}

}  // namespace

CPaletteWindow::CPaletteWindow(CFrameWnd& frame) : m_frame(frame) {}
CPaletteWindow::~CPaletteWindow() = default;

QtPaletteWindow& CPaletteWindow::Window() {
    if (!m_window)
        m_window = std::make_unique<QtPaletteWindow>(WidgetOf(m_frame.GetImpl()), "Palette",
                                                     [this] { return LibraryColours(m_frame); });
    return *m_window;
}

void CPaletteWindow::Toggle() { Window().Show(!IsVisible()); }

void CPaletteWindow::Refresh() {
    if (IsVisible()) m_window->Refresh();
}

bool CPaletteWindow::IsVisible() const { return m_window && m_window->IsVisible(); }
