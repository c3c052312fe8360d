// zebtool info FILE [--json]: the entries and the first colours of a library,
// or, for scripts, every entry's size and the whole palette as JSON:
// {"entries": [{"index": 0, "width": 4, "height": 2}, ...],
//  "palette": ["#rrggbb", ...]} (full-range colours, none without a palette).
#include <cstdio>
#include <string>

#include "platform/graphics/FullRange.h"
#include "library/LibraryColours.h"
#include "library/ZEBkitDoc.h"
#include "tools/Commands.h"
#include "tools/ToolSupport.h"

namespace {

// Opens one library and prints it on standard output, as lines for people or as JSON for scripts.
// RunInfo picks the printer after loading and ends through EndWith, which gives the exit status.
// Both printers ask each bitmap for its size. The text form shows palette components just as
// GetPaletteEntries hands them over, while the JSON form widens them with FullRange.
constexpr unsigned kColoursShown = 8;

void PrintText(CZEBkitDoc& doc) {
    std::printf("entries: %td\n", doc.m_bitmaps.GetSize());
    for (auto k = decltype(doc.m_bitmaps.GetSize()){0}; k < doc.m_bitmaps.GetSize(); ++k) {
        gdi::BITMAP bm{};
        doc.m_bitmaps[k]->GetBitmap(&bm);
        std::printf("%td: %dx%d\n", k, int(bm.bmWidth), int(bm.bmHeight));
    }
    if (gdi::CPalette* palette = doc.GetLibraryPalette()) {
        gdi::PALETTEENTRY entries[kColoursShown];
        // The count that comes back bounds the loop below, so a palette with fewer than eight
        // colours prints only those it has.
        const UINT shown = gdi::GetPaletteEntries(palette->GetSafeHandle(), 0, kColoursShown, entries);
        std::printf("palette: %d colours:", palette->GetEntryCount());
        for (UINT i = 0; i < shown; ++i)
            std::printf(" #%02x%02x%02x", entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
        std::printf("\n");
    } else {
        std::printf("palette: none\n");
    }
}

void PrintJson(CZEBkitDoc& doc) {
    std::string out = "{\"entries\": [";
    char item[96];
    for (int k = 0; k < int(doc.m_bitmaps.GetSize()); ++k) {
        gdi::BITMAP bm{};
        doc.m_bitmaps[k]->GetBitmap(&bm);
        // The comma goes before each entry but the first, so none trails the last one.
        std::snprintf(item, sizeof item, "%s\n  {\"index\": %d, \"width\": %d, \"height\": %d}", k ? "," : "", k,
                      int(bm.bmWidth), int(bm.bmHeight));
        out += item;
    }
    out += doc.m_bitmaps.GetSize() ? "\n], \"palette\": [" : "], \"palette\": [";
    if (doc.GetLibraryPalette()) {
        const auto colours = LibraryColours(doc).Table();
        for (std::size_t k = 0; k < colours.size(); ++k) {
            // Eight colours to a line: colour 7 follows a comma and a space, colour 8 starts a new
            // line.
            std::snprintf(item, sizeof item, "%s\"#%02x%02x%02x\"", k == 0 ? "\n  " : k % 8 ? ", " : ",\n  ",
                          FullRange(colours[k].red), FullRange(colours[k].green), FullRange(colours[k].blue));
            out += item;
        }
        out += "\n";
    }
    out += "]}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

int RunInfo(int argc, char** argv) {
    // A third argument other than --json leaves this false, and the next line then answers with
    // the usage.
    const bool json = argc == 3 && std::string(argv[2]) == "--json";
    if (argc != 2 && !json) return CommandUsage(argv[0]);
    CZEBkitDoc doc;
    if (!OpenLibrary(doc, argv[1])) return kExitFailed;
    if (json) PrintJson(doc);
    else PrintText(doc);
    return EndWith(doc, kExitOk);
}
