// Every test program that starts the editor runs with a runtime folder of its
// own, so the editor's socket service never lands in the user's real one. Set
// before main(), ahead of any fixture that starts the editor. A helper process
// that runs the program again keeps the folder its parent hands it.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace zebtest {

struct PrivateRuntimeFolder {
    PrivateRuntimeFolder() {
        if (::getenv("ZEB_TEST_PRIVATE_RUNTIME")) return;
        std::string pattern = (std::filesystem::temp_directory_path() / "zebkit-run-XXXXXX").string();
        if (const char* made = ::mkdtemp(pattern.data())) {
            ::chmod(made, 0700);
            ::setenv("XDG_RUNTIME_DIR", made, 1);
            ::setenv("ZEB_TEST_PRIVATE_RUNTIME", "1", 1);
            folder = made;
        }
    }
    ~PrivateRuntimeFolder() {
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
    std::filesystem::path folder;
};

// One per program, made while the program starts.
inline const PrivateRuntimeFolder kPrivateRuntime;

}  // namespace zebtest
