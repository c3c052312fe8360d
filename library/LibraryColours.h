// The library's colours: the 256 colours that the entries' pixel values
// index. They are the display's colour table with the library palette
// realised into it (slots past a short palette keep what the display holds),
// each component as the library file keeps it: six bits, shown shifted left
// by two. The writer, zebtool, the palette window and the clipboard all ask
// this class; nothing else reads the table for that.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "library/BmpReader.h"

class CZEBkitDoc;

class LibraryColours {
public:
    static constexpr std::size_t kCount = 256;

    // The colours of the document's library now. Raises the resource error
    // when the display cannot be reached.
    explicit LibraryColours(CZEBkitDoc& doc);

    const std::array<bmp::Rgb, kCount>& Table() const { return m_table; }
    operator const std::array<bmp::Rgb, kCount>&() const { return m_table; }
    const bmp::Rgb& operator[](std::size_t index) const { return m_table[index]; }
    static constexpr std::size_t size() { return kCount; }
    // 0x00RRGGBB.
    std::uint32_t Packed(std::size_t index) const {
        const bmp::Rgb& c = m_table[index];
        return std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue;
    }
    // The component as the library file stores it, 0-63.
    static std::uint8_t Stored(std::uint8_t component) { return std::uint8_t(component >> 2); }
    // The component the file can keep nearest below it: the low two bits cleared.
    static std::uint8_t SixBit(std::uint8_t component) { return std::uint8_t(component & 0xFC); }

    friend bool operator==(const LibraryColours&, const LibraryColours&) = default;

private:
    std::array<bmp::Rgb, kCount> m_table;
};
