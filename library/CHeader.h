// A library as one self-contained C99 header for programs that draw the
// entries themselves (games, firmware): every entry's size and indices and
// the palette in the form the target's display takes. The header's own
// comment says how it is laid out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "library/EntryFile.h"

enum class CPaletteFormat {
    Rgb888,  // 768 bytes: red, green, blue of each colour
    Rgb565,  // 256 16-bit values: r >> 3 << 11 | g >> 2 << 5 | b >> 3
    Bgr555,  // 256 16-bit values: b >> 3 << 10 | g >> 3 << 5 | r >> 3
};

// The format of its name ("rgb888", "rgb565", "bgr555"); nothing for another.
std::optional<CPaletteFormat> CPaletteFormatByName(std::string_view name);

// The longest name taken: the longest identifier made of it (NAME_palette)
// stays within the 63 characters a C compiler must tell apart.
constexpr std::size_t kMaxCHeaderName = 48;

// Whether name can start every identifier of the header: letters, digits
// and _, not starting with a digit or with _ (the guard macro would then be
// a name reserved to the compiler), at most kMaxCHeaderName characters.
// Anything else could put code of its own into the header.
bool IsCHeaderName(std::string_view name);

// A name made of a file's stem: every other character becomes _, a stem
// that starts with a digit or _ (or is empty) gets "zeb_" before it, and it
// is cut to kMaxCHeaderName characters. Always an IsCHeaderName.
std::string CHeaderNameOf(std::string_view stem);

// The header's text. entries: each entry's indices, top row first;
// colours: the 256 colours at full range, red, green, blue each (as
// FullRangePalette gives them). name must be an IsCHeaderName.
std::string CHeaderText(std::span<const EntryIndices> entries, std::span<const std::uint8_t, 768> colours,
                        std::string_view name, CPaletteFormat format);
