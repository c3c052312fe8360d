#include "app/PaletteWindow.h"

#include "library/LibraryColours.h"
#include "library/ZEBkitDoc.h"
#include "platform/framework/FrameWnd.h"
#include "platform/qt/QtPaletteWindow.h"
#include "platform/qt/QtWindows.h"

namespace {

// The 256 colours of the library open in the frame; none without a library.
std::vector<std::uint32_t> LibraryColoursOf(CFrameWnd& frame) {
    auto* doc = dynamic_cast<CZEBkitDoc*>(frame.GetActiveDocument());
    if (!doc) return {};
    const LibraryColours table(*doc);
    std::vector<std::uint32_t> colours(LibraryColours::kCount);
    for (std::size_t k = 0; k < colours.size(); ++k) colours[k] = table.Packed(k);
    return colours;
}

}  // namespace

CPaletteWindow::CPaletteWindow(CFrameWnd& frame) : m_frame(frame) {}
CPaletteWindow::~CPaletteWindow() = default;

QtPaletteWindow& CPaletteWindow::Window() {
    if (!m_window)
        m_window = std::make_unique<QtPaletteWindow>(WidgetOf(m_frame.GetImpl()), "Palette",
                                                     [this] { return LibraryColoursOf(m_frame); });
    return *m_window;
}

void CPaletteWindow::Toggle() { Window().Show(!IsVisible()); }

void CPaletteWindow::Refresh() {
    if (IsVisible()) m_window->Refresh();
}

bool CPaletteWindow::IsVisible() const { return m_window && m_window->IsVisible(); }
