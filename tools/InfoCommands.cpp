// zebtool info FILE: the entries and the first colours of a library.
#include <cstdio>

#include "library/ZEBkitDoc.h"
#include "tools/Commands.h"
#include "tools/ToolSupport.h"

namespace {
constexpr unsigned kColoursShown = 8;
}

int RunInfo(int argc, char** argv) {
    if (argc != 2) return CommandUsage(argv[0]);
    CZEBkitDoc doc;
    if (!doc.OnOpenDocument(argv[1])) return kExitFailed;

    std::printf("entries: %td\n", doc.m_bitmaps.GetSize());
    for (auto k = decltype(doc.m_bitmaps.GetSize()){0}; k < doc.m_bitmaps.GetSize(); ++k) {
        gdi::BITMAP bm{};
        doc.m_bitmaps[k]->GetBitmap(&bm);
        std::printf("%td: %dx%d\n", k, int(bm.bmWidth), int(bm.bmHeight));
    }
    if (gdi::CPalette* palette = doc.GetLibraryPalette()) {
        gdi::PALETTEENTRY entries[kColoursShown];
        const UINT shown = gdi::GetPaletteEntries(palette->GetSafeHandle(), 0, kColoursShown, entries);
        std::printf("palette: %d colours:", palette->GetEntryCount());
        for (UINT i = 0; i < shown; ++i)
            std::printf(" #%02x%02x%02x", entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
        std::printf("\n");
    } else {
        std::printf("palette: none\n");
    }
    doc.DeleteContents();
    return kExitOk;
}
