/*
 * Encodes chosen library entries into named files in memory, all or none: the first entry that
 * cannot be encoded puts up a message and empties the list, so an empty answer to a non-empty
 * selection means failure.
 */
#include "view/EntryFiles.h"

#include <cstdio>
#include <string>

#include "library/LibraryColours.h"
#include "platform/framework/Exceptions.h"
#include "platform/framework/Prompt.h"

CString EntryFileName(int index, EntryFileFormat format) {
    char name[32];
    // Pads to four digits but never cuts: 12345 gives 12345.png.
    std::snprintf(name, sizeof name, format == EntryFileFormat::Bmp ? "%04d.bmp" : "%04d.png", index);
    return name;
}

std::vector<NamedFile> MakeEntryFiles(CZEBkitDoc& doc, const std::vector<int>& entries, EntryFileFormat format,
                                      const char* done) {
    const LibraryColours colours(doc);
    std::vector<NamedFile> files;
    WithMemoryException([&] {
        files.reserve(entries.size());
        for (int k : entries) {
            try {
                files.push_back({EntryFileName(k, format),
                                 EncodeEntryFile(doc.m_bitmaps[k]->GetSafeHandle(), colours, format)});
            } catch (const EntryFileError& e) {
                AfxMessageBox("Entry " + std::to_string(k) + " cannot be " + done + ": " + e.what(),
                              MB_ICONEXCLAMATION);
                // The return leaves only the lambda, so files made before the failure are dropped
                // here.
                files.clear();
                return;
            }
        }
    });
    return files;
}
