/*
 * Builds the text of a C header in one string, which CHeaderText returns only when it is complete.
 * The name and every entry's size are checked first, because the names, array lengths and line
 * breaks that follow rely on them. Then come the explanatory comment, the include guard, the
 * count, the size arrays, one pixel array per entry, the table pointing to those arrays, and the
 * palette. The number lists pass through AppendValues, which fetches each value by a callback, so
 * one routine serves sizes, indices and colours.
 */
#include "library/CHeader.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

// Plain ASCII ranges, independent of the locale: bytes of accented letters are not letters here,
// so CHeaderNameOf turns each such byte into _.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Upper(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

// Values per line of an array.
constexpr std::size_t kPerLine = 16;

// count values, given by value(k), as the lines of an array's initialiser:
// each line indented, values separated by ", ", a new line every
// lineEvery values (and every kPerLine within that).
template <typename Value>
void AppendValues(std::string& out, std::size_t count, std::size_t lineEvery, const char* format, Value value) {
    // Room for the longest 32-bit value in the formats used here: ten decimal digits and the
    // closing zero.
    char text[16];
    for (std::size_t k = 0; k < count; ++k) {
        // lineEvery must not be 0. With lineEvery 20, values 0 to 15 fill one line, 16 to 19 the
        // next, and value 20 starts a new one.
        const std::size_t inLine = k % lineEvery % kPerLine;
        // The separator goes before a value, not after it, so the last one has no trailing comma.
        if (inLine == 0) out += k == 0 ? "    " : ",\n    ";
        else out += ", ";
        std::snprintf(text, sizeof text, format, unsigned(value(k)));
        out += text;
    }
    out += '\n';
}

// Keeps the top bits of each component. Red 255, green 128, blue 0 gives 31 << 11 | 32 << 5 | 0 =
// 0xfc00 as RGB565, and 0 | 16 << 5 | 31 = 0x021f as BGR555. Any format but Rgb565 is packed as
// BGR555, so the caller deals with Rgb888 beforehand.
unsigned Packed16(const std::uint8_t* rgb, CPaletteFormat format) {
    const unsigned r = rgb[0], g = rgb[1], b = rgb[2];
    return format == CPaletteFormat::Rgb565 ? (r >> 3) << 11 | (g >> 2) << 5 | b >> 3
                                            : (b >> 3) << 10 | (g >> 3) << 5 | r >> 3;
}

const char* PaletteComment(CPaletteFormat format) {
    switch (format) {
        case CPaletteFormat::Rgb888:
            return " * NAME_palette[768]: the 256 colours, red, green, blue (0-255) each;\n"
                   " *     colour i is NAME_palette[3 * i], [3 * i + 1], [3 * i + 2].\n";
        case CPaletteFormat::Rgb565:
            return " * NAME_palette[256]: the 256 colours as RGB565, made of the 0-255\n"
                   " *     components as (r >> 3) << 11 | (g >> 2) << 5 | b >> 3.\n";
        case CPaletteFormat::Bgr555:
            return " * NAME_palette[256]: the 256 colours as BGR555, made of the 0-255\n"
                   " *     components as (b >> 3) << 10 | (g >> 3) << 5 | r >> 3.\n";
    }
    return "";
}

// The comment with NAME standing for the name.
std::string Named(std::string_view text, std::string_view name) {
    std::string out;
    for (std::size_t at = 0;;) {
        const std::size_t found = text.find("NAME", at);
        // When nothing more is found, found is npos and the length is larger than what is left;
        // substr then stops at the end of the text.
        out += text.substr(at, found - at);
        if (found == std::string_view::npos) return out;
        out += name;
        // The search goes on in text, not in out, so a name that itself contains "NAME" is not
        // replaced again.
        at = found + 4;
    }
}

}  // namespace

// The comparison is exact: "RGB565" in capitals gives nothing.
std::optional<CPaletteFormat> CPaletteFormatByName(std::string_view name) {
    if (name == "rgb888") return CPaletteFormat::Rgb888;
    if (name == "rgb565") return CPaletteFormat::Rgb565;
    if (name == "bgr555") return CPaletteFormat::Bgr555;
    return std::nullopt;
}

bool IsCHeaderName(std::string_view name) {
    if (name.empty() || name.size() > kMaxCHeaderName || !IsLetter(name[0])) return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return IsLetter(c) || IsDigit(c) || c == '_'; });
}

std::string CHeaderNameOf(std::string_view stem) {
    std::string name;
    for (char c : stem) name += IsLetter(c) || IsDigit(c) ? c : '_';
    if (name.empty() || !IsLetter(name[0])) name = "zeb_" + name;
    // Cut after the prefix is added, so the limit covers "zeb_" too; the minimum keeps resize from
    // padding a short name with zero characters.
    name.resize(std::min(name.size(), kMaxCHeaderName));
    return name;
}

