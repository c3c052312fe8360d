// zebtool slice cuts such a sheet (or any other) into a new library, by a
// grid or by a frame list.
// zebtool sheet IN.zeb OUT.png [--columns N | --packed] [--padding P]
// [--transparent INDEX]: every entry on one indexed PNG, indices unchanged,
// with the whole library palette at full range, and OUT.json beside it: the
// frame list game engines read.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "library/Json.h"
#include "library/SpriteSheet.h"
#include "library/ZEBkitDoc.h"
#include "tools/Commands.h"
#include "tools/ToolSupport.h"

#ifndef ZEB_VERSION
// Turns a library into one picture with a frame list, and cuts such pictures back into library
// entries. RunSheet lays out the entry sizes, draws the picture from that layout and writes PNG
// and JSON. RunSlice fills a new document through a SheetSlicer, which holds the picture's
// indices; the cells come from a grid, or from a frame list by way of CutFrameList and CutFrame.
// The picture has to be read, and its colours given to the document, before any cell is added. The
// new library is saved only after all the cutting has succeeded.
#define ZEB_VERSION "unknown"
#endif

namespace {

// The options of sheet; false for anything it does not take.
bool ParseSheetArguments(int argc, char** argv, std::vector<std::string>& files, SheetOptions& options) {
    // These record which options have been given, because the values in options cannot tell a
    // repeated option from a default.
    bool columns = false, packed = false, padding = false, transparent = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the option and moves i past it, so the loop does not see the
        // value as a file name. A repeated option, or one with nothing after it, yields no value.
        auto value = [&](bool& seen, int most) -> std::optional<int> {
            if (seen || i + 1 == argc) return std::nullopt;
            seen = true;
            return ParseNumber(argv[++i], most);
        };
        if (arg == "--columns") {
            const auto n = value(columns, CZEBkitDoc::kMaxEntries);
            // ParseNumber is given only the upper limit, so zero columns are turned away here.
            // Padding and the transparent index may be 0.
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
            // An unknown option is refused rather than taken for a file name.
            return false;
        } else {
            files.push_back(arg);
        }
    }
    // Both options set the same arrangement field, so without this check the later one would
    // quietly win.
    return files.size() == 2 && !(columns && packed);
}

}  // namespace

int RunSheet(int argc, char** argv) {
    std::vector<std::string> files;
    SheetOptions options;
    if (!ParseSheetArguments(argc, argv, files, options)) return CommandUsage(argv[0]);
    const std::string in = files[0];
    const std::filesystem::path out = files[1];
    // The list takes the picture's place and name: art/hero.png gives art/hero.json.
    const std::filesystem::path frames = std::filesystem::path(out).replace_extension(".json");
    CZEBkitDoc doc;
    // The open sequence reports its own failures.
    if (!OpenLibrary(doc, in)) return kExitFailed;
    // The file a failure is blamed on. The lambda moves it on from the library to the PNG and then
    // to the JSON, each time before the work that can fail for that file.
    std::string failing = in;
    const int status = ReportFailure(failing, [&] {
        // The picture and the frame list are both made from this one layout, which keeps the
        // listed rectangles in step with the pixels.
        const SheetLayout layout = LayOutSheet(EntrySizes(doc), options);
        const std::vector<std::uint8_t> picture = SheetPicture(doc, layout, options);
        failing = out.string();
        if (picture.empty()) throw SheetError("cannot be written as a PNG image");
        WriteWholeFile(out.string(), picture);
        failing = frames.string();
        // The picture is passed by file name without its directory, which suits CutFrameList,
        // where an image is looked up beside the list.
        const std::string text = SheetJson(layout, out.filename().string(), "ZEBkit zebtool", ZEB_VERSION);
        WriteWholeFile(frames.string(), std::vector<std::uint8_t>(text.begin(), text.end()));
        // Printed last, so the two names appear only when both files have been written.
        std::printf("%s\n%s\n", out.c_str(), frames.c_str());
    });
    doc.DeleteContents();
    return status;
}

