// Palette files of other programs: read by their content, written for them.
// Pure data handling: no graphics, no files.
//
// Read: GIMP palettes, JASC palettes (Paint Shop Pro's text form, CRLF or
// LF), RIFF palettes, Adobe colour tables (.act), plain hex lists (#rrggbb or
// rrggbb per line) and the colour table of a PNG or BMP image. Written: the
// GIMP, JASC, hex and Adobe forms.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "library/BmpReader.h"

namespace palettefile {

constexpr std::size_t kMaxColours = 256;

// Why the bytes are no palette that can be read. The message names the file
// and, in a text file, the line: "NAME, line 7: ...".
class PaletteFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The colours of the file, in its order, 8 bits a component as the file has
// them: 1 to 256 of them. `name` is what the messages call the file. Throws
// PaletteFileError, or std::bad_alloc when memory runs out.
std::vector<bmp::Rgb> ReadPalette(std::span<const std::uint8_t> bytes, const std::string& name);

enum class Format { Gimp, Jasc, Hex, Act };

// The format a command-line or dialog name stands for ("gpl", "pal", "hex", "act").
bool FormatFromName(std::string_view name, Format& format);

// A file of the colours as they are given (full-range components). `name` is
// the palette's name in a GIMP palette, kept to one line.
std::vector<std::uint8_t> WritePalette(Format format, std::span<const bmp::Rgb> colours, const std::string& name);

}  // namespace palettefile
