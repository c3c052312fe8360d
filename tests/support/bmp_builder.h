// Builds bitmap files byte by byte for the tests, so every fixture shows in
// the test exactly what it holds.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace zebtest {

struct Colour {
    std::uint8_t red = 0, green = 0, blue = 0;
};

struct BmpSpec {
    std::uint32_t headerSize = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bitCount = 8;
    std::uint32_t compression = 0;
    std::uint32_t clrUsed = 0;
    std::vector<Colour> colours;         // the table as written
    std::vector<std::uint32_t> masks;    // after a 40-byte header, or inside a longer one
    std::size_t gap = 0;                 // bytes between table and pixels
    std::optional<std::uint32_t> pixelOffset;  // default: where the pixels start
    Bytes pixels;                        // the pixel block exactly as stored
};

inline void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
inline void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

inline Bytes BuildBmp(const BmpSpec& s) {
    Bytes info;
    if (s.headerSize == 12) {
        Put32(info, 12);
        Put16(info, std::uint32_t(s.width));
        Put16(info, std::uint32_t(s.height));
        Put16(info, 1);
        Put16(info, s.bitCount);
    } else {
        Put32(info, s.headerSize);
        Put32(info, std::uint32_t(s.width));
        Put32(info, std::uint32_t(s.height));
        Put16(info, 1);
        Put16(info, s.bitCount);
        Put32(info, s.compression);
        Put32(info, std::uint32_t(s.pixels.size()));
        Put32(info, 2835);
        Put32(info, 2835);
        Put32(info, s.clrUsed);
        Put32(info, 0);
        for (std::uint32_t m : s.masks)
            if (s.headerSize >= 52 && info.size() < s.headerSize) Put32(info, m);
        info.resize(s.headerSize, 0);
        if (s.headerSize < 52)
            for (std::uint32_t m : s.masks) Put32(info, m);
    }
    for (const Colour& c : s.colours) {
        info.push_back(c.blue);
        info.push_back(c.green);
        info.push_back(c.red);
        if (s.headerSize != 12) info.push_back(0);
    }
    info.resize(info.size() + s.gap, 0);

    const std::uint32_t natural = std::uint32_t(14 + info.size());
    const std::uint32_t offset = s.pixelOffset.value_or(natural);
    Bytes file{'B', 'M'};
    Put32(file, std::uint32_t(natural + s.pixels.size()));
    Put32(file, 0);
    Put32(file, offset);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), s.pixels.begin(), s.pixels.end());
    return file;
}

// Pads rows of one byte per pixel (given top row first) to 4 bytes and stores
// them bottom-up, as an 8-bit file holds them.
inline Bytes Rows8(int width, const std::vector<Bytes>& topDown, bool bottomUp = true, std::uint8_t filler = 0) {
    const std::size_t stride = (std::size_t(width) + 3) & ~std::size_t(3);
    Bytes out;
    for (std::size_t i = 0; i < topDown.size(); ++i) {
        const Bytes& row = topDown[bottomUp ? topDown.size() - 1 - i : i];
        Bytes padded(stride, filler);
        std::copy(row.begin(), row.end(), padded.begin());
        out.insert(out.end(), padded.begin(), padded.end());
    }
    return out;
}

// A grey ramp, or any colour function, as a table of n entries.
inline std::vector<Colour> Greys(int n) {
    std::vector<Colour> c(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::uint8_t v = std::uint8_t(n == 1 ? 0 : i * 255 / (n - 1));
        c[std::size_t(i)] = {v, v, v};
    }
    return c;
}

}  // namespace zebtest