namespace {

// The picture for slicing into doc, read into it; false, after saying why,
// when the display has no palette for it.
bool ReadSheet(CZEBkitDoc& doc, const std::string& path, Dither dither, SheetSlicer& sheet) {
    if (!sheet.Read(doc, path, dither)) {
        Failed(path, "the display has no palette");
        return false;
    }
    sheet.GiveColours(doc);
    return true;
}

// A whole number of pixels in a frame list, 0 to most.
int Pixels(const json::Value* object, const char* name, int most, const std::string& frame) {
    // A null object counts as a missing member, so callers can hand over the result of Find
    // unchecked.
    const json::Value* v = object ? object->Find(name) : nullptr;
    // Comparing with the floor refuses fractions: 12.0 passes, 12.5 does not. The range is checked
    // before the conversion to int below, so the value is sure to fit.
    if (!v || !v->IsNumber() || v->AsNumber() != std::floor(v->AsNumber()) || v->AsNumber() < 0 ||
        v->AsNumber() > most)
        throw SheetError(frame + ": \"" + name + "\" is not a number of pixels from 0 to " + std::to_string(most));
    return int(v->AsNumber());
}

// One frame of a frame list as a new entry: the frame's pixels, or for a
// trimmed frame its whole source size with the frame at its place in it and
// the background around.
void CutFrame(CZEBkitDoc& doc, const SheetSlicer& sheet, const json::Value& frame, const std::string& name) {
    const EntryIndices& p = sheet.Pixels();
    if (!frame.IsObject()) throw SheetError(name + ": not an object");
    if (const json::Value* rotated = frame.Find("rotated"); rotated && rotated->kind() == json::Value::Kind::Bool &&
                                                            rotated->AsBool())
        throw SheetError(name + ": rotated frames are not read; write the sheet without rotation");
    const json::Value* rect = frame.Find("frame");
    if (!rect || !rect->IsObject()) throw SheetError(name + ": no \"frame\"");
    // x may equal the sheet's width here; the test below still refuses it, since a frame is at
    // least one pixel wide.
    const int x = Pixels(rect, "x", p.width, name), y = Pixels(rect, "y", p.height, name);
    const int w = Pixels(rect, "w", 65535, name), h = Pixels(rect, "h", 65535, name);
    // On a sheet 100 pixels wide, x 90 with w 10 just fits, and w 11 is refused. The copy further
    // down relies on this to stay within the sheet's rows.
    if (w < 1 || h < 1 || x + w > p.width || y + h > p.height)
        throw SheetError(name + ": the frame " + std::to_string(w) + " x " + std::to_string(h) + " at " +
                         std::to_string(x) + "," + std::to_string(y) + " is not inside the sheet's " +
                         std::to_string(p.width) + " x " + std::to_string(p.height) + " pixels");
    // Tested before each entry is added, so a list that is too long stops at the limit and nothing
    // is saved.
    if (doc.m_bitmaps.GetSize() >= CZEBkitDoc::kMaxEntries)
        throw SheetError("the sheet has more frames than a library holds (65535)");
    const json::Value* trimmed = frame.Find("trimmed");
    // Only a boolean true counts as trimmed. Otherwise the frame is added as it is, and its source
    // size is not looked at.
    if (!trimmed || trimmed->kind() != json::Value::Kind::Bool || !trimmed->AsBool()) {
        SheetSlicer::AddCell(doc, p, {x, y, w, h});
        return;
    }
    const json::Value* placed = frame.Find("spriteSourceSize");
    const json::Value* source = frame.Find("sourceSize");
    const int sw = Pixels(source, "w", 65535, name), sh = Pixels(source, "h", 65535, name);
    const int ox = Pixels(placed, "x", 65535, name), oy = Pixels(placed, "y", 65535, name);
    // With w and h at least 1, this also proves that the source size is not zero, and it keeps the
    // copy below inside the new entry.
    if (ox + w > sw || oy + h > sh) throw SheetError(name + ": the trimmed frame lies outside its source size");
    // The product is taken in size_t because 65535 x 65535 does not fit an int. Pixels the frame
    // does not cover keep the background index.
    EntryIndices whole{sw, sh, std::vector<std::uint8_t>(std::size_t(sw) * std::size_t(sh), std::uint8_t(sheet.Background()))};
    // Copied row by row, as the two pictures differ in row length; each has one byte per pixel and
    // no padding between rows. With sw 10, ox 2 and oy 3, the first row lands at offset 3 * 10 + 2
    // = 32.
    for (int j = 0; j < h; ++j)
        std::memcpy(whole.indices.data() + std::size_t(oy + j) * std::size_t(sw) + std::size_t(ox),
                    p.indices.data() + std::size_t(y + j) * std::size_t(p.width) + std::size_t(x), std::size_t(w));
    SheetSlicer::AddCell(doc, whole, {0, 0, sw, sh});
}

// The whole text of a file, with the framework's message when it cannot be read.
std::string ReadText(const std::string& path) {
    CFile file;
    CFileException error(CFileException::none, 0, path);
    // Open returns false and fills in error instead of throwing, so the cause is thrown from here.
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) throw error;
    constexpr ULONGLONG kMaxListBytes = ULONGLONG(64) << 20;
    // Checked before the text is allocated. The limit also keeps the length passed to Read within
    // a UINT.
    if (file.GetLength() > kMaxListBytes) throw SheetError("a frame list larger than 64 MiB is not read");
    std::string text(std::size_t(file.GetLength()), '\0');
    std::size_t got = 0;
    // A read may return fewer bytes than asked for, so this goes on until the text is full or the
    // file ends. The resize below then drops the part that was not filled.
    while (got < text.size()) {
        const UINT n = file.Read(text.data() + got, UINT(text.size() - got));
        if (n == 0) break;
        got += n;
    }
    text.resize(got);
    return text;
}

