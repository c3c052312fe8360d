// zebtool, the headless companion of the editor: one subcommand per call.
#include <cstdio>
#include <cstring>
#include <span>

#include "platform/framework/Exceptions.h"
#include "tools/Commands.h"
#include "tools/ToolSupport.h"

#ifndef ZEB_VERSION
#define ZEB_VERSION "unknown"
#endif

namespace {

struct Command {
    const char* name;
    const char* usage;
    const char* summary;
    int (*run)(int argc, char** argv);
};

// A new subcommand is one line here and one function in its own file.
constexpr Command kCommands[] = {
    {"info", "info FILE", "print the entries and the first palette colours of a library", RunInfo},
    {"copy", "copy IN OUT", "load a library and save it again under another name", RunCopy},
    {"pack", "pack OUT IMAGE...", "make a library of bitmap and PNG files (nothing is written if any fails)", RunPack},
    {"unpack", "unpack [--png] FILE FOLDER", "write every entry of a library as a bitmap (or PNG) file", RunUnpack},
    {"palette", "palette FILE [--format gpl|pal|hex]", "print the palette of a library for other programs", RunPalette},
    {"thumbnail", "thumbnail IN OUT.png SIZE", "draw the first entries of a library as a PNG picture", RunThumbnail},
};

void PrintHelp(std::FILE* out) {
    std::fprintf(out, "usage: zebtool COMMAND ARGUMENTS...\n       zebtool --help | --version\n\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(out, "  %-38s %s\n", c.usage, c.summary);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintHelp(stderr);
        return kExitUsage;
    }
    const char* name = argv[1];
    if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0) {
        PrintHelp(stdout);
        return kExitOk;
    }
    if (std::strcmp(name, "--version") == 0) {
        std::printf("zebtool %s\n", ZEB_VERSION);
        return kExitOk;
    }
    for (const Command& c : std::span(kCommands)) {
        if (std::strcmp(name, c.name) == 0) {
            InstallConsolePrompts();
            // What a subcommand leaves to its caller ends the program with
            // its message instead of an abort.
            try {
                return WithMemoryException([&] { return c.run(argc - 1, argv + 1); });
            } catch (const CException& e) {
                std::fprintf(stderr, "zebtool: %s\n", e.GetErrorMessage().c_str());
                return kExitFailed;
            }
        }
    }
    std::fprintf(stderr, "zebtool: unknown command '%s' (see zebtool --help)\n", name);
    return kExitUsage;
}
