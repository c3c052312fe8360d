// The selected entries as files for other programs, the way File > Export
// Entries and a drag out of the view both hand them over.
#pragma once

#include <vector>

#include "library/EntryFile.h"
#include "library/ZEBkitDoc.h"
#include "platform/framework/File.h"

// An entry's file is named by its index in the library: 0007.png, 0007.bmp.
CString EntryFileName(int index, EntryFileFormat format);

// The entries' files, made in memory before any is written. An entry that
// cannot be written stops it all: a message names it and says why, with
// `done` ("exported") telling what could not be done, and none are answered.
std::vector<NamedFile> MakeEntryFiles(CZEBkitDoc& doc, const std::vector<int>& entries, EntryFileFormat format,
                                      const char* done);
