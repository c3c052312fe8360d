// Importing bitmap files into the library: one file per call, used by the
// import command and by zebtool.
#pragma once

#include "platform/graphics/Types.h"

class CZEBkitDoc;

// Imports one bitmap file as the new last entry of the library. The first
// import into a library without palette creates the palette from the file's
// colours (the halftone palette for true-colour files). Answers FALSE, with
// nothing changed, when the library has no palette and the display does not
// work through one. Raises CFileException (open or read), CFormatException
// (a file that is not a readable bitmap, or a failed conversion),
// CMemoryException and CResourceException. A palette created by an import
// that then fails stays.
BOOL ImportBitmapFile(CZEBkitDoc& doc, const CString& path);

// Imports one file as the import command does, each file an import of its
// own and one undo step: a failure is reported in a message box and nothing
// else changes. FALSE, after telling the user, when the library is full.
bool ImportBitmapFileReported(CZEBkitDoc& doc, const CString& path);

// Whether the file is a bitmap or PNG image by its first bytes, whatever its
// name. FALSE for a file that cannot be read.
bool IsImageFile(const CString& path);
