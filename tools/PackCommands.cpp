// zebtool pack OUT.zeb IMAGE...: imports bitmap and PNG files into a new library and
// saves it, only when every one of them imports. zebtool unpack [--png] IN.zeb
// DIR: writes every entry as an 8-bit bitmap file, or an indexed PNG, named by
// its index (0000.bmp, 0001.bmp, ...).
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/BmpWriter.h"
#include "library/ImportBitmap.h"
#include "library/ZEBkitDoc.h"
#include "platform/framework/File.h"
#include "platform/desktop/PngWriter.h"
#include "tools/Commands.h"
#include "tools/ToolSupport.h"

namespace {

void Failed(const std::string& what, const std::string& why) {
    std::fprintf(stderr, "zebtool: %s: %s\n", what.c_str(), why.c_str());
}

// One entry as a bitmap file. An entry of another depth (pasted from a
// foreign image) has no indices into the library's colours and is refused.
// As a PNG the indices stay as they are and the palette is the library's
// 256 colours, so packing the file again gives the same entry and palette.
void UnpackEntry(gdi::HBITMAP bitmap, const std::array<bmp::Rgb, 256>& colours, const std::string& path, bool asPng) {
    gdi::BITMAP info{};
    gdi::GetObject(bitmap, sizeof info, &info);
    if (info.bmBitsPixel != 8 || info.bmWidth < 1 || info.bmHeight < 1)
        throw std::runtime_error("entry has " + std::to_string(info.bmBitsPixel) + " bits per pixel, not 8");
    std::vector<std::uint8_t> rows(std::size_t(info.bmWidthBytes) * std::size_t(info.bmHeight));
    gdi::GetBitmapBits(bitmap, gdi::LONG(rows.size()), rows.data());
    if (!asPng) {
        WriteWholeFile(path, bmp::EncodeBmp8(info.bmWidth, info.bmHeight, rows, std::size_t(info.bmWidthBytes), colours));
        return;
    }
    const std::size_t width = std::size_t(info.bmWidth);
    std::vector<std::uint8_t> indices(width * std::size_t(info.bmHeight));
    for (std::size_t y = 0; y < std::size_t(info.bmHeight); ++y)
        std::copy_n(rows.data() + y * std::size_t(info.bmWidthBytes), width, indices.data() + y * width);
    std::vector<std::uint8_t> palette;
    for (const bmp::Rgb& c : colours) palette.insert(palette.end(), {c.red, c.green, c.blue});
    const std::vector<std::uint8_t> file = png::EncodeIndexed(gdi::DWORD(info.bmWidth), gdi::DWORD(info.bmHeight), indices, palette);
    if (file.empty()) throw std::runtime_error("cannot be written as a PNG image");
    WriteWholeFile(path, file);
}

}  // namespace

int RunPack(int argc, char** argv) {
    if (argc < 3) return CommandUsage(argv[0]);
    const std::string out = argv[1];
    CZEBkitDoc doc;
    if (!doc.OnNewDocument()) return kExitFailed;
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string in = argv[i];
        try {
            if (!ImportBitmapFile(doc, in)) {
                Failed(in, "the display has no palette");
                ++failures;
                continue;
            }
            gdi::BITMAP info{};
            doc.m_bitmaps[doc.m_bitmaps.GetSize() - 1]->GetBitmap(&info);
            std::printf("%s: entry %d, %d x %d\n", in.c_str(), int(doc.m_bitmaps.GetSize() - 1), int(info.bmWidth),
                        int(info.bmHeight));
        } catch (const CException& e) {
            Failed(in, e.GetErrorMessage());
            ++failures;
        }
    }
    // All or nothing: a library missing some of its inputs is not written.
    if (failures > 0) {
        Failed(out, "not written: " + std::to_string(failures) + (failures == 1 ? " input" : " inputs") + " failed");
        doc.DeleteContents();
        return kExitFailed;
    }
    // The save sequence reports its own failures.
    const bool saved = doc.OnSaveDocument(out);
    if (saved) std::printf("%s: %d entries\n", out.c_str(), int(doc.m_bitmaps.GetSize()));
    doc.DeleteContents();
    return saved ? kExitOk : kExitFailed;
}

int RunUnpack(int argc, char** argv) {
    const bool asPng = argc == 4 && std::string(argv[1]) == "--png";
    if (argc != 3 && !asPng) return CommandUsage(argv[0]);
    const std::string in = argv[asPng ? 2 : 1];
    const std::filesystem::path dir = argv[asPng ? 3 : 2];
    CZEBkitDoc doc;
    // The open sequence reports its own failures.
    if (!doc.OnOpenDocument(in)) return kExitFailed;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        Failed(dir.string(), error.message());
        doc.DeleteContents();
        return kExitFailed;
    }
    int failures = 0;
    try {
        const auto colours = LibraryColours(doc);
        for (int i = 0; i < int(doc.m_bitmaps.GetSize()); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, asPng ? "%04d.png" : "%04d.bmp", i);
            const std::string path = (dir / name).string();
            try {  // memory running out reads "Out of memory.", not the exception's name
                WithMemoryException([&] { UnpackEntry(doc.m_bitmaps[i]->GetSafeHandle(), colours, path, asPng); });
                std::printf("%s\n", path.c_str());
            } catch (const CException& e) {
                Failed(path, e.GetErrorMessage());
                ++failures;
            } catch (const std::exception& e) {
                Failed(path, e.what());
                ++failures;
            }
        }
    } catch (const CException& e) {
        Failed(in, e.GetErrorMessage());
        ++failures;
    }
    doc.DeleteContents();
    return failures ? kExitFailed : kExitOk;
}
