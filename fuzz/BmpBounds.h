// How much memory decoding a bitmap file may take, from the file's size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Uncompressed pixels grow at most eightfold (1 bit to a byte), or twofold
// (16-bit colour to 32), plus row filler; run-length data may spell up to
// 512 pixels a byte; small images are always allowed.
inline std::size_t BmpDecodeBound(const std::uint8_t* data, std::size_t size) {
    bool compressed = false;
    if (size >= 34) {
        const std::uint32_t headerSize =
            data[14] | (data[15] << 8) | (data[16] << 16) | (std::uint32_t(data[17]) << 24);
        compressed = headerSize >= 40 && (data[30] == 1 || data[30] == 2) && !data[31] && !data[32] && !data[33];
    }
    const std::size_t perByte = compressed ? 4 * 512 : 16;
    return perByte * size + 4 * 65536 + 64 * 1024;
}

}  // namespace fuzz
