// Importing bitmap files into the library: one file per call, used by the
// import command and by zebtool; and the images a paste brings, which enter
// the library the same way.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "library/Dithering.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/Types.h"

class CZEBkitDoc;

// Imports one bitmap file as the new last entry of the library. The first
// import into a library without palette creates the palette from the file's
// colours (the halftone palette for true-colour files), each component
// rounded to the six bits the library file keeps. Answers FALSE, with
// nothing changed, when the library has no palette and the display does not
// work through one. Raises CFileException (open or read), CFormatException
// (a file that is not a readable bitmap, or a failed conversion),
// CMemoryException and CResourceException. A palette created by an import
// that then fails stays.
// With dithering, a picture whose colours are not all in the palette is
// dithered onto it (see Dithering.h); Dither::None is the plain mapping.
BOOL ImportBitmapFile(CZEBkitDoc& doc, const CString& path, Dither dither = Dither::None);

// Imports one file as the import command does, each file an import of its
// own and one undo step: a failure is reported in a message box and nothing
// else changes. FALSE, after telling the user, when the library is full.
bool ImportBitmapFileReported(CZEBkitDoc& doc, const CString& path, Dither dither = Dither::None);

// The dithering of the editor's imports (Import Bitmap and dropped files),
// kept in the settings file: none where nothing, or an unknown name, is kept.
Dither ImportDithering();
void SetImportDithering(Dither dither);

// Whether the file is a bitmap or PNG image by its first bytes, whatever its
// name. FALSE for a file that cannot be read.
bool IsImageFile(const CString& path);

// What the paste's errors call the clipboard's data: "The clipboard's image".
extern const CString kClipboardImage;

// Pasting. Each appends one entry of 8-bit indices into the library's colours
// and tells the views; a library without palette first gets one as a first
// import gives it. The undo step is the caller's. FALSE, with nothing
// changed, where an import answers FALSE. Raise what an import raises.
//
// Another program's PNG or BMP image, given as the file's bytes: read and
// mapped exactly as an import reads and maps the file.
BOOL PasteImageFile(CZEBkitDoc& doc, std::span<const std::uint8_t> bytes);
// Bitmaps (still the caller's), in order, and, for 8 bits per pixel, the
// colours their pixel values mean (0x00RRGGBB by value) when they are known.
// The pixel values are kept where they mean the same colours here (or no
// colours came with them); otherwise every colour goes to the nearest library
// colour, by the import's rule. The views are told once. Stops at the first
// that answers FALSE and answers whether any was pasted; one that raises
// leaves those before it in the library.
BOOL PasteBitmaps(CZEBkitDoc& doc, std::span<const gdi::HBITMAP> bitmaps, const std::array<std::uint32_t, 256>* colours);

// The bitmap (taken over: the caller's no longer) as 8-bit indices: an 8-bit
// bitmap itself; one of 1 or 32 bits replaced by the indices of the colours
// the display shows it in (the nearest of its table with the library palette
// realised). Raises CMemoryException.
gdi::HBITMAP ToLibraryIndices(CZEBkitDoc& doc, gdi::HBITMAP bitmap);
