// zebtool sheet IN.zeb OUT.png [--columns N | --packed] [--padding P]
// [--transparent INDEX]: every entry on one indexed PNG, indices unchanged,
// with the whole library palette at full range, and OUT.json beside it: the
// frame list game engines read.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "library/EntryFile.h"
#include "library/SpriteSheet.h"
#include "library/ZEBkitDoc.h"
#include "tools/Commands.h"
#include "tools/ToolSupport.h"

#ifndef ZEB_VERSION
#define ZEB_VERSION "unknown"
#endif

namespace {

// The options of sheet; false for anything it does not take.
bool ParseSheetArguments(int argc, char** argv, std::vector<std::string>& files, SheetOptions& options) {
    bool columns = false, packed = false, padding = false, transparent = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](bool& seen, int most) -> std::optional<int> {
            if (seen || i + 1 == argc) return std::nullopt;
            seen = true;
            return ParseNumber(argv[++i], most);
        };
        if (arg == "--columns") {
            const auto n = value(columns, CZEBkitDoc::kMaxEntries);
            if (!n || *n < 1) return false;
            options.arrangement = SheetArrangement::Columns;
            options.columns = *n;
        } else if (arg == "--packed") {
            if (packed) return false;
            packed = true;
            options.arrangement = SheetArrangement::Packed;
        } else if (arg == "--padding") {
            const auto n = value(padding, kMaxSheetPadding);
            if (!n) return false;
            options.padding = *n;
        } else if (arg == "--transparent") {
            const auto n = value(transparent, 255);
            if (!n) return false;
            options.transparent = *n;
        } else if (arg.rfind("--", 0) == 0) {
            return false;
        } else {
            files.push_back(arg);
        }
    }
    return files.size() == 2 && !(columns && packed);
}

}  // namespace

int RunSheet(int argc, char** argv) {
    std::vector<std::string> files;
    SheetOptions options;
    if (!ParseSheetArguments(argc, argv, files, options)) return CommandUsage(argv[0]);
    const std::string in = files[0];
    const std::filesystem::path out = files[1];
    const std::filesystem::path frames = std::filesystem::path(out).replace_extension(".json");
    CZEBkitDoc doc;
    // The open sequence reports its own failures.
    if (!OpenLibrary(doc, in)) return kExitFailed;
    int status = kExitOk;
    std::string failing = in;
    try {
        WithMemoryException([&] {
            const SheetLayout layout = LayOutSheet(EntrySizes(doc), options);
            const std::vector<std::uint8_t> picture = SheetPicture(doc, layout, options);
            failing = out.string();
            if (picture.empty()) throw SheetError("cannot be written as a PNG image");
            WriteWholeFile(out.string(), picture);
            failing = frames.string();
            const std::string text = SheetJson(layout, out.filename().string(), "ZEBkit zebtool", ZEB_VERSION);
            WriteWholeFile(frames.string(), std::vector<std::uint8_t>(text.begin(), text.end()));
        });
        std::printf("%s\n%s\n", out.c_str(), frames.c_str());
    } catch (const CException& e) {
        Failed(failing, e);
        status = kExitFailed;
    } catch (const std::exception& e) {
        Failed(failing, e.what());
        status = kExitFailed;
    }
    doc.DeleteContents();
    return status;
}