// The frames of a frame list (an array, or an object of named frames, in
// the order of the text) cut from the picture its "meta"."image" names.
void CutFrameList(CZEBkitDoc& doc, const std::string& listPath, Dither dither, bool& noPalette) {
    // meta, image and frames below point into this value, so it must live unchanged until the last
    // frame is cut.
    json::Value list;
    try {
        // Only parse errors are reworded; a file that cannot be read keeps its own message from
        // ReadText.
        list = json::Parse(ReadText(listPath));
    } catch (const json::ParseError& e) {
        throw SheetError(std::string("not a frame list: ") + e.what());
    }
    const json::Value* meta = list.Find("meta");
    const json::Value* image = meta ? meta->Find("image") : nullptr;
    const json::Value* frames = list.Find("frames");
    if (!image || !image->IsString() || image->AsString().empty())
        throw SheetError("not a frame list: no \"meta\": {\"image\": ...}");
    // The list's shape is checked before the picture is read, so a wrong list fails without that
    // work.
    if (!frames || !(frames->IsArray() || frames->IsObject()))
        throw SheetError("not a frame list: no \"frames\" array or object");
    const std::filesystem::path picture = std::filesystem::path(listPath).parent_path() / image->AsString();
    SheetSlicer sheet;
    if (!ReadSheet(doc, picture.string(), dither, sheet)) {
        // A flag and not an exception: ReadSheet has already printed the reason, and RunSlice
        // would report an exception a second time.
        noPalette = true;
        return;
    }
    if (frames->IsArray()) {
        for (std::size_t k = 0; k < frames->Elements().size(); ++k) {
            const json::Value& f = frames->Elements()[k];
            const json::Value* name = f.IsObject() ? f.Find("filename") : nullptr;
            // Messages name the frame by its position, with its file name added if it has one:
            // frame 3 (walk.png). An element that is not an object is left for CutFrame to refuse.
            CutFrame(doc, sheet, f, "frame " + std::to_string(k) + (name && name->IsString() ? " (" + name->AsString() + ")" : ""));
        }
    } else {
        for (const json::Value::Member& m : frames->Members()) CutFrame(doc, sheet, m.second, "frame \"" + m.first + "\"");
    }
}

}  // namespace

