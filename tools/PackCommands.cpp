// zebtool pack OUT.zeb IMAGE...: imports bitmap and PNG files into a new
// library and saves it, only when every one of them imports. zebtool add
// LIB.zeb IMAGE... [--at N] does the same into an existing library, at the end
// or before entry N. zebtool unpack [--png] IN.zeb DIR: writes every entry as
// an 8-bit bitmap file, or an indexed PNG, named by its index, padded to the
// width of the last one and to four digits at least (0000.bmp, 0001.bmp, ...;
// 00000.bmp to 12345.bmp), so that names sort in entry order; zebtool extract IN.zeb INDEX OUT.png|OUT.bmp writes one.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/EntryFile.h"
#include "library/ImportBitmap.h"
#include "library/LibraryColours.h"
#include "library/ZEBkitDoc.h"
#include "platform/framework/File.h"
#include "platform/desktop/ReplacementFile.h"
#include "tools/Commands.h"
#include "tools/ToolSupport.h"

namespace {

// An entry's file, named by what path ends in: ".png" an indexed PNG, else a bitmap file.
void WriteEntry(gdi::HBITMAP bitmap, const std::array<bmp::Rgb, 256>& colours, const std::string& path, bool asPng) {
    WriteWholeFile(path, EncodeEntryFile(bitmap, colours, asPng ? EntryFileFormat::Png : EntryFileFormat::Bmp));
}

// Imports every file as the library's new last entries, naming each one and
// where it went; answers how many failed. All are tried, so that every
// failing input is named at once.
int ImportAll(CZEBkitDoc& doc, const std::vector<std::string>& files, Dither dither) {
    int failures = 0;
    for (const std::string& in : files) {
        try {
            if (!ImportBitmapFile(doc, in, dither)) {
                Failed(in, "the display has no palette");
                ++failures;
                continue;
            }
            gdi::BITMAP info{};
            doc.m_bitmaps[doc.m_bitmaps.GetSize() - 1]->GetBitmap(&info);
            std::printf("%s: entry %d, %d x %d\n", in.c_str(), int(doc.m_bitmaps.GetSize() - 1), int(info.bmWidth),
                        int(info.bmHeight));
        } catch (const CException& e) {
            Failed(in, e);
            ++failures;
        }
    }
    return failures;
}

// All or nothing: a library missing some of its inputs is not written.
bool ReportFailures(const std::string& out, int failures) {
    if (failures == 0) return false;
    Failed(out, "not written: " + std::to_string(failures) + (failures == 1 ? " input" : " inputs") + " failed");
    return true;
}

// The save sequence reports its own failures.
int Save(CZEBkitDoc& doc, const std::string& out) {
    const bool saved = SaveLibrary(doc, out);
    if (saved) std::printf("%s: %d entries\n", out.c_str(), int(doc.m_bitmaps.GetSize()));
    return saved ? kExitOk : kExitFailed;
}

}  // namespace

int RunPack(int argc, char** argv) {
    std::vector<std::string> files;
    Dither dither;
    if (!TakeDitherOption(argc, argv, files, dither) || files.size() < 2) return CommandUsage(argv[0]);
    const std::string out = files.front();
    files.erase(files.begin());
    // More inputs than the format holds can never all go in.
    if (files.size() > std::size_t(CZEBkitDoc::kMaxEntries)) {
        Failed(out, "The library is full (" + std::to_string(CZEBkitDoc::kMaxEntries) + " entries).");
        return kExitFailed;
    }
    CZEBkitDoc doc;
    if (!doc.OnNewDocument()) return kExitFailed;
    const int failures = ImportAll(doc, files, dither);
    const int status = ReportFailures(out, failures) ? kExitFailed : Save(doc, out);
    doc.DeleteContents();
    return status;
}

