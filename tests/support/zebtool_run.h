// Runs the built zebtool on real files in the test's folder.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/library_test.h"

struct ToolRun {
    int status;
    std::string out, err;
};

class ZebtoolFixture : public zebtest::LibraryTest {
protected:
    ToolRun Zebtool(const std::string& arguments) {
        const std::string command = std::string("'") + ZEB_BINARY_DIR "/tools/zebtool' " + arguments + " >'" +
                                    Path("stdout").string() + "' 2>'" + Path("stderr").string() + "'";
        const int raw = std::system(command.c_str());
        const zebtest::Bytes out = zebtest::ReadFile(Path("stdout")), err = zebtest::ReadFile(Path("stderr"));
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(out.begin(), out.end()),
                std::string(err.begin(), err.end())};
    }
    // A file of the test's folder, quoted for the command line.
    std::string Quoted(const std::string& name) { return "'" + Path(name).string() + "'"; }
};
