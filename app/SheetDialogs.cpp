/*
 * Carries out the sheet export and import commands, each from its questions to the user through to
 * the result or a message box. Export asks for the options and a file name, lays the library's
 * entries out once, then writes the picture and its frame list from that one layout. Import reads
 * the picture into a slicer, lets the grid dialog preview cuts of it, and cuts again with the
 * accepted grid to append entries. Both keep their dialog fields in function statics, so answers
 * carry over between calls, and neither changes a file or appends an entry until its dialogs are
 * accepted.
 */
#include "app/SheetDialogs.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "library/ImportBitmap.h"
#include "library/SpriteSheet.h"
#include "library/ZEBkitDoc.h"
#include "platform/framework/Exceptions.h"
#include "platform/framework/File.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/WaitCursor.h"
#include "platform/graphics/FullRange.h"
#include "platform/qt/QtSheetDialogs.h"
#include "platform/qt/QtWindows.h"
#include "resources/VersionRecord.h"

namespace {

SheetOptions ToOptions(const SheetExportFields& fields) {
    SheetOptions options;
    // Anything other than Columns or Packed becomes Row, so a new arrangement in the dialog needs
    // its own case here.
    options.arrangement = fields.arrangement == SheetExportFields::Columns  ? SheetArrangement::Columns
                          : fields.arrangement == SheetExportFields::Packed ? SheetArrangement::Packed
                                                                            : SheetArrangement::Row;
    options.columns = fields.columns;
    options.padding = fields.padding;
    options.transparent = fields.transparent;
    return options;
}

// The picture's name to start on: the library's name with .png, else none.
CString SuggestedName(const CZEBkitDoc& doc) {
    if (doc.GetPathName().empty()) return "*.png";
    // The folder stays in the name: /art/cats.zeb suggests /art/cats.png.
    return std::filesystem::path(doc.GetPathName()).replace_extension(".png").string();
}

}  // namespace

