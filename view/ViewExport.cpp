// File > Export Entries...: the selected entries (all when none is selected)
// as files for other programs, named by their index, in a folder the user
// picks with the file dialog; the name chosen there gives the folder and,
// by its extension, the format.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "library/EntryFile.h"
#include "library/LibraryColours.h"
#include "platform/framework/Exceptions.h"
#include "platform/framework/File.h"
#include "platform/framework/Prompt.h"
#include "view/ZEBkitView.h"

namespace {

// The index is padded with zeros to four digits, so a folder sorted by name keeps the strip's
// order up to 9999: index 7 as PNG gives "0007.png". A larger index just takes more digits, and
// the buffer has room for any int.
CString EntryFileName(int index, EntryFileFormat format) {
    char name[32];
    std::snprintf(name, sizeof name, format == EntryFileFormat::Bmp ? "%04d.bmp" : "%04d.png", index);
    return name;
}

}  // namespace

void CZEBkitView::OnFileExportEntries() {
    CZEBkitDoc* doc = GetDocument();
    // GetSelection gives rising indices that exist in the document, so they can index m_bitmaps
    // directly and front() is the leftmost entry.
    std::vector<int> entries = GetSelection();
    if (entries.empty())
        for (int k = 0; k < doc->m_bitmaps.GetSize(); ++k) entries.push_back(k);
    if (entries.empty()) return;

    FileDialogRequest request;
    request.open = false;
    request.title = "Export Entries";
    request.filters = {{"PNG images (*.png)", "*.png"}, {"Bitmap files (*.bmp)", "*.bmp"}};
    // Only a suggestion: whatever name the user types, the files are named by index. Picking
    // "out/cat.bmp" with entries 2 and 5 selected writes out/0002.bmp and out/0005.bmp.
    request.initialName = EntryFileName(entries.front(), EntryFileFormat::Png);
    request.kind = "Export";
    request.defaultExtension = "png";
    const FileDialogResult chosen = AfxFileDialog(request);
    if (!chosen.ok || chosen.paths.empty()) return;
    const std::filesystem::path picked(chosen.paths.front());
    // Any extension other than these two spellings, or none, gives PNG.
    const EntryFileFormat format = picked.extension() == ".bmp" || picked.extension() == ".BMP"
                                       ? EntryFileFormat::Bmp
                                       : EntryFileFormat::Png;
    const std::filesystem::path folder = picked.parent_path();

    // Every file is made before the first is written: an entry that cannot
    // be exported stops the export with nothing written.
    const LibraryColours colours(*doc);
    std::vector<std::pair<std::filesystem::path, std::vector<std::uint8_t>>> files;
    std::vector<CString> existing;
    WithMemoryException([&] {
        for (int k : entries) {
            std::vector<std::uint8_t> bytes;
            try {
                bytes = EncodeEntryFile(doc->m_bitmaps[k]->GetSafeHandle(), colours, format);
            } catch (const EntryFileError& e) {
                AfxMessageBox("Entry " + std::to_string(k) + " cannot be exported: " + e.what(), MB_ICONEXCLAMATION);
                // The return leaves only the lambda, so the emptied list is what tells the code
                // after it to stop.
                files.clear();
                return;
            }
            const std::filesystem::path path = folder / EntryFileName(k, format);
            // With an error code, exists answers false instead of throwing when the path cannot be
            // examined; such a file is not asked about, and opening it below decides.
            std::error_code error;
            if (std::filesystem::exists(path, error)) existing.push_back(path.filename().string());
            files.emplace_back(path, std::move(bytes));
        }
    });
    if (files.empty()) return;
    if (!existing.empty()) {
        const CString question =
            existing.size() == 1
                ? existing.front() + " already exists in " + folder.string() + ".\nDo you want to replace it?"
                : std::to_string(existing.size()) + " of the files already exist in " + folder.string() +
                      ".\nDo you want to replace them?";
        // One question covers all the files, and any answer but Yes leaves the folder untouched.
        if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    }
    for (const auto& [path, bytes] : files) {
        CFile file;
        CFileException error(CFileException::none, 0, path.string());
        // The first file that cannot be opened ends the export; those written before it stay.
        if (!file.Open(path.string(), CFile::modeCreate | CFile::modeWrite, &error)) throw error;
        file.Write(bytes.data(), UINT(bytes.size()));
        file.Close();
    }
}

// No selection is needed, since the command then takes every entry.
void CZEBkitView::OnUpdateFileExportEntries(CCmdUI* ui) { ui->Enable(GetDocument()->m_bitmaps.GetSize() > 0); }
