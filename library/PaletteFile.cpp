/*
 * Turns the bytes of a palette file, or of an image with a colour table, into a list of colours,
 * and colours into the bytes of four formats. ReadPalette picks a reader by signature, then by a
 * first line that reads as a hex colour, and last by size. The reader checks the content as it
 * goes and throws PaletteFileError, which names the file and, for text, the line. An Adobe table
 * is known by its size alone, so it is also the second try when another reader refuses. For
 * writing, FormatFromName finds the format that WritePalette takes. No state is kept between
 * calls.
 */
#include "library/PaletteFile.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <optional>

#include "platform/desktop/PngReader.h"

// The binary forms read and written here (numbers little-endian unless said):
//
// RIFF palette (.pal), read:
// | Offset | Size  | Content                                             |
// |--------|-------|-----------------------------------------------------|
// | 0      | 4     | "RIFF"                                              |
// | 4      | 4     | size of what follows                                |
// | 8      | 4     | "PAL "                                              |
// | 12     | ...   | chunks: 4-byte id, 4-byte size, data padded to even |
// | "data" | 2 + 2 | version 0x0300, colour count N                      |
// |        | 4 × N | red, green, blue, flags                             |
//
// Adobe colour table (.act), read and written:
// | Offset | Size  | Content                                             |
// |--------|-------|-----------------------------------------------------|
// | 0      | 768   | 256 colours: red, green, blue                       |
// | 768    | 2     | (772-byte files only) colours used, big-endian      |
// | 770    | 2     | (772-byte files only) transparent index, not used   |