void ExportSheet(CWnd& owner, CZEBkitDoc& doc) {
    // Kept for the next export of the run.
    static SheetExportFields fields;
    if (doc.m_bitmaps.GetSize() == 0) {
        AfxMessageBox("The library has no entries to put on a sheet.", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!AskSheetExport(WidgetOf(owner.GetImpl()), fields, CZEBkitDoc::kMaxEntries, kMaxSheetPadding)) return;

    FileDialogRequest request;
    request.open = false;
    request.title = "Export Sheet";
    request.filters = {{"PNG Images (*.png)", "*.png"}, {"All files (*.*)", "*.*"}};
    request.initialName = SuggestedName(doc);
    request.defaultExtension = "png";
    request.hideReadOnly = true;
    const FileDialogResult chosen = AfxFileDialog(request);
    if (!chosen.ok || chosen.paths.empty()) return;
    const std::filesystem::path picturePath = chosen.paths.front();
    // replace_extension changes the path it is called on, so it works on a copy: sheet.png gives
    // sheet.json in the same folder.
    const std::filesystem::path framesPath = std::filesystem::path(picturePath).replace_extension(".json");

    // Names the file being worked on, for the message in the second handler; it moves on to the
    // frame list only once the picture has been written.
    CString failing = picturePath.string();
    try {
        WithMemoryException([&] {
            CWaitCursor wait;  // gone again before a failure is reported
            const SheetOptions options = ToOptions(fields);
            // The picture and the frame list are both made from this layout, which keeps the
            // listed frames in step with the pixels.
            const SheetLayout layout = LayOutSheet(EntrySizes(doc), options);
            const std::vector<std::uint8_t> picture = SheetPicture(doc, layout, options);
            // Thrown before the first write, so an existing picture and frame list stay as they
            // were.
            if (picture.empty()) throw SheetError("cannot be written as a PNG image");
            ReplaceFileContents(picturePath.string(), picture.data(), picture.size());
            failing = framesPath.string();
            const std::string text =
                SheetJson(layout, picturePath.filename().string(), "ZEBkit ZEBedit", ZebVersionRecord().version);
            ReplaceFileContents(framesPath.string(), text.data(), text.size());
        });
    } catch (const CException& e) {
        AfxReportException(e);
    } catch (const std::exception& e) {
        AfxMessageBox(failing + "\n" + e.what(), MB_OK | MB_ICONEXCLAMATION);
    }
}

namespace {

// The values are matched by position, so their order must follow what SheetGrid expects. The
// preview and the final cut both come through here.
SheetGrid ToGrid(const SheetImportFields& fields) {
    return {fields.cellWidth, fields.cellHeight, fields.spacing, fields.margin, fields.keepEmpty};
}

// The picture as the dialog shows it: the indices in their colours, at full
// range, from every step-th pixel of a sheet too large to show whole.
SheetImportPicture PictureOf(SheetSlicer& sheet) {
    constexpr int kMostShown = 2048;
    const EntryIndices& p = sheet.Pixels();
    const auto colours = sheet.Colours();
    SheetImportPicture picture;
    // Rounds up, so the longer side never exceeds kMostShown: 5000 x 3000 gives (5000 + 2047) /
    // 2048 = step 3 and a picture of 1667 x 1000. A side of up to 2048 gives step 1.
    picture.step = std::max(1, (std::max(p.width, p.height) + kMostShown - 1) / kMostShown);
    picture.width = (p.width + picture.step - 1) / picture.step;
    picture.height = (p.height + picture.step - 1) / picture.step;
    picture.rgb.reserve(std::size_t(picture.width) * std::size_t(picture.height));
    for (int y = 0; y < p.height; y += picture.step)
        for (int x = 0; x < p.width; x += picture.step) {
            // Rows lie one after another with no padding, so pixel (x, y) is at y * width + x.
            const bmp::Rgb& c = colours[p.indices[std::size_t(y) * std::size_t(p.width) + std::size_t(x)]];
            // Packed with red from bit 16, green from bit 8 and blue lowest.
            picture.rgb.push_back(std::uint32_t(FullRange(c.red)) << 16 | std::uint32_t(FullRange(c.green)) << 8 |
                                  FullRange(c.blue));
        }
    return picture;
}

// A message of the library's for the user: a sentence.
std::string Sentence(std::string text) {
    // Raises only a plain a to z; the full stop is added in any case, so the text passed in must
    // not end with one.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
    return text + ".";
}

}  // namespace

// Works out the cut without touching the library, so it can be called again for each change of the
// fields. A grid the slicer refuses becomes the text, with no cells listed and acceptable left at
// its default.
SheetImportPreview PreviewSheetImport(const SheetSlicer& sheet, const SheetImportFields& fields, int room) {
    SheetImportPreview preview;
    try {
        const std::vector<SheetCell> cells = sheet.Cells(ToGrid(fields));
        // The last value marks a cell that will be left out: an empty one, unless empty cells are
        // kept.
        for (const SheetCell& c : cells)
            preview.cells.push_back({c.rect.x, c.rect.y, c.rect.w, c.rect.h, c.empty && !fields.keepEmpty});
        const int entries = SheetSlicer::EntryCount(cells, fields.keepEmpty);
        preview.acceptable = entries > 0 && entries <= room;
        const int leftOut = int(cells.size()) - entries;
        // With room to spare, 12 cells of which 3 are empty and not kept read "9 entries, 3 empty
        // cells left out". Having no entries is tested first, then lack of room, so only one
        // remark follows the count.
        preview.text = std::to_string(entries) + (entries == 1 ? " entry" : " entries");
        if (entries == 0) preview.text += ": every cell is empty";
        else if (entries > room)
            preview.text += ", more than the library has room for (" + std::to_string(room) + ")";
        else if (leftOut > 0)
            preview.text += ", " + std::to_string(leftOut) + (leftOut == 1 ? " empty cell" : " empty cells") + " left out";
    } catch (const SheetError& e) {
        preview.text = Sentence(e.what());
    }
    return preview;
}

void ImportSheet(CWnd& owner, CZEBkitDoc& doc) {
    // Kept for the next import of the run.
    static SheetImportFields fields;
    if (doc.ReportIfFull()) return;
    FileDialogRequest request;
    request.open = true;
    request.title = "Import Sheet";
    request.kind = "Import";  // starts where the last import was
    request.filters = {{"Images (*.png *.bmp)", "*.png;*.bmp"}, {"All files (*.*)", "*.*"}};
    request.fileMustExist = true;
    const FileDialogResult chosen = AfxFileDialog(request);
    if (!chosen.ok || chosen.paths.empty()) return;
    const CString path = chosen.paths.front();

    // Declared outside the try block because the preview and the final cut both use the pixels
    // read here.
    SheetSlicer sheet;
    SheetImportPicture picture;
    try {
        const bool read = WithMemoryException([&] {
            CWaitCursor wait;  // gone again before a failure is reported
            if (!sheet.Read(doc, path, ImportDithering())) return false;
            picture = PictureOf(sheet);
            return true;
        });
        if (!read) return;  // no palette to be had, as for Import Bitmap
    } catch (const CException& e) {
        AfxReportException(e);
        return;
    } catch (const std::exception& e) {
        AfxMessageBox(path + "\n" + e.what(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const int room = CZEBkitDoc::kMaxEntries - int(doc.m_bitmaps.GetSize());
    if (!AskSheetImport(WidgetOf(owner.GetImpl()), picture, fields,
                        [&](const SheetImportFields& now) { return PreviewSheetImport(sheet, now, room); }))
        return;

    // Taken before the cells are added, to tell afterwards whether this import gave the library
    // its palette.
    const bool hadPalette = doc.GetLibraryPalette() != nullptr;
    try {
        WithMemoryException([&] {
            CWaitCursor wait;
            CZEBkitDoc::UndoableEdit edit(doc);  // the whole sheet is one step of the undo history
            // Cuts with the accepted fields through the same ToGrid and keepEmpty as the preview,
            // so what is appended matches what was shown.
            sheet.AddCells(doc, sheet.Cells(ToGrid(fields)), fields.keepEmpty);
        });
    } catch (const CException& e) {
        AfxReportException(e);
    } catch (const std::exception& e) {
        AfxMessageBox(path + "\n" + e.what(), MB_OK | MB_ICONEXCLAMATION);
    }
    // The palette stays through undo, so the file's state is out of reach.
    if (!hadPalette && doc.GetLibraryPalette()) doc.ForgetSavedState();
    // Reached after a reported failure as well, since neither handler returns; the null sender
    // means no view is skipped.
    doc.UpdateAllViews(nullptr, CZEBkitDoc::kHintEntryAdded);
}