int RunSlice(int argc, char** argv) {
    std::vector<std::string> arguments, files;
    Dither dither;
    if (!TakeDitherOption(argc, argv, arguments, dither)) return CommandUsage(argv[0]);
    SheetGrid grid;
    bool spacing = false, margin = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Works like the helper in ParseSheetArguments, but stores the number itself and leaves
        // into unchanged when there is none.
        auto value = [&](bool& seen, int& into) {
            if (seen || i + 1 == arguments.size()) return false;
            seen = true;
            const std::optional<int> n = ParseNumber(arguments[++i].c_str(), 65535);
            if (n) into = *n;
            return bool(n);
        };
        if (arg == "--spacing") {
            if (!value(spacing, grid.spacing)) return CommandUsage(argv[0]);
        } else if (arg == "--margin") {
            if (!value(margin, grid.margin)) return CommandUsage(argv[0]);
        } else if (arg == "--keep-empty") {
            // keepEmpty serves as its own record of having been given, so a second --keep-empty is
            // refused.
            if (grid.keepEmpty) return CommandUsage(argv[0]);
            grid.keepEmpty = true;
        } else if (arg.rfind("--", 0) == 0) {
            return CommandUsage(argv[0]);
        } else {
            files.push_back(arg);
        }
    }
    // The number of names selects the form: two are a frame list and the output, four are a
    // picture, the cell's width and height, and the output. A list brings its own rectangles, so
    // the grid options are refused with it.
    const bool fromList = files.size() == 2;
    if (fromList ? (spacing || margin || grid.keepEmpty) : files.size() != 4) return CommandUsage(argv[0]);
    if (!fromList) {
        const std::optional<int> w = ParseNumber(files[1].c_str(), 65535), h = ParseNumber(files[2].c_str(), 65535);
        if (!w || !h || *w < 1 || *h < 1) return CommandUsage(argv[0]);
        grid.cellWidth = *w;
        grid.cellHeight = *h;
    }
    // First and last hold for both forms, as the cell size stands between them.
    const std::string in = files.front(), out = files.back();
    CZEBkitDoc doc;
    if (!doc.OnNewDocument()) return kExitFailed;
    int status = kExitOk;
    try {
        WithMemoryException([&] {
            bool noPalette = false;
            int skipped = 0;
            if (fromList) {
                CutFrameList(doc, in, dither, noPalette);
            } else {
                SheetSlicer sheet;
                noPalette = !ReadSheet(doc, in, dither, sheet);
                if (!noPalette) {
                    const std::vector<SheetCell> cells = sheet.Cells(grid);
                    sheet.AddCells(doc, cells, grid.keepEmpty);
                    // The cells that did not become entries: 16 cells with 13 entries leave 3.
                    skipped = int(cells.size()) - SheetSlicer::EntryCount(cells, grid.keepEmpty);
                }
            }
            if (noPalette) {
                // The return leaves only the lambda, so the failure travels in status and the
                // document is still emptied at the end.
                status = kExitFailed;
                return;
            }
            if (skipped) std::printf("%s: %d empty %s left out\n", in.c_str(), skipped, skipped == 1 ? "cell" : "cells");
            // The save sequence reports its own failures.
            if (!doc.OnSaveDocument(out)) {
                status = kExitFailed;
                return;
            }
            std::printf("%s: %d entries\n", out.c_str(), int(doc.m_bitmaps.GetSize()));
        });
    } catch (const CException& e) {
        // An exception is reported under the input's name, even when it concerns the picture that
        // a frame list refers to.
        Failed(in, e.GetErrorMessage());
        status = kExitFailed;
    } catch (const std::exception& e) {
        Failed(in, e.what());
        status = kExitFailed;
    }
    doc.DeleteContents();
    return status;
}
