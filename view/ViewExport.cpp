// File > Export Entries...: the selected entries (all when none is selected)
// as files for other programs, named by their index, in a folder the user
// picks with the file dialog; the name chosen there gives the folder and,
// by its extension, the format.
#include <filesystem>
#include <vector>

#include "platform/framework/File.h"
#include "platform/framework/Prompt.h"
#include "view/EntryFiles.h"
#include "view/ZEBkitView.h"

void CZEBkitView::OnFileExportEntries() {
    CZEBkitDoc* doc = GetDocument();
    std::vector<int> entries = GetSelection();
    if (entries.empty())
        for (int k = 0; k < doc->m_bitmaps.GetSize(); ++k) entries.push_back(k);
    if (entries.empty()) return;

    FileDialogRequest request;
    request.open = false;
    request.title = "Export Entries";
    request.filters = {{"PNG images (*.png)", "*.png"}, {"Bitmap files (*.bmp)", "*.bmp"}};
    request.initialName = EntryFileName(entries.front(), EntryFileFormat::Png);
    request.kind = "Export";
    request.defaultExtension = "png";
    const FileDialogResult chosen = AfxFileDialog(request);
    if (!chosen.ok || chosen.paths.empty()) return;
    const std::filesystem::path picked(chosen.paths.front());
    const EntryFileFormat format = picked.extension() == ".bmp" || picked.extension() == ".BMP"
                                       ? EntryFileFormat::Bmp
                                       : EntryFileFormat::Png;
    const std::filesystem::path folder = picked.parent_path();

    // Every file is made before the first is written: an entry that cannot
    // be exported stops the export with nothing written.
    const std::vector<NamedFile> files = MakeEntryFiles(*doc, entries, format, "exported");
    std::vector<CString> existing;
    for (const NamedFile& file : files) {
        std::error_code error;
        if (std::filesystem::exists(folder / file.name, error)) existing.push_back(file.name);
    }
    if (files.empty()) return;
    if (!existing.empty()) {
        const CString question =
            existing.size() == 1
                ? existing.front() + " already exists in " + folder.string() + ".\nDo you want to replace it?"
                : std::to_string(existing.size()) + " of the files already exist in " + folder.string() +
                      ".\nDo you want to replace them?";
        if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    }
    WriteNamedFiles(folder, files);
}

// No selection is needed, since the command then takes every entry.
void CZEBkitView::OnUpdateFileExportEntries(CCmdUI* ui) { ui->Enable(GetDocument()->m_bitmaps.GetSize() > 0); }
