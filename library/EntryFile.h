// One entry as a file for other programs: an indexed PNG or an 8-bit bitmap
// file, its indices as they are and the library's 256 colours at full range,
// so that importing the file again gives the same entry and palette. Shared
// by zebtool unpack and extract and the editor's export of entries.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "library/BmpReader.h"
#include "platform/graphics/Gdi.h"

enum class EntryFileFormat { Bmp, Png };

// Why an entry cannot be written: an entry of another depth (pasted from a
// foreign image) has no indices into the library's colours.
class EntryFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The entry's pixels, width x height bytes, top row first.
struct EntryIndices {
    int width = 0, height = 0;
    std::vector<std::uint8_t> indices;
};

// Throws EntryFileError for an entry that is not an 8-bit bitmap.
EntryIndices ReadEntryIndices(gdi::HBITMAP entry);

// The file's bytes. colours: the library's colours as the display holds them
// (LibraryColours). Throws EntryFileError, or std::bad_alloc.
std::vector<std::uint8_t> EncodeEntryFile(gdi::HBITMAP entry, const std::array<bmp::Rgb, 256>& colours,
                                          EntryFileFormat format);

// The colours at full range, three bytes (red, green, blue) each: a PNG's palette.
std::vector<std::uint8_t> FullRangePalette(const std::array<bmp::Rgb, 256>& colours);
