// Runs of the built zebkit and zebtool programs: private folders for HOME and
// the XDG folders, and the command lines with their output collected.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/library_file_builder.h"
#include "tests/support/temp_folder.h"

namespace zebtest {

inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

// A private HOME with its own configuration, data and runtime folders; what
// a program started with Env() writes lands there.
struct PrivateHome {
    PrivateHome() : root(MakeTempFolder("zebkit-startup")) {
        std::filesystem::create_directories(root / "run");
        ::chmod((root / "run").c_str(), 0700);
    }
    ~PrivateHome() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // The variables of a child program that keep it inside this home.
    std::vector<std::pair<std::string, std::string>> Variables() const {
        return {{"HOME", root.string()},
                {"XDG_CONFIG_HOME", (root / ".config").string()},
                {"XDG_DATA_HOME", Data().string()},
                {"XDG_DATA_DIRS", (root / "system").string()},
                {"XDG_RUNTIME_DIR", (root / "run").string()},
                {"QT_QPA_PLATFORM", "offscreen"}};
    }
    // The same as "env NAME=value ... " for a shell.
    std::string Env() const {
        std::string env = "env ";
        for (const auto& [name, value] : Variables()) env += name + "=" + Quote(value) + " ";
        return env;
    }
    std::filesystem::path Settings() const {
        return root / ".config" / "Local AppWizard-Generated Applications" / "ZEBkit.ini";
    }
    std::filesystem::path Data() const { return root / ".local/share"; }
    std::filesystem::path root;
};

struct ProgramRun {
    int status = -1;
    std::string out, err;
};

// Runs a command line through the shell, collecting its output.
inline ProgramRun RunCommand(const std::string& command, const std::filesystem::path& scratch) {
    const std::string out = (scratch / "stdout").string(), err = (scratch / "stderr").string();
    const int raw = std::system((command + " >" + Quote(out) + " 2>" + Quote(err) + " </dev/null").c_str());
    ProgramRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
}

inline std::string ZebkitPath() { return ZEB_BINARY_DIR "/app/zebkit"; }
inline std::string ZebtoolPath() { return ZEB_BINARY_DIR "/tools/zebtool"; }

}  // namespace zebtest
