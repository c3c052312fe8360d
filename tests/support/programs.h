// Helpers of the start-up tests: library files with entries of plain known
// colours, private folders for HOME and the XDG folders, and runs of the built
// zebkit and zebtool programs.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace zebtest {

// Palette colours of the test libraries (6-bit components as the file holds
// them): 1 red, 2 green, 3 blue, 4 yellow; every other index mid grey.
struct Rgb6 {
    std::uint8_t r, g, b;
};
inline Rgb6 PaletteColour(int index) {
    switch (index) {
    case 0: return {0, 0, 0};
    case 1: return {63, 0, 0};
    case 2: return {0, 63, 0};
    case 3: return {0, 0, 63};
    case 4: return {63, 63, 0};
    default: return {32, 32, 32};
    }
}

struct EntrySpec {
    int width, height;
    std::uint8_t fill;  // palette index of every pixel
};

// A library file: "ZEB", the palette, the entry count, each entry's tag,
// height, width and pixels column by column.
inline Bytes LibraryBytes(const std::vector<EntrySpec>& entries) {
    Bytes b{'Z', 'E', 'B'};
    for (int k = 0; k < 256; ++k) {
        const Rgb6 c = PaletteColour(k);
        b.insert(b.end(), {c.r, c.g, c.b});
    }
    auto word = [&](unsigned v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
    word(unsigned(entries.size()));
    for (const EntrySpec& e : entries) {
        for (char c : std::string("zebLib100")) b.push_back(std::uint8_t(c));
        word(unsigned(e.height));
        word(unsigned(e.width));
        b.insert(b.end(), std::size_t(e.width) * std::size_t(e.height), e.fill);
    }
    return b;
}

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
    // The environment of a child program, as "NAME=value ..." for a shell.
    std::string Env() const {
        return "env HOME=" + Quote(root.string()) + " XDG_CONFIG_HOME=" + Quote((root / ".config").string()) +
               " XDG_DATA_HOME=" + Quote((root / ".local/share").string()) + " XDG_DATA_DIRS=" +
               Quote((root / "system").string()) + " XDG_RUNTIME_DIR=" + Quote((root / "run").string()) +
               " QT_QPA_PLATFORM=offscreen ";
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
