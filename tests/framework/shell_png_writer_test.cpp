/*
 * Checks the PNG writer by taking its output apart with a small reader kept in this test. The
 * reader walks the chunks, joins the IDAT data, unpacks the stored blocks and strips the filter
 * bytes, checking CRCs and Adler-32 with its own arithmetic, so that an error in the writer's sums
 * cannot hide itself. The tests then compare size, palette and pixels with what went in, and end
 * with input that must give an empty result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/desktop/PngWriter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Reads four bytes, high byte first, as PNG and the zlib trailer store numbers. The caller makes
// sure that they exist.
std::uint32_t U32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// A bit-at-a-time CRC, written apart from the writer's table version.
std::uint32_t SlowCrc(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

struct Decoded {
    std::uint32_t width = 0, height = 0;
    int colourType = -1;
    Bytes palette, pixels;  // pixels without filter bytes
};

// Reads back what the writer makes: chunk CRCs, stored blocks, Adler-32.
Decoded Decode(const Bytes& png) {
    Decoded d;
    const Bytes signature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_TRUE(png.size() > 8 && std::equal(signature.begin(), signature.end(), png.begin()));
    Bytes zlib;
    std::vector<std::string> order;
    // A chunk has 12 bytes besides its data: length, type and CRC. The loop needs at least those,
    // and the same 12 moves it to the next chunk.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t len = U32(png, at);
        const std::string type(png.begin() + at + 4, png.begin() + at + 8);
        EXPECT_LE(at + 12 + len, png.size());
        EXPECT_EQ(U32(png, at + 8 + len), SlowCrc(&png[at + 4], len + 4)) << type;
        const Bytes data(png.begin() + at + 8, png.begin() + at + 8 + len);
        order.push_back(type);
        if (type == "IHDR") {
            d.width = U32(data, 0);
            d.height = U32(data, 4);
            EXPECT_EQ(data[8], 8);
            d.colourType = data[9];
        } else if (type == "PLTE") {
            d.palette = data;
        } else if (type == "IDAT") {
            zlib.insert(zlib.end(), data.begin(), data.end());
        }
        at += 12 + len;
    }
    EXPECT_EQ(order.front(), "IHDR");
    EXPECT_EQ(order.back(), "IEND");
    EXPECT_EQ((zlib[0] * 256 + zlib[1]) % 31, 0) << "zlib header check";
    Bytes raw;
    std::size_t at = 2;
    // Walks the stored blocks behind the two-byte zlib header. The lowest bit of a block's first
    // byte marks the last one; length and its complement follow, low byte first, so the data
    // starts five bytes in.
    for (bool last = false; !last;) {
        last = zlib.at(at) & 1;
        EXPECT_EQ(zlib[at] >> 1, 0) << "stored block";
        const unsigned len = zlib[at + 1] | zlib[at + 2] << 8;
        EXPECT_EQ(len ^ (zlib[at + 3] | zlib[at + 4] << 8), 0xFFFFu);
        raw.insert(raw.end(), zlib.begin() + at + 5, zlib.begin() + at + 5 + len);
        at += 5 + len;
    }
    std::uint32_t a = 1, b = 0;
    // Reduces at each step, which is slow but cannot overflow.
    for (std::uint8_t c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
    EXPECT_EQ(U32(zlib, at), (b << 16 | a));
    EXPECT_EQ(at + 4, zlib.size());
    const std::size_t bpp = d.colourType == 6 ? 4 : 1;
    // A row is its pixels plus one filter byte: 13 bytes for three RGBA pixels, 4 for three
    // indices.
    const std::size_t row = d.width * bpp + 1;
    EXPECT_EQ(raw.size(), row * d.height);
    for (std::size_t y = 0; y < d.height; ++y) {
        EXPECT_EQ(raw[y * row], 0) << "filter byte";
        d.pixels.insert(d.pixels.end(), raw.begin() + y * row + 1, raw.begin() + (y + 1) * row);
    }
    return d;
}

TEST(PngWriter, KnownChecksums) {
    EXPECT_EQ(png::Crc32(Of("123456789")), 0xCBF43926u);
    EXPECT_EQ(png::Adler32(Of("Wikipedia")), 0x11E60398u);
    EXPECT_EQ(png::Adler32({}), 1u);
    const Bytes big(100000, 0xFF);  // sums past the point where they must be reduced
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t c : big) a = (a + c) % 65521, b = (b + a) % 65521;
    EXPECT_EQ(png::Adler32(big), (b << 16 | a));
}

TEST(PngWriter, RgbaRoundTripsAcrossSeveralStoredBlocks) {
    // The last size gives 100 * (800 + 1) = 80,100 raw bytes. A stored block holds at most 65,535,
    // so it needs more than one.
    for (auto [w, h] : {std::pair<std::uint32_t, std::uint32_t>{1, 1}, {3, 2}, {200, 100}}) {
        Bytes rgba(std::size_t(w) * h * 4);
        for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = std::uint8_t(i * 7 + i / 5);
        const Bytes png = png::EncodeRgba(w, h, rgba);
        const Decoded d = Decode(png);
        EXPECT_EQ(d.width, w);
        EXPECT_EQ(d.height, h);
        EXPECT_EQ(d.colourType, 6);
        EXPECT_EQ(d.pixels, rgba);
        EXPECT_EQ(png::EncodeRgba(w, h, rgba), png) << "same pixels, same bytes";
    }
}

TEST(PngWriter, IndexedKeepsIndicesAndPalette) {
    const Bytes palette{0, 0, 0, 255, 0, 0, 0, 255, 0};
    const Bytes indices{0, 1, 2, 2, 1, 0};
    const Decoded d = Decode(png::EncodeIndexed(3, 2, indices, palette));
    EXPECT_EQ(d.colourType, 3);
    EXPECT_EQ(d.palette, palette);
    EXPECT_EQ(d.pixels, indices);
}

TEST(PngWriter, RefusesInconsistentInput) {
    EXPECT_TRUE(png::EncodeRgba(0, 1, {}).empty());
    // Four RGBA pixels need 16 bytes, so one too few and one too many are both refused.
    EXPECT_TRUE(png::EncodeRgba(2, 2, Bytes(15)).empty());
    EXPECT_TRUE(png::EncodeRgba(2, 2, Bytes(17)).empty());
    // The pixels would need 2^34 bytes, a product that wraps to 0 in 32 bits.
    EXPECT_TRUE(png::EncodeRgba(0x10000, 0x10000, Bytes(4)).empty()) << "too large: refused before allocating";
    // Nine palette bytes are three colours, so 3 is the first index outside. The next palettes
    // fail by their own size: not a multiple of three, 257 colours, and none.
    EXPECT_TRUE(png::EncodeIndexed(1, 1, Bytes{3}, Bytes(9)).empty()) << "index outside the palette";
    EXPECT_TRUE(png::EncodeIndexed(1, 1, Bytes{0}, Bytes(4)).empty());
    EXPECT_TRUE(png::EncodeIndexed(1, 1, Bytes{0}, Bytes(257 * 3)).empty());
    EXPECT_TRUE(png::EncodeIndexed(1, 1, Bytes{0}, {}).empty());
}

}  // namespace
