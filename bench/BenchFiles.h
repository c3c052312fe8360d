// What several benchmark programs share: a scratch folder of their own, and
// the 64 MiB library they measure against.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/library_file_builder.h"

namespace zebbench {

// Made at first use; the program removes it at its end.
inline const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto p = std::filesystem::temp_directory_path() / ("zeb-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return folder;
}

// 1024 entries of 256 x 256 pixels: 64 MiB of pixels, 773 + 1024 * 13 bytes around them.
inline const std::filesystem::path& Library64MiB() {
    static const std::filesystem::path path = [] {
        zebtest::FileBuilder file;
        file.Header(zebtest::FileBuilder::Palette::Distinct).Word(1024);
        for (int n = 0; n < 1024; ++n) file.Entry(256, 256, zebtest::FileBuilder::PatternColumns(256, 256, n));
        auto p = Folder() / "big.zeb";
        zebtest::WriteFile(p, file.bytes);
        return p;
    }();
    return path;
}

}  // namespace zebbench
