// zebtool export-c IN.zeb OUT.h [--name NAME] [--palette rgb888|rgb565|bgr555]:
// the library as one C header (CHeader.h); OUT.h is replaced whole or not at all.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "library/CHeader.h"
#include "library/EntryFile.h"
#include "library/LibraryColours.h"
#include "library/ZEBkitDoc.h"
#include "tools/Commands.h"
#include "tools/ToolSupport.h"

// Works in two stages: the arguments and the name are checked first, so a wrong command line ends
// before the library is opened; then the header text is built in memory and written.
int RunExportC(int argc, char** argv) {
    std::vector<std::string> files;
    std::optional<std::string> name;
    std::optional<CPaletteFormat> format;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--name" || arg == "--palette") {
            // An option needs a value after it and may be given once: a second --name finds the
            // optional already set and ends in the usage message.
            if (i + 1 == argc || (arg == "--name" ? bool(name) : bool(format))) return CommandUsage(argv[0]);
            const std::string value = argv[++i];
            if (arg == "--name") {
                name = value;
            } else {
                format = CPaletteFormatByName(value);
                if (!format) return CommandUsage(argv[0]);
            }
        } else if (arg.rfind("--", 0) == 0) {
            // Only reached for an argument that is not an option's value, so "--name --x" takes
            // "--x" as the name.
            return CommandUsage(argv[0]);
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) return CommandUsage(argv[0]);
    const std::string in = files[0], out = files[1];
    // Without --name the name is derived from the output file: "out/icons.h" passes "icons" on.
    if (!name) name = CHeaderNameOf(std::filesystem::path(out).stem().string());
    if (!IsCHeaderName(*name)) {
        Failed("--name " + *name, "not a C identifier: letters, digits and _, starting with a letter, at most " +
                                      std::to_string(kMaxCHeaderName) + " characters");
        return kExitFailed;
    }

    CZEBkitDoc doc;
    // The open sequence reports its own failures.
    if (!OpenLibrary(doc, in)) return kExitFailed;
    // Switched to the output path just before the write, so that a failure names the file being
    // worked on.
    std::string failing = in;
    const int status = ReportFailure(failing, [&] {
        std::vector<EntryIndices> entries;
        for (int k = 0; k < int(doc.m_bitmaps.GetSize()); ++k)
            entries.push_back(ReadEntryIndices(doc.m_bitmaps[k]->GetSafeHandle()));
        const std::vector<std::uint8_t> colours = FullRangePalette(LibraryColours(doc));
        // The span does not check its length: colours must hold at least 768 bytes and outlive
        // this call.
        const std::string text = CHeaderText(entries, std::span<const std::uint8_t, 768>(colours.data(), 768), *name,
                                             format.value_or(CPaletteFormat::Rgb888));
        failing = out;
        WriteWholeFile(out, std::vector<std::uint8_t>(text.begin(), text.end()));
        std::printf("%s: %zu %s as %s_*\n", out.c_str(), entries.size(), entries.size() == 1 ? "entry" : "entries",
                    name->c_str());
    });
    doc.DeleteContents();
    return status;
}
