/*
 * Checks the PNG encoders by reading their output back with code that is not theirs. Decode walks
 * the chunks, compares each CRC with a separate bitwise routine and picks up the size, colour type
 * and palette; it then has Pillow, run in a Python process, supply the pixels. The round trips
 * compare those with what was encoded, and other tests pin known checksums, bound a compressed
 * size and expect empty output for inconsistent input. The tests that decode need /usr/bin/python3
 * with Pillow installed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/desktop/PngWriter.h"
#include "tests/support/temp_folder.h"
#include "tests/support/files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// PNG stores its numbers high byte first. The caller must make sure that four bytes are there from
// the given place.
std::uint32_t U32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// A bit-at-a-time CRC, written apart from the writer's.
std::uint32_t SlowCrc(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // 0u - (c & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

struct Decoded {
    std::uint32_t width = 0, height = 0;
    // Stays -1 when no IHDR chunk is met, which matches no PNG colour type.
    int colourType = -1;
    Bytes palette;  // the PLTE chunk
    Bytes pixels;   // as Pillow decodes them: RGBA, or one index a pixel
};

Bytes FromHex(const std::string& hex) {
    Bytes out;
    // Two digits make a byte, so "ff00" gives 255, 0. Testing i + 1 keeps an empty text from being
    // read and drops an odd last digit.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(std::uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Pillow decodes the file, so the pixels are checked by a reader of its own.
Bytes PillowPixels(const Bytes& png, const std::string& expectedMode) {
    zebtest::TempFolder folder;
    const std::string path = (folder.path() / "image.png").string();
    zebtest::WriteFile(path, png);
    // The script prints the mode on one line and the pixels as hex on the next. load() forces the
    // decoding, which open() alone puts off. Errors are sent to the same pipe, so a failure shows
    // Python's own message.
    const std::string command = "/usr/bin/python3 -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                "im.load(); print(im.mode); print(im.tobytes().hex())' " + path + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // pclose waits for Python to end and gives its exit status, so a file that Pillow rejects
    // fails here.
    EXPECT_EQ(::pclose(pipe), 0) << output;
    std::istringstream lines(output);
    std::string mode, hex;
    std::getline(lines, mode);
    std::getline(lines, hex);
    EXPECT_EQ(mode, expectedMode) << output;
    return FromHex(hex);
}

// Walks the chunks (each CRC checked) and has Pillow decode the pixels.
Decoded Decode(const Bytes& png) {
    Decoded d;
    const Bytes signature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_TRUE(png.size() > 8 && std::equal(signature.begin(), signature.end(), png.begin()));
    std::vector<std::string> order;
    // A chunk takes at least 12 bytes: 4 each for length, type and CRC. IEND, which has no data,
    // is exactly that long.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t len = U32(png, at);
        const std::string type(png.begin() + at + 4, png.begin() + at + 8);
        EXPECT_LE(at + 12 + len, png.size());
        // The CRC covers the type and the data but not the length, hence len + 4 bytes from at +
        // 4.
        EXPECT_EQ(U32(png, at + 8 + len), SlowCrc(&png[at + 4], len + 4)) << type;
        const Bytes data(png.begin() + at + 8, png.begin() + at + 8 + len);
        order.push_back(type);
        if (type == "IHDR") {
            d.width = U32(data, 0);
            d.height = U32(data, 4);
            // In IHDR the width and height take bytes 0 to 7 and the bit depth byte 8, so the
            // colour type is byte 9.
            d.colourType = data[9];
        } else if (type == "PLTE") {
            d.palette = data;
        }
        at += 12 + len;
    }
    EXPECT_EQ(order.front(), "IHDR");
    EXPECT_EQ(order.back(), "IEND");
    // Colour type 3 is indexed, which Pillow calls P and returns as one index a pixel.
    d.pixels = PillowPixels(png, d.colourType == 3 ? "P" : "RGBA");
    return d;
}

TEST(PngWriter, KnownChecksums) {
    EXPECT_EQ(png::Crc32(Of("123456789")), 0xCBF43926u);
    EXPECT_EQ(png::Adler32(Of("Wikipedia")), 0x11E60398u);
    EXPECT_EQ(png::Adler32({}), 1u);
    const Bytes big(100000, 0xFF);  // sums past the point where they must be reduced
    std::uint32_t a = 1, b = 0;
    // Reducing after each byte keeps both sums small. Left unreduced, b would reach about 1.3e12
    // for this input, far past 32 bits.
    for (std::uint8_t c : big) a = (a + c) % 65521, b = (b + a) % 65521;
    EXPECT_EQ(png::Adler32(big), (b << 16 | a));
}

TEST(PngWriter, RgbaRoundTrips) {
    for (auto [w, h] : {std::pair<std::uint32_t, std::uint32_t>{1, 1}, {3, 2}, {200, 100}}) {
        Bytes rgba(std::size_t(w) * h * 4);
        // The i / 5 term keeps the pattern from repeating every 256 bytes. Alpha varies like the
        // other channels, so partly transparent pixels must come back unchanged.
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
    Bytes palette256;
    for (int i = 0; i < 256; ++i) palette256.insert(palette256.end(), {std::uint8_t(i), std::uint8_t(255 - i), 7});
    Bytes indices256(40 * 3);
    // 37 is odd, so the 120 indices are all different modulo 256; index 7 becomes 259 - 256 = 3.
    for (std::size_t i = 0; i < indices256.size(); ++i) indices256[i] = std::uint8_t(i * 37);
    const struct {
        std::uint32_t width, height;
        Bytes palette, indices;
    } cases[] = {
        {3, 2, {0, 0, 0, 255, 0, 0, 0, 255, 0}, {0, 1, 2, 2, 1, 0}},  // packed below 8 bits by libpng
        {40, 3, palette256, indices256},
    };
    for (const auto& c : cases)
        for (png::Compression compression : {png::Compression::Small, png::Compression::Fast}) {
            // The compression may change the file's size but not its palette or pixels, so both
            // settings face the same expectations.
            const Decoded d = Decode(png::EncodeIndexed(c.width, c.height, c.indices, c.palette, -1, compression));
            EXPECT_EQ(d.colourType, 3);
            EXPECT_EQ(d.palette, c.palette);
            EXPECT_EQ(d.pixels, c.indices);
        }
}

TEST(PngWriter, UniformPicturesAreCompressed) {
    const Bytes white(256 * 256 * 4, 0xFF);
    const Bytes png = png::EncodeRgba(256, 256, white);
    // The picture has 262144 bytes, so the file must stay below 5242.
    EXPECT_LT(png.size(), white.size() / 50);
    EXPECT_EQ(Decode(png).pixels, white);
}

TEST(PngWriter, RefusesInconsistentInput) {
    EXPECT_TRUE(png::EncodeRgba(0, 1, {}).empty());
    // 2 x 2 pixels need 16 bytes; one fewer and one more are both refused.
    EXPECT_TRUE(png::EncodeRgba(2, 2, Bytes(15)).empty());
    EXPECT_TRUE(png::EncodeRgba(2, 2, Bytes(17)).empty());
    EXPECT_TRUE(png::EncodeRgba(0x10000, 0x10000, Bytes(4)).empty()) << "too large: refused before allocating";
    // A palette of 9 bytes holds 3 colours, so 3 is the first index outside it. The cases below
    // refuse a palette that is no multiple of 3 bytes, one of 257 colours, and an empty one.
    EXPECT_TRUE(png::EncodeIndexed(1, 1, Bytes{3}, Bytes(9)).empty()) << "index outside the palette";
    EXPECT_TRUE(png::EncodeIndexed(1, 1, Bytes{0}, Bytes(4)).empty());
    EXPECT_TRUE(png::EncodeIndexed(1, 1, Bytes{0}, Bytes(257 * 3)).empty());
    EXPECT_TRUE(png::EncodeIndexed(1, 1, Bytes{0}, {}).empty());
}

}  // namespace
