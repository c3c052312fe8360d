// Library files made byte by byte for the tests, in two ways: field by field
// (FileBuilder, for files of any shape, broken ones too), or whole from a list
// of entries of plain known colours (LibraryBytes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace zebtest {

// A library file put together field by field.
struct FileBuilder {
    Bytes bytes;
    FileBuilder& Raw(const Bytes& b) { bytes.insert(bytes.end(), b.begin(), b.end()); return *this; }
    FileBuilder& Text(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); return *this; }
    FileBuilder& Word(unsigned v) { bytes.push_back(std::uint8_t(v)); bytes.push_back(std::uint8_t(v >> 8)); return *this; }
    // "ZEB" and 768 palette bytes, all below 64. Grey: colour k is grey level
    // k & 63, so every colour sits at four indices. Distinct: 256 different colours.
    enum class Palette { Grey, Distinct };
    FileBuilder& Header(Palette palette = Palette::Grey) {
        Text("ZEB");
        for (int k = 0; k < 256; ++k) {
            if (palette == Palette::Grey) {
                for (int c = 0; c < 3; ++c) bytes.push_back(std::uint8_t(k & 63));
            } else {
                Raw({std::uint8_t(k & 63), std::uint8_t((k >> 6) * 21), std::uint8_t((k * 5) & 63)});
            }
        }
        return *this;
    }
    // Columns of a W x H entry whose pixel (x, y) is (x * 7 + y * 13 + seed) & 0xFF.
    static Bytes PatternColumns(unsigned width, unsigned height, int seed = 0) {
        Bytes columns;
        for (unsigned x = 0; x < width; ++x)
            for (unsigned y = 0; y < height; ++y) columns.push_back(std::uint8_t(x * 7 + y * 13 + seed));
        return columns;
    }
    // An entry's tag, height and width, without its pixels.
    FileBuilder& EntryHead(unsigned width, unsigned height) { return Text("zebLib100").Word(height).Word(width); }
    FileBuilder& Entry(unsigned width, unsigned height, const Bytes& columns) {
        return EntryHead(width, height).Raw(columns);
    }
};

// Palette colours of LibraryBytes's libraries (6-bit components as the file holds
// them): 1 red, 2 green, 3 blue, 4 yellow; every other index mid grey.
struct Rgb6 {
    std::uint8_t r, g, b;
};
inline Rgb6 PaletteColour(int index) {
    switch (index) {
    case 0: return {0, 0, 0};
    case 1: return {63, 0, 0};
    case 2: return {0, 63, 0};
    case 3: return {0, 0, 63};
    case 4: return {63, 63, 0};
    default: return {32, 32, 32};
    }
}

struct EntrySpec {
    int width, height;
    std::uint8_t fill;  // palette index of every pixel
};

// A library file of these entries in the colours above.
inline Bytes LibraryBytes(const std::vector<EntrySpec>& entries) {
    FileBuilder file;
    file.Text("ZEB");
    for (int k = 0; k < 256; ++k) {
        const Rgb6 c = PaletteColour(k);
        file.Raw({c.r, c.g, c.b});
    }
    file.Word(unsigned(entries.size()));
    for (const EntrySpec& e : entries)
        file.Entry(unsigned(e.width), unsigned(e.height), Bytes(std::size_t(e.width) * std::size_t(e.height), e.fill));
    return file.bytes;
}

}  // namespace zebtest