std::string CHeaderText(std::span<const EntryIndices> entries, std::span<const std::uint8_t, 768> colours,
                        std::string_view nameView, CPaletteFormat format) {
    if (!IsCHeaderName(nameView)) throw std::invalid_argument("not a C identifier: " + std::string(nameView));
    const std::string name(nameView), guard = Upper(name) + "_H", unused = Upper(name) + "_UNUSED";
    const std::size_t n = entries.size();
    // The upper limit lets each side fit a 16-bit unsigned short; the lower one keeps the width,
    // later the divisor in AppendValues, from being 0.
    for (std::size_t k = 0; k < n; ++k)
        if (entries[k].width < 1 || entries[k].height < 1 || entries[k].width > 65535 || entries[k].height > 65535)
            throw std::invalid_argument("entry " + std::to_string(k) + " is not 1 to 65535 pixels a side");

    // The palette's text is joined on before Named runs, so its NAMEs are filled in by the same
    // pass.
    std::string out = Named(
        "/* NAME: " + std::to_string(n) + (n == 1 ? " palette image" : " palette images") +
            " of a ZEBkit library, as C99 data (also C++).\n"
            " *\n"
            " * NAME_count: the number of entries.\n"
            " * NAME_width[k], NAME_height[k]: the size of entry k in pixels, for k from 0\n"
            " *     to NAME_count - 1.\n"
            " * NAME_pixels[k]: entry k's palette indices, NAME_width[k] x NAME_height[k]\n"
            " *     bytes, row by row, the top row first, each row left to right.\n" +
            PaletteComment(format) +
            " *\n"
            " * Indices and bytes are unsigned char, sizes and 16-bit colours unsigned short\n"
            " * (at least 16 bits in every C compiler), the count unsigned int, so no other\n"
            " * header is needed.\n"
            " * The data is static const: include this header in the one translation unit\n"
            " * that uses it; every other file that includes it gets a copy of its own.\n"
            " * With no entries the size and pixel arrays hold one unused 0, because C has\n"
            " * no empty arrays.\n"
            " */\n",
        name);
    out += "#ifndef " + guard + "\n#define " + guard + "\n\n";
    // Data a translation unit does not use is no reason for a warning.
    out += "#if defined(__GNUC__)\n#define " + unused + " __attribute__((unused))\n#else\n#define " + unused +
           "\n#endif\n\n";
    // A variable, not a macro: a loop up to a count of 0 is no comparison that is always false.
    out += "static const unsigned int " + name + "_count " + unused + " = " + std::to_string(n) + ";\n\n";

    const std::size_t arrayLength = std::max<std::size_t>(n, 1);
    auto sizes = [&](const char* what, auto side) {
        out += "static const unsigned short " + name + "_" + what + "[" + std::to_string(arrayLength) + "] " +
               unused + " = {\n";
        // For no values AppendValues would write just a line break, leaving the initialiser empty.
        if (n == 0) out += "    0\n";
        else AppendValues(out, n, n, "%u", [&](std::size_t k) { return side(entries[k]); });
        out += "};\n\n";
    };
    sizes("width", [](const EntryIndices& e) { return e.width; });
    sizes("height", [](const EntryIndices& e) { return e.height; });

    for (std::size_t k = 0; k < n; ++k) {
        const EntryIndices& e = entries[k];
        // Converted before multiplying: 65535 x 65535 = 4294836225 overflows a 32-bit int but
        // still fits a 32-bit size_t.
        const std::size_t count = std::size_t(e.width) * std::size_t(e.height);
        // Indices beyond count are ignored; too few would make the callback below read past their
        // end.
        if (e.indices.size() < count) throw std::invalid_argument("entry " + std::to_string(k) + " lacks pixels");
        out += "static const unsigned char " + name + "_pixels_" + std::to_string(k) + "[" + std::to_string(count) +
               "] = {\n";
        // Padding to three characters aligns the columns for indices 0 to 255, and each image row
        // starts on a new line.
        AppendValues(out, count, std::size_t(e.width), "%3u", [&](std::size_t i) { return e.indices[i]; });
        out += "};\n";
    }
    // This table must follow the pixel arrays, since C needs them declared before their names are
    // used. Its references to them are also why they go without the unused mark.
    out += "\nstatic const unsigned char *const " + name + "_pixels[" + std::to_string(arrayLength) + "] " + unused +
           " = {\n";
    if (n == 0) out += "    0\n";
    for (std::size_t k = 0; k < n; ++k)
        out += "    " + name + "_pixels_" + std::to_string(k) + (k + 1 < n ? ",\n" : "\n");
    out += "};\n\n";

    if (format == CPaletteFormat::Rgb888) {
        out += "static const unsigned char " + name + "_palette[768] " + unused + " = {\n";
        // Twelve values make four whole colours per line, below the limit of 16 that would split a
        // colour.
        AppendValues(out, 768, 3 * 4, "0x%02x", [&](std::size_t i) { return colours[i]; });
    } else {
        out += "static const unsigned short " + name + "_palette[256] " + unused + " = {\n";
        AppendValues(out, 256, 8, "0x%04x", [&](std::size_t i) { return Packed16(&colours[3 * i], format); });
    }
    // The macro is removed only after its last use, so it does not stay defined in the file that
    // includes the header.
    out += "};\n\n#undef " + unused + "\n\n#endif /* " + guard + " */\n";
    return out;
}
