// Runs the built zebtool on real files in the test's folder.
#pragma once

#include <string>

#include "tests/support/library_test.h"
#include "tests/support/programs.h"

namespace zebtest {

class ZebtoolFixture : public LibraryTest {
protected:
    // zebtool with the given arguments (a shell command line), its output collected.
    ProgramRun Zebtool(const std::string& arguments) {
        return RunCommand(Quote(ZebtoolPath()) + " " + arguments, m_dir);
    }
    // A file of the test's folder, quoted for the command line.
    std::string Quoted(const std::string& name) { return Quote(Path(name).string()); }
};

}  // namespace zebtest
