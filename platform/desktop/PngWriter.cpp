#include "platform/desktop/PngWriter.h"

#include <algorithm>
#include <array>

// File layout written here (all numbers big-endian unless marked):
//
//   | bytes | content                                                       |
//   |-------|---------------------------------------------------------------|
//   | 8     | signature 89 50 4E 47 0D 0A 1A 0A                              |
//   | 25    | IHDR: width u32, height u32, depth 8, colour type 6 (RGBA) or  |
//   |       | 3 (indexed), compression 0, filter 0, interlace 0              |
//   | 12+3n | PLTE (indexed only): n colours of red, green, blue             |
//   | 12+m  | IDAT: zlib header 78 01, stored deflate blocks, Adler-32       |
//   | 12    | IEND                                                          |
//
// Each chunk is: data length u32, 4-letter type, data, CRC-32 of type + data.
// The zlib data is the image rows, each led by filter byte 0, cut into stored
// blocks: 1 byte final flag (1 on the last, 0 before), LEN u16 little-endian,
// its complement u16 little-endian, LEN bytes.

namespace png {
namespace {

constexpr std::size_t kMaxStoredBlock = 65535;

const std::array<std::uint32_t, 256>& CrcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.insert(out.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
}

void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5], std::span<const std::uint8_t> data) {
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutU32(out, Crc32(std::span(out).subspan(typeAt)));
}

// rows: height rows of rowBytes each; bytes: the image's pixel data without filter bytes.
std::vector<std::uint8_t> Encode(std::uint32_t width, std::uint32_t height, std::uint8_t colourType,
                                 std::size_t bytesPerPixel, std::span<const std::uint8_t> pixels,
                                 std::span<const std::uint8_t> palette) {
    const std::uint64_t rowBytes = std::uint64_t(width) * bytesPerPixel;
    const std::uint64_t raw = (rowBytes + 1) * height;
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu || raw > kMaxRawBytes ||
        pixels.size() != rowBytes * height)
        return {};

    std::vector<std::uint8_t> filtered;
    filtered.reserve(std::size_t(raw));
    for (std::uint32_t y = 0; y < height; ++y) {
        filtered.push_back(0);
        const auto row = pixels.subspan(std::size_t(rowBytes * y), std::size_t(rowBytes));
        filtered.insert(filtered.end(), row.begin(), row.end());
    }

    std::vector<std::uint8_t> zlib{0x78, 0x01};
    const std::size_t blocks = (filtered.size() + kMaxStoredBlock - 1) / kMaxStoredBlock;
    zlib.reserve(2 + filtered.size() + blocks * 5 + 4);
    for (std::size_t at = 0; at < filtered.size(); at += kMaxStoredBlock) {
        const std::size_t len = std::min(kMaxStoredBlock, filtered.size() - at);
        const bool last = at + len == filtered.size();
        zlib.insert(zlib.end(), {std::uint8_t(last ? 1 : 0), std::uint8_t(len), std::uint8_t(len >> 8),
                                 std::uint8_t(~len), std::uint8_t(~len >> 8)});
        zlib.insert(zlib.end(), filtered.begin() + std::ptrdiff_t(at), filtered.begin() + std::ptrdiff_t(at + len));
    }
    PutU32(zlib, Adler32(filtered));

    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    out.reserve(8 + 25 + 12 + palette.size() + 12 + zlib.size() + 12);
    std::vector<std::uint8_t> header;
    PutU32(header, width);
    PutU32(header, height);
    header.insert(header.end(), {8, colourType, 0, 0, 0});
    PutChunk(out, "IHDR", header);
    if (!palette.empty()) PutChunk(out, "PLTE", palette);
    PutChunk(out, "IDAT", zlib);
    PutChunk(out, "IEND", {});
    return out;
}

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> data) {
    const auto& table = CrcTable();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(std::span<const std::uint8_t> data) {
    constexpr std::uint32_t kMod = 65521;
    std::uint32_t a = 1, b = 0;
    for (std::size_t i = 0; i < data.size();) {
        // 5552 bytes is the most that can be summed before b could overflow.
        const std::size_t end = std::min(data.size(), i + 5552);
        for (; i < end; ++i) {
            a += data[i];
            b += a;
        }
        a %= kMod;
        b %= kMod;
    }
    return (b << 16) | a;
}

std::vector<std::uint8_t> EncodeRgba(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
    return Encode(width, height, 6, 4, rgba, {});
}

std::vector<std::uint8_t> EncodeIndexed(std::uint32_t width, std::uint32_t height,
                                        std::span<const std::uint8_t> indices,
                                        std::span<const std::uint8_t> paletteRgb) {
    const std::size_t colours = paletteRgb.size() / 3;
    if (paletteRgb.size() % 3 != 0 || colours == 0 || colours > 256) return {};
    if (std::any_of(indices.begin(), indices.end(), [&](std::uint8_t i) { return i >= colours; })) return {};
    return Encode(width, height, 3, 1, indices, paletteRgb);
}

}  // namespace png
