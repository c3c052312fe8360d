// zebtool palette FILE [--format gpl|pal|hex|act]: the library's 256 colours
// on standard output, for paint programs: a GIMP palette (the default), a
// JASC palette, one #rrggbb line per colour, or an Adobe colour table. The
// components are at the full range, so each reads back to the stored value.
#include <filesystem>
#include <string>
#include <vector>

#include "library/PaletteEdit.h"
#include "library/ZEBkitDoc.h"
#include "tools/Commands.h"
#include "tools/ToolSupport.h"

int RunPalette(int argc, char** argv) {
    palettefile::Format format = palettefile::Format::Gimp;
    if (argc == 4 && std::string(argv[2]) == "--format") {
        if (!palettefile::FormatFromName(argv[3], format)) return CommandUsage(argv[0]);
    } else if (argc != 2) {
        return CommandUsage(argv[0]);
    }
    const std::string in = argv[1];
    CZEBkitDoc doc;
    if (!OpenLibrary(doc, in)) return kExitFailed;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = palettefile::WritePalette(format, ExportColours(doc), std::filesystem::path(in).stem().string());
    } catch (const CException& e) {
        Failed(in, e);
        doc.DeleteContents();
        return kExitFailed;
    }
    doc.DeleteContents();
    return WriteStandardOutput(std::string(bytes.begin(), bytes.end()));
}
