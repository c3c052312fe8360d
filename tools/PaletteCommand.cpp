// zebtool palette FILE [--format gpl|pal|hex]: the library palette on standard
// output, for paint programs: a GIMP palette (the default), a JASC palette, or
// one #rrggbb line per colour. The colours are those a save stores (6 bits a
// component, widened back to 8), so they match the library file exactly.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "library/LibraryColours.h"
#include "library/ZEBkitDoc.h"
#include "tools/Commands.h"
#include "tools/ToolSupport.h"

namespace {

constexpr const char* kUsage = "palette FILE [--format gpl|pal|hex]";

struct Colour {
    unsigned red, green, blue;
};

// The library's colours, as a save stores them.
std::vector<Colour> LibraryPalette(CZEBkitDoc& doc) {
    const LibraryColours table(doc);
    std::vector<Colour> colours;
    for (const bmp::Rgb& c : table.Table()) colours.push_back({c.red, c.green, c.blue});
    return colours;
}

// The palette's name for its one header line: control characters (a line
// break in the file name) become spaces.
std::string OneLineName(std::string name) {
    std::replace_if(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }, ' ');
    return name;
}

std::string Format(const std::vector<Colour>& colours, const std::string& format, const std::string& name) {
    std::string out;
    char line[64];
    if (format == "gpl") {
        out = "GIMP Palette\nName: " + OneLineName(name) + "\nColumns: 16\n#\n";
        for (std::size_t k = 0; k < colours.size(); ++k) {
            std::snprintf(line, sizeof line, "%3u %3u %3u\tIndex %zu\n", colours[k].red, colours[k].green,
                          colours[k].blue, k);
            out += line;
        }
    } else if (format == "pal") {
        // Paint Shop Pro's own format, with its Windows line ends.
        out = "JASC-PAL\r\n0100\r\n" + std::to_string(colours.size()) + "\r\n";
        for (const Colour& c : colours) {
            std::snprintf(line, sizeof line, "%u %u %u\r\n", c.red, c.green, c.blue);
            out += line;
        }
    } else {
        for (const Colour& c : colours) {
            std::snprintf(line, sizeof line, "#%02x%02x%02x\n", c.red, c.green, c.blue);
            out += line;
        }
    }
    return out;
}

}  // namespace

int RunPalette(int argc, char** argv) {
    std::string format = "gpl";
    if (argc == 4 && std::string(argv[2]) == "--format") format = argv[3];
    else if (argc != 2) return UsageError(kUsage);
    if (format != "gpl" && format != "pal" && format != "hex") return UsageError(kUsage);
    const std::string in = argv[1];
    CZEBkitDoc doc;
    // The open sequence reports its own failures.
    if (!OpenLibrary(doc, in)) return kExitFailed;
    int status = kExitOk;
    try {
        const std::string text = Format(LibraryPalette(doc), format, std::filesystem::path(in).stem().string());
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
            Failed("standard output", "cannot write the palette");
            status = kExitFailed;
        }
    } catch (const CException& e) {
        Failed(in, e);
        status = kExitFailed;
    }
    doc.DeleteContents();
    return status;
}
