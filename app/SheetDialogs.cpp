/*
 * Runs one sheet export from start to end: the options dialog, the file dialog, then layout,
 * picture and frame list. Cancelling either dialog leaves before anything is written. The layout
 * is worked out once and serves both the picture and the JSON, so that the two describe the same
 * frames. The picture is written first, so a failure after it leaves the picture in place without
 * its new frame list.
 */
#include "app/SheetDialogs.h"

#include <filesystem>
#include <string>

#include "library/SpriteSheet.h"
#include "library/ZEBkitDoc.h"
#include "platform/framework/Exceptions.h"
#include "platform/framework/File.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/WaitCursor.h"
#include "platform/qt/QtSheetDialogs.h"
#include "platform/qt/QtWindows.h"
#include "resources/VersionRecord.h"

namespace {

SheetOptions ToOptions(const SheetExportFields& fields) {
    SheetOptions options;
    // A value other than Columns or Packed falls through to Row.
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
    // Only the extension changes and the folder stays: a library at pics/a.zeb starts on
    // pics/a.png.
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
    // The extension is replaced on a copy, since picturePath is still needed whole: sheet.png
    // gives sheet.json.
    const std::filesystem::path framesPath = std::filesystem::path(picturePath).replace_extension(".json");

    // The file that a std::exception's message is reported against; it moves on to the frame list
    // once the picture is written.
    CString failing = picturePath.string();
    try {
        WithMemoryException([&] {
            CWaitCursor wait;  // gone again before a failure is reported
            const SheetOptions options = ToOptions(fields);
            const SheetLayout layout = LayOutSheet(EntrySizes(doc), options);
            const std::vector<std::uint8_t> picture = SheetPicture(doc, layout, options);
            // Thrown before the first write, so an existing picture of that name stays as it was.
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
