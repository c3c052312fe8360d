// A committed fixture copied into a folder of this test process's own. An
// import opens its file without sharing, so tests running at the same time
// must not import the same file in the source tree.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace zebtest {

inline std::filesystem::path PrivateFixture(const std::filesystem::path& source) {
    namespace fs = std::filesystem;
    // Made on first use, removed when the test program ends.
    static const struct Folder {
        fs::path path = fs::temp_directory_path() / ("zeb-fixtures-" + std::to_string(::getpid()));
        Folder() { fs::create_directories(path); }
        ~Folder() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } owned;
    const fs::path& folder = owned.path;
    // The name keeps the source's folder in it, so two fixtures of one name stay apart.
    std::string name = source.parent_path().filename().string() + "-" + source.filename().string();
    const fs::path copy = folder / name;
    if (!fs::exists(copy)) fs::copy_file(source, copy);
    return copy;
}

}  // namespace zebtest