namespace palettefile {
namespace {

// 3 × 256 = 768 bytes; with the count and the transparent index 772. These two sizes are all that
// marks such a file.
constexpr std::size_t kActSize = 3 * kMaxColours;
constexpr std::size_t kActWithCountSize = kActSize + 4;

// For faults that belong to no single line. Being noreturn, it lets callers use a value right
// after the test that refuses it, and lets ReadRiff end without a return.
[[noreturn]] void Fail(const std::string& name, const std::string& why) { throw PaletteFileError(name + ": " + why); }
// Lines count from 1, so a caller with a zero-based index passes k + 1.
[[noreturn]] void FailAt(const std::string& name, std::size_t line, const std::string& why) {
    throw PaletteFileError(name + ", line " + std::to_string(line) + ": " + why);
}

// The size is compared first, so memcmp never reads past the end of a short file.
bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view magic) {
    return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

// Put together byte by byte, so neither the alignment of p nor the machine's byte order matters.
// The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit an
// int.
std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
// The bytes 00 03 give 0x0300.
std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// The lines of a text file, without their ends (LF or CRLF).
std::vector<std::string_view> Lines(std::span<const std::uint8_t> bytes) {
    // The lines are views into bytes and are valid as long as it is.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Blank lines are kept so that positions match the file's line numbers. A line end at the very
    // end adds no further line: "a\n\nb\n" gives "a", "" and "b".
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Removes the one carriage return of a CRLF end; a carriage return elsewhere stays in the
        // line.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// The result is a view of the same text; a line of blanks becomes empty.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// A decimal number 0..limit at the front of s, which loses it.
std::optional<unsigned> TakeNumber(std::string_view& s, unsigned limit) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    // The limit is tested after each digit, so a long row of digits cannot overflow. With the
    // limit 255, "2560" is refused at 256, before its last digit. Leading zeros are accepted:
    // "007" gives 7. A sign is not, since no digit comes first.
    std::size_t digits = 0;
    unsigned value = 0;
    while (digits < s.size() && std::isdigit(static_cast<unsigned char>(s[digits]))) {
        value = value * 10 + unsigned(s[digits] - '0');
        if (value > limit) return std::nullopt;
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    // Taken off on success alone; after a failure s has lost at most its leading blanks.
    s.remove_prefix(digits);
    return value;
}

// "R G B", then nothing, or a blank and anything (GIMP names its colours there).
std::optional<bmp::Rgb> DecimalColour(std::string_view line, bool nameAllowed) {
    unsigned v[3];
    for (int k = 0; k < 3; ++k) {
        // The numbers must be separated by blanks: "1,2,3" is refused.
        if (k > 0 && (line.empty() || !IsSpace(line.front()))) return std::nullopt;
        const auto n = TakeNumber(line, 255);
        if (!n) return std::nullopt;
        v[k] = *n;
    }
    // The third number must end the line or be followed by a blank: "255 0 0 red" can pass, "255 0
    // 0red" cannot.
    if (!line.empty() && !IsSpace(line.front())) return std::nullopt;
    if (!nameAllowed && !Trimmed(line).empty()) return std::nullopt;
    return bmp::Rgb{std::uint8_t(v[0]), std::uint8_t(v[1]), std::uint8_t(v[2])};
}

// Answers -1 for any other character, which cannot be mistaken for a digit's value.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#rrggbb" or "rrggbb", blanks around it allowed.
std::optional<bmp::Rgb> HexColour(std::string_view line) {
    line = Trimmed(line);
    if (!line.empty() && line.front() == '#') line.remove_prefix(1);
    // Exactly six digits must remain, so the short form "#fff" and forms with eight digits are
    // refused.
    if (line.size() != 6) return std::nullopt;
    std::uint8_t v[3];
    for (int k = 0; k < 3; ++k) {
        const int hi = HexDigit(line[std::size_t(2 * k)]), lo = HexDigit(line[std::size_t(2 * k + 1)]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // "ff8000" gives 15 × 16 + 15 = 255, then 8 × 16 + 0 = 128, then 0.
        v[k] = std::uint8_t(hi * 16 + lo);
    }
    return bmp::Rgb{v[0], v[1], v[2]};
}

// The 256th colour is still taken; the 257th fails and is reported with its own line.
void Append(std::vector<bmp::Rgb>& colours, const bmp::Rgb& c, const std::string& name, std::size_t line) {
    if (colours.size() == kMaxColours) FailAt(name, line, "more than 256 colours.");
    colours.push_back(c);
}

// For the readers that can reach their end without having met a colour.
std::vector<bmp::Rgb> Checked(std::vector<bmp::Rgb> colours, const std::string& name) {
    if (colours.empty()) Fail(name, "the palette holds no colours.");
    return colours;
}

std::vector<bmp::Rgb> ReadGimp(std::span<const std::uint8_t> bytes, const std::string& name) {
    const auto lines = Lines(bytes);
    std::vector<bmp::Rgb> colours;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::string_view line = Trimmed(lines[k]);
        if (line.empty() || line.front() == '#') continue;
        // These header lines are accepted up to the first colour. After it, a line starting with
        // "Name:" is refused as a bad colour.
        if (colours.empty() && (line.starts_with("Name:") || line.starts_with("Columns:"))) continue;
        const auto c = DecimalColour(line, true);
        if (!c) FailAt(name, k + 1, "expected a colour: red, green and blue from 0 to 255, then its name.");
        Append(colours, *c, name, k + 1);
    }
    return Checked(std::move(colours), name);
}

std::vector<bmp::Rgb> ReadJasc(std::span<const std::uint8_t> bytes, const std::string& name) {
    const auto lines = Lines(bytes);
    if (lines.size() < 2 || Trimmed(lines[1]) != "0100") FailAt(name, 2, "expected the version 0100.");
    std::string_view countText = lines.size() > 2 ? Trimmed(lines[2]) : std::string_view();
    // The limit lies well above 256, so that a count of 300 gets the message about too many
    // colours rather than the one about a missing number. TakeNumber removes the digits, so any
    // text left in countText is refused, as in "16 x".
    const auto count = TakeNumber(countText, 100000);
    if (!count || !countText.empty()) FailAt(name, 3, "expected the number of colours.");
    if (*count == 0) Fail(name, "the palette holds no colours.");
    if (*count > kMaxColours) FailAt(name, 3, "more than 256 colours.");
    std::vector<bmp::Rgb> colours;
    for (std::size_t k = 3; k < lines.size(); ++k) {
        // When all announced colours are read, blank lines alone may follow.
        if (colours.size() == *count) {
            if (!Trimmed(lines[k]).empty())
                FailAt(name, k + 1, "more colours than line 3 announces (" + std::to_string(*count) + ").");
            continue;
        }
        // A blank line among the colours is refused, unlike in the GIMP and hex readers.
        const auto c = DecimalColour(lines[k], false);
        if (!c) FailAt(name, k + 1, "expected a colour: red, green and blue from 0 to 255.");
        colours.push_back(*c);
    }
    if (colours.size() < *count)
        FailAt(name, lines.size() + 1,
               "the file ends after " + std::to_string(colours.size()) + " of its " + std::to_string(*count) +
                   " colours.");
    return colours;
}

std::vector<bmp::Rgb> ReadHex(std::span<const std::uint8_t> bytes, const std::string& name) {
    const auto lines = Lines(bytes);
    std::vector<bmp::Rgb> colours;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // Skipped, but still counted by k, so the line in a message is the file's own.
        if (Trimmed(lines[k]).empty()) continue;
        const auto c = HexColour(lines[k]);
        if (!c) FailAt(name, k + 1, "expected a colour as #rrggbb.");
        Append(colours, *c, name, k + 1);
    }
    return Checked(std::move(colours), name);
}

// The first line that isn't blank decides. A bad line further down is left to ReadHex, which can
// name it. An empty file, or one of blank lines, is no hex palette.
bool LooksLikeHex(std::span<const std::uint8_t> bytes) {
    for (const std::string_view line : Lines(bytes))
        if (!Trimmed(line).empty()) return HexColour(line).has_value();
    return false;
}

std::vector<bmp::Rgb> ReadRiff(std::span<const std::uint8_t> bytes, const std::string& name) {
    if (bytes.size() < 12 || std::memcmp(bytes.data() + 8, "PAL ", 4) != 0)
        Fail(name, "a RIFF file, but not a palette.");
    // The size field counts from offset 8, hence the 8 added. The smaller value wins, so neither a
    // short file nor bytes after the RIFF data are read as chunks. For 256 colours the field is 4
    // + 8 + 1028 = 1040 and the end 1048.
    const std::size_t end = std::min<std::size_t>(bytes.size(), 8 + std::size_t(Le32(bytes.data() + 4)));
    std::size_t at = 12;
    while (at + 8 <= end) {
        const std::uint8_t* chunk = bytes.data() + at;
        const std::size_t size = Le32(chunk + 4);
        // Subtracted rather than added, so a huge size cannot wrap around. The loop's condition
        // keeps the right side from going below zero.
        if (size > end - at - 8) Fail(name, "the RIFF palette is cut short.");
        if (std::memcmp(chunk, "data", 4) == 0) {
            // Version and count take four bytes, which must be there before the count is read.
            if (size < 4) Fail(name, "the RIFF palette is cut short.");
            // The chunk's header takes 8 bytes and the version 2, so the count is at 10. The
            // version is not checked.
            const std::size_t count = Le16(chunk + 10);
            if (count == 0) Fail(name, "the palette holds no colours.");
            if (count > kMaxColours) Fail(name, "more than 256 colours.");
            // 16 colours need 4 + 64 = 68 bytes; a larger chunk is accepted and the rest ignored.
            if (size < 4 + 4 * count) Fail(name, "the RIFF palette is cut short.");
            std::vector<bmp::Rgb> colours(count);
            for (std::size_t k = 0; k < count; ++k) {
                // Each entry takes four bytes, of which the flags byte is left out.
                const std::uint8_t* e = chunk + 12 + 4 * k;
                colours[k] = {e[0], e[1], e[2]};
            }
            return colours;
        }
        // Passes over a chunk of another kind with its padding: a size of 5 advances by 8 + 5 + 1
        // = 14.
        at += 8 + size + (size & 1);
    }
    Fail(name, "the RIFF palette has no colour data.");
}

// Reads the bytes by fixed offsets without testing the size, so the caller must have asked
// IsActSize first.
std::vector<bmp::Rgb> ReadAct(std::span<const std::uint8_t> bytes, const std::string& name) {
    std::size_t count = kMaxColours;
    if (bytes.size() == kActWithCountSize) {
        // High byte first, unlike the RIFF numbers: 00 10 means 16 colours. A 768-byte file has no
        // count and gives all 256.
        count = std::size_t(bytes[kActSize]) << 8 | bytes[kActSize + 1];
        if (count == 0 || count > kMaxColours)
            Fail(name, "the colour table says it uses " + std::to_string(count) + " colours (1 to 256 are possible).");
    }
    std::vector<bmp::Rgb> colours(count);
    for (std::size_t k = 0; k < count; ++k) colours[k] = {bytes[3 * k], bytes[3 * k + 1], bytes[3 * k + 2]};
    return colours;
}

std::vector<bmp::Rgb> ReadPng(std::span<const std::uint8_t> bytes, const std::string& name) {
    png::DecodedPng image;
    try {
        image = png::DecodePng(bytes);
    } catch (const png::PngFormatError& e) {
        Fail(name, std::string("the PNG image cannot be read (") + e.what() + ").");
    }
    // The image must really be indexed; a palette stored with another kind of image does not
    // count.
    if (!image.indexed) Fail(name, "the PNG image has no colour table (it is not an indexed image).");
    // Three bytes make a colour, so 48 bytes give 16.
    std::vector<bmp::Rgb> colours(image.palette.size() / 3);
    for (std::size_t k = 0; k < colours.size(); ++k)
        colours[k] = {image.palette[3 * k], image.palette[3 * k + 1], image.palette[3 * k + 2]};
    return Checked(std::move(colours), name);
}

std::vector<bmp::Rgb> ReadBmp(std::span<const std::uint8_t> bytes, const std::string& name) {
    bmp::DecodedBitmap image;
    try {
        image = bmp::DecodeBmp(bytes);
    } catch (const bmp::BmpFormatError& e) {
        Fail(name, std::string("the bitmap cannot be read (") + e.what() + ").");
    }
    if (image.colours.empty()) Fail(name, "the bitmap has no colour table.");
    // A longer table is cut to its first 256 colours, not refused as in the text formats.
    if (image.colours.size() > kMaxColours) image.colours.resize(kMaxColours);
    // A member of a local object isn't moved on return by itself; without std::move the colours
    // would be copied.
    return std::move(image.colours);
}

bool IsActSize(std::size_t size) { return size == kActSize || size == kActWithCountSize; }

}  // namespace

std::vector<bmp::Rgb> ReadPalette(std::span<const std::uint8_t> bytes, const std::string& name) {
    using Reader = std::vector<bmp::Rgb> (*)(std::span<const std::uint8_t>, const std::string&);
    // The tests run from the surest to the weakest: signatures first, then the hex guess, then the
    // size.
    Reader reader = nullptr;
    if (png::HasPngSignature(bytes)) reader = ReadPng;
    else if (StartsWith(bytes, "BM")) reader = ReadBmp;
    else if (StartsWith(bytes, "RIFF")) reader = ReadRiff;
    else if (StartsWith(bytes, "GIMP Palette")) reader = ReadGimp;
    else if (StartsWith(bytes, "JASC-PAL")) reader = ReadJasc;
    else if (LooksLikeHex(bytes)) reader = ReadHex;
    else if (IsActSize(bytes.size())) return ReadAct(bytes, name);
    else
        Fail(name, "not a palette file (GIMP, JASC or RIFF palette, Adobe colour table, hex colours, "
                   "or a PNG or BMP image with a colour table).");
    // An Adobe table has no signature: its first colours may spell another's.
    try {
        // A 768-byte table whose first colour has red 66 and green 77 starts with "BM" and goes to
        // ReadBmp. When that refuses it, the size leads to ReadAct. For any other size the first
        // reader's error goes on unchanged.
        return reader(bytes, name);
    } catch (const PaletteFileError&) {
        if (IsActSize(bytes.size())) return ReadAct(bytes, name);
        throw;
    }
}

// Expects the extension in lower case and without its dot. On false, format keeps the caller's
// value, which OnPaletteSaveAs uses as its default. "pal" means the JASC form; the RIFF form is
// read but not written.
bool FormatFromName(std::string_view name, Format& format) {
    if (name == "gpl") format = Format::Gimp;
    else if (name == "pal") format = Format::Jasc;
    else if (name == "hex") format = Format::Hex;
    else if (name == "act") format = Format::Act;
    else return false;
    return true;
}

std::vector<std::uint8_t> WritePalette(Format format, std::span<const bmp::Rgb> colours, const std::string& name) {
    std::string out;
    char line[64];
    switch (format) {
    case Format::Gimp: {
        std::string oneLine;
        // A line break in the name would start a new line, which ReadGimp would refuse as a
        // colour, so control characters become blanks. The cast keeps bytes from 0x80 up from
        // counting as negative, so UTF-8 names stay whole.
        for (char c : name) oneLine += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
        out = "GIMP Palette\nName: " + oneLine + "\nColumns: 16\n#\n";
        for (std::size_t k = 0; k < colours.size(); ++k) {
            // The padding lines up the columns, and ReadGimp skips it. The longest line for 256
            // colours has 22 characters, well within the buffer.
            std::snprintf(line, sizeof line, "%3u %3u %3u\tIndex %zu\n", colours[k].red, colours[k].green,
                          colours[k].blue, k);
            out += line;
        }
        break;
    }
    case Format::Jasc:
        // Paint Shop Pro's own format, with its Windows line ends.
        out = "JASC-PAL\r\n0100\r\n" + std::to_string(colours.size()) + "\r\n";
        for (const bmp::Rgb& c : colours) {
            std::snprintf(line, sizeof line, "%u %u %u\r\n", c.red, c.green, c.blue);
            out += line;
        }
        break;
    case Format::Hex:
        for (const bmp::Rgb& c : colours) {
            // Two digits for each component, zeros included, since HexColour wants exactly six:
            // 255, 128, 0 becomes "#ff8000".
            std::snprintf(line, sizeof line, "#%02x%02x%02x\n", c.red, c.green, c.blue);
            out += line;
        }
        break;
    case Format::Act: {
        // Always the full 256 entries; a shorter palette adds its count.
        std::vector<std::uint8_t> table(kActSize, 0);
        // Colours past the 256th have no place in the table and are left out.
        const std::size_t count = std::min(colours.size(), kMaxColours);
        for (std::size_t k = 0; k < count; ++k) {
            table[3 * k] = colours[k].red;
            table[3 * k + 1] = colours[k].green;
            table[3 * k + 2] = colours[k].blue;
        }
        // With 16 colours the four bytes are 00 10 FF FF, which makes 772 bytes, and ReadAct takes
        // 16 from them. The slots past the count stay black.
        if (count < kMaxColours) table.insert(table.end(), {std::uint8_t(count >> 8), std::uint8_t(count), 0xFF, 0xFF});
        return table;
    }
    }
    return {out.begin(), out.end()};
}

}  // namespace palettefile