int RunAdd(int argc, char** argv) {
    std::vector<std::string> arguments, files;
    std::optional<int> at;
    Dither dither;
    if (!TakeDitherOption(argc, argv, arguments, dither)) return CommandUsage(argv[0]);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--at") {
            if (at || i + 1 == arguments.size() ||
                !(at = ParseNumber(arguments[++i].c_str(), CZEBkitDoc::kMaxEntries)))
                return CommandUsage(argv[0]);
        } else {
            files.push_back(arguments[i]);
        }
    }
    if (files.size() < 2) return CommandUsage(argv[0]);
    const std::string lib = files.front();
    files.erase(files.begin());
    CZEBkitDoc doc;
    // The open sequence reports its own failures.
    if (!OpenLibrary(doc, lib)) return kExitFailed;
    const int count = int(doc.m_bitmaps.GetSize());
    int status = kExitFailed;
    if (at && *at > count) {
        Failed(lib, "cannot add before entry " + std::to_string(*at) + ": the library has " + std::to_string(count) +
                        (count == 1 ? " entry" : " entries") + " (--at 0 to " + std::to_string(count) + ")");
    } else if (count + files.size() > std::size_t(CZEBkitDoc::kMaxEntries)) {
        Failed(lib, "not written: the library would hold more than " + std::to_string(CZEBkitDoc::kMaxEntries) +
                        " entries");
    } else if (!ReportFailures(lib, ImportAll(doc, files, dither))) {
        // The new entries came in at the end, in order; each goes to its place.
        if (at)
            for (int k = 0; k < int(files.size()); ++k) doc.MoveBitmap(count + k, *at + k);
        status = Save(doc, lib);
    }
    doc.DeleteContents();
    return status;
}

int RunUnpack(int argc, char** argv) {
    const bool asPng = argc == 4 && std::string(argv[1]) == "--png";
    if (argc != 3 && !asPng) return CommandUsage(argv[0]);
    const std::string in = argv[asPng ? 2 : 1];
    const std::filesystem::path dir = argv[asPng ? 3 : 2];
    CZEBkitDoc doc;
    // The open sequence reports its own failures.
    if (!OpenLibrary(doc, in)) return kExitFailed;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        Failed(dir.string(), error.message());
        doc.DeleteContents();
        return kExitFailed;
    }
    int failures = 0;
    // The files are made durable together once all are written; each is in
    // place, complete, as soon as it is written.
    ReplacementBatch batch(dir.string());
    try {
        const auto colours = LibraryColours(doc).Table();
        const int count = int(doc.m_bitmaps.GetSize());
        const int digits = std::max(4, int(std::to_string(std::max(count - 1, 0)).size()));
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, asPng ? "%0*d.png" : "%0*d.bmp", digits, i);
            const std::string path = (dir / name).string();
            try {  // memory running out reads "Out of memory.", not the exception's name
                WithMemoryException([&] {
                    const std::vector<std::uint8_t> file = EncodeEntryFile(
                        doc.m_bitmaps[i]->GetSafeHandle(), colours, asPng ? EntryFileFormat::Png : EntryFileFormat::Bmp);
                    if (const int err = batch.Replace(path, file.data(), file.size())) CFileException::ThrowErrno(err, path);
                });
                std::printf("%s\n", path.c_str());
            } catch (const CException& e) {
                Failed(path, e);
                ++failures;
            } catch (const std::exception& e) {
                Failed(path, e.what());
                ++failures;
            }
        }
    } catch (const CException& e) {
        Failed(in, e);
        ++failures;
    }
    if (const int err = batch.Sync()) {
        Failed(dir.string(), std::strerror(err));
        ++failures;
    }
    doc.DeleteContents();
    return failures ? kExitFailed : kExitOk;
}

int RunExtract(int argc, char** argv) {
    if (argc != 4) return CommandUsage(argv[0]);
    const std::string in = argv[1], out = argv[3];
    const std::optional<int> index = ParseNumber(argv[2], CZEBkitDoc::kMaxEntries);
    const std::string extension = std::filesystem::path(out).extension().string();
    const bool asPng = extension == ".png" || extension == ".PNG";
    if (!index || (!asPng && extension != ".bmp" && extension != ".BMP")) return CommandUsage(argv[0]);
    CZEBkitDoc doc;
    // The open sequence reports its own failures.
    if (!OpenLibrary(doc, in)) return kExitFailed;
    int status = kExitOk;
    if (*index >= doc.m_bitmaps.GetSize()) {
        status = NoSuchEntry(in, *index, int(doc.m_bitmaps.GetSize()));
    } else {
        status = ReportFailure(out, [&] {
            WriteEntry(doc.m_bitmaps[*index]->GetSafeHandle(), LibraryColours(doc).Table(), out, asPng);
        });
    }
    doc.DeleteContents();
    return status;
}
