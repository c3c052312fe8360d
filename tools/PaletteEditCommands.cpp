// The palette operations for scripts: each loads IN, changes its palette as
// the editor's Palette menu would, and saves OUT through a replacement file
// (OUT may be IN; a failure leaves it as it was).
//
//   zebtool set-palette IN PALETTE OUT --keep-indices|--remap
//   zebtool sort-palette IN OUT --by hue|lightness|usage
//   zebtool compact IN OUT
//   zebtool usage IN          256 lines: INDEX COUNT #rrggbb
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "library/PaletteEdit.h"
#include "library/ZEBkitDoc.h"
#include "tools/Commands.h"
#include "tools/ToolSupport.h"

namespace {

// Loads in, changes it, saves it as out. Each failure is reported naming its file.
int ChangeAndSave(const char* in, const char* out, const std::function<void(CZEBkitDoc&)>& change) {
    CZEBkitDoc doc;
    if (!OpenLibrary(doc, in)) return kExitFailed;
    try {
        change(doc);
    } catch (const CException& e) {
        Failed(in, e);
        doc.DeleteContents();
        return kExitFailed;
    }
    const bool saved = SaveLibrary(doc, out);
    doc.DeleteContents();
    return saved ? kExitOk : kExitFailed;
}

// The arguments without the flags, and the flags' values by name.
struct Arguments {
    std::vector<const char*> positional;
    std::vector<std::string> flags;
};

Arguments Split(int argc, char** argv) {
    Arguments a;
    for (int k = 1; k < argc; ++k) {
        if (std::strncmp(argv[k], "--", 2) == 0) a.flags.push_back(argv[k]);
        else a.positional.push_back(argv[k]);
    }
    return a;
}

}  // namespace

int RunSetPalette(int argc, char** argv) {
    const Arguments a = Split(argc, argv);
    if (a.positional.size() != 3 || a.flags.size() != 1) return CommandUsage(argv[0]);
    if (a.flags[0] != "--keep-indices" && a.flags[0] != "--remap") return CommandUsage(argv[0]);
    const bool remap = a.flags[0] == "--remap";
    // The palette first: a bad palette file is reported before the library is read.
    std::vector<bmp::Rgb> colours;
    try {
        colours = ReadPaletteFile(a.positional[1]);
    } catch (const CException& e) {
        Failed(a.positional[1], e);
        return kExitFailed;
    }
    return ChangeAndSave(a.positional[0], a.positional[2], [&](CZEBkitDoc& doc) { LoadPalette(doc, colours, remap); });
}

int RunSortPalette(int argc, char** argv) {
    paletteops::SortKey key;
    if (argc != 5 || std::strcmp(argv[3], "--by") != 0) return CommandUsage(argv[0]);
    const std::string by = argv[4];
    if (by == "hue") key = paletteops::SortKey::Hue;
    else if (by == "lightness") key = paletteops::SortKey::Lightness;
    else if (by == "usage") key = paletteops::SortKey::Usage;
    else return CommandUsage(argv[0]);
    return ChangeAndSave(argv[1], argv[2], [&](CZEBkitDoc& doc) { SortPalette(doc, key); });
}

int RunCompact(int argc, char** argv) {
    if (argc != 3) return CommandUsage(argv[0]);
    return ChangeAndSave(argv[1], argv[2], [](CZEBkitDoc& doc) { CompactPalette(doc); });
}

int RunUsage(int argc, char** argv) {
    if (argc != 2) return CommandUsage(argv[0]);
    CZEBkitDoc doc;
    if (!OpenLibrary(doc, argv[1])) return kExitFailed;
    paletteops::Usage usage;
    std::vector<bmp::Rgb> colours;
    try {
        usage = doc.CountUsage();
        colours = ExportColours(doc);
    } catch (const CException& e) {
        Failed(argv[1], e);
        doc.DeleteContents();
        return kExitFailed;
    }
    doc.DeleteContents();
    std::string text;
    char line[64];
    for (std::size_t k = 0; k < paletteops::kSlots; ++k) {
        std::snprintf(line, sizeof line, "%zu %llu #%02x%02x%02x\n", k, static_cast<unsigned long long>(usage.pixels[k]),
                      colours[k].red, colours[k].green, colours[k].blue);
        text += line;
    }
    return WriteStandardOutput(text);
}
