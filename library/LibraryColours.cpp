/*
 * Reads the display's 256 colours while the library palette is realised, then clears each
 * component's low two bits: 255 becomes 252.
 */
#include "library/LibraryColours.h"

#include "library/DisplayContext.h"
#include "library/ZEBkitDoc.h"

LibraryColours::LibraryColours(CZEBkitDoc& doc) {
    CDisplayDC dc;
    gdi::PALETTEENTRY entries[kCount];
    {
        CForegroundPalette realised(dc, doc.GetLibraryPalette());
        gdi::GetSystemPaletteEntries(dc, 0, kCount, entries);
    }
    for (std::size_t k = 0; k < kCount; ++k)
        m_table[k] = {SixBit(entries[k].peRed), SixBit(entries[k].peGreen), SixBit(entries[k].peBlue)};
}
