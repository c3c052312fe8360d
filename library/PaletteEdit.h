// The palette operations of a library, for the Palette menu, the palette
// window and zebtool. Each is CZEBkitDoc::ChangePalette with the change the
// pure operations of PaletteOps.h answer for the library's colours now: one
// undo step inside an UndoableEdit, and the library modified.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "library/PaletteFile.h"
#include "library/PaletteOps.h"
#include "platform/framework/Exceptions.h"

class CZEBkitDoc;

// A palette file that cannot be read; the message names the file and the line.
class CPaletteFileException : public CException {
public:
    explicit CPaletteFileException(CString message) : m_message(std::move(message)) {}
    CString GetErrorMessage() const override { return m_message; }

private:
    CString m_message;
};

// The colours of a palette file, by its content. Raises CFileException,
// CPaletteFileException or CMemoryException.
std::vector<bmp::Rgb> ReadPaletteFile(const CString& path);

// The library's 256 colours at the full range, as files for other programs get them.
std::vector<bmp::Rgb> ExportColours(CZEBkitDoc& doc);
// Writes the library's colours as a palette file in the format (through a
// replacement file: the old file stays whole when the write fails).
void SavePaletteFile(CZEBkitDoc& doc, const CString& path, palettefile::Format format);

// A library without palette gets this one; one with a palette keeps its
// pixel values (the colours change) or has every pixel moved to the nearest
// new colour (the look kept as far as the new colours allow).
void LoadPalette(CZEBkitDoc& doc, std::span<const bmp::Rgb> colours, bool remap);
// Exchanges two slots' colours; moving the pixels with them keeps the look.
void SwapColours(CZEBkitDoc& doc, int a, int b, bool movePixels);
void SortPalette(CZEBkitDoc& doc, paletteops::SortKey key);
void CompactPalette(CZEBkitDoc& doc);
// Slot index shows the colour (kept in six bits a component); every pixel
// of that value changes with it.
void SetPaletteColour(CZEBkitDoc& doc, int index, const bmp::Rgb& colour);

// Runs one palette operation the user asked for outside the menu (in the
// palette window) as a command would: one undo step, under the wait cursor;
// a failure is reported in a message box.
void PaletteEditReported(CZEBkitDoc& doc, const std::function<void(CZEBkitDoc&)>& edit);
