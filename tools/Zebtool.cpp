// zebtool, the headless companion of the editor: one subcommand per call.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/framework/Exceptions.h"
#include "tools/Commands.h"
#include "tools/ToolSupport.h"

#ifndef ZEB_VERSION
// Used when the build defines no ZEB_VERSION. It is printed through %s, so a definition has to be
// a quoted string.
#define ZEB_VERSION "unknown"
#endif

namespace {

// A new subcommand is one row here and one function in its own file.
constexpr Command kCommands[] = {
    {"info", "info FILE [--json]", "print the entries and the first palette colours of a library",
     "--json\tevery entry's index and size and the whole palette (#rrggbb, full range) as JSON\n", RunInfo},
    {"copy", "copy IN OUT", "load a library and save it again under another name", nullptr, RunCopy},
    {"pack", "pack [--dither MODE] OUT IMAGE...",
     "make a library of bitmap and PNG files (nothing is written if any fails)", nullptr, RunPack},
    {"add", "add [--dither MODE] LIB.zeb IMAGE... [--at N]",
     "import bitmap and PNG files into a library (nothing changes if any fails)",
     "--at N\tput the new entries before entry N (0 to the entry count), not at the end\n", RunAdd},
    {"remove", "remove LIB.zeb INDEX...", "delete entries of a library (nothing changes if any index is out of range)",
     nullptr, RunRemove},
    {"move", "move LIB.zeb FROM TO", "move entry FROM of a library so that it ends at TO", nullptr, RunMove},
    {"unpack", "unpack [--png] FILE FOLDER", "write every entry of a library as a bitmap (or PNG) file",
     "--png\twrite indexed PNG files (0000.png ...) instead of 8-bit bitmaps\n", RunUnpack},
    {"extract", "extract IN.zeb INDEX OUT.png|OUT.bmp", "write one entry as an indexed PNG or 8-bit bitmap file",
     nullptr, RunExtract},
    {"sheet", "sheet IN.zeb OUT.png [--columns N | --packed] [--padding P] [--transparent INDEX]",
     "put every entry on one indexed PNG with the library palette, and the frames in OUT.json",
     "--columns N\trows of N entries, left to right (the default is one row)\n"
     "--packed\tpack the entries into a near-square\n"
     "--padding P\tat least P pixels between the entries and around them (default 0)\n"
     "--transparent INDEX\tfill the padding with this index (default 0) and make it transparent\n",
     RunSheet},
    {"slice", "slice [--dither MODE] SHEET.png|SHEET.bmp CELL_W CELL_H OUT.zeb [--spacing S] [--margin M] [--keep-empty] | slice [--dither MODE] SHEET.json OUT.zeb",
     "cut a sheet into a new library: a grid row by row, or the frames of a JSON frame list",
     "--spacing S\tS pixels between the cells\n"
     "--margin M\tM pixels before the first cell, left and top\n"
     "--keep-empty\tkeep cells of nothing but the background (index 0, or a PNG's transparent colour)\n",
     RunSlice},
    {"export-c", "export-c IN.zeb OUT.h [--name NAME] [--palette rgb888|rgb565|bgr555]",
     "write the entries and the palette as one C99 header of static const arrays",
     "--name NAME\tthe C name the arrays start with (NAME_count, NAME_pixels, ...); the default is\n"
     "\tOUT's name without .h, other characters than letters, digits and _ made _\n"
     "--palette FORMAT\trgb888 (the default: 768 bytes red, green, blue), rgb565 or bgr555 (256\n"
     "\t16-bit values)\n",
     RunExportC},
    {"palette", "palette FILE [--format gpl|pal|hex|act]", "print the palette of a library for other programs",
     "--format gpl|pal|hex|act\ta GIMP palette (the default), a JASC palette, one #rrggbb line per colour, or an "
     "Adobe colour table\n",
     RunPalette},
    {"set-palette", "set-palette IN PALETTE OUT --keep-indices|--remap",
     "give a library the colours of a palette file (GIMP, JASC, RIFF, Adobe, hex, PNG, BMP)",
     "--keep-indices\tthe pixels keep their values; the colours change\n"
     "--remap\tevery pixel moves to the nearest colour of the new palette\n",
     RunSetPalette},
    {"sort-palette", "sort-palette IN OUT --by hue|lightness|usage",
     "reorder the palette, rewriting the pixels so every entry looks the same",
     "--by hue|lightness|usage\tgreys then hue; darkest first; most used first\n", RunSortPalette},
    {"compact", "compact IN OUT", "merge used duplicate colours and move the used colours to the front", nullptr,
     RunCompact},
    {"usage", "usage IN", "print how many pixels use each palette index: INDEX COUNT #rrggbb", nullptr, RunUsage},
    {"thumbnail", "thumbnail IN OUT.png SIZE", "draw the first entries of a library as a PNG picture", nullptr,
     RunThumbnail},
};

// The column the summaries of the command list start at.
constexpr int kUsageColumn = 38;

// The stream is the caller's choice: help that was asked for goes to standard output, while a call
// without a command gets it on standard error.
void PrintHelp(std::FILE* out) {
    std::fprintf(out, "usage: zebtool COMMAND ARGUMENTS...\n       zebtool --help | --version\n"
                      "       zebtool COMMAND --help\n\ncommands:\n");
    // The width pads but never cuts: "info FILE [--json]" has 18 characters and gets 20 spaces to
    // reach 38, while a longer usage pushes its summary to the right.
    for (const Command& c : kCommands) std::fprintf(out, "  %-*s %s\n", kUsageColumn, c.usage, c.summary);
}

// The options' lines ("FLAG\tTEXT\n"), their texts lined up.
void PrintOptions(std::string_view options) {
    // Two passes, because the width of the flag column is known only after the last line was
    // split. The pairs are views into the caller's text, which has to live until they are printed.
    std::vector<std::pair<std::string_view, std::string_view>> lines;
    std::size_t flagWidth = 0;
    while (!options.empty()) {
        // With no newline left, find answers npos, and min turns that into the rest of the text,
        // so a last line without a newline still counts.
        const std::size_t end = std::min(options.find('\n'), options.size());
        const std::string_view line = options.substr(0, end);
        const std::size_t tab = std::min(line.find('\t'), line.size());
        // A line that starts with a tab has an empty flag and continues the text above it. A line
        // without a tab is all flag; there tab + 1 would lie past the end and substr would throw,
        // hence the min.
        lines.emplace_back(line.substr(0, tab), line.substr(std::min(tab + 1, line.size())));
        // For the sheet command the longest flag, "--transparent INDEX", sets the width to 19, so
        // "--packed" is followed by 11 spaces of padding before the two that separate the columns.
        flagWidth = std::max(flagWidth, tab);
        options.remove_prefix(std::min(end + 1, options.size()));
    }
    std::printf("\noptions:\n");
    // The views are not null-terminated, so the precision in the format limits how much of each is
    // read; printf takes widths and precisions as int.
    for (const auto& [flag, text] : lines)
        std::printf("  %-*.*s  %.*s\n", int(flagWidth), int(flag.size()), flag.data(), int(text.size()), text.data());
}

// Every command that imports pictures takes this one.
constexpr std::string_view kDitherOption =
    "--dither MODE\tnone (the default: each pixel's nearest colour), ordered or floyd-steinberg, for\n"
    "\tcolours that are not in the library palette\n";

// The dither lines are added by looking for the exact text "[--dither MODE]" in the usage, so a
// row spelling it differently loses them. They are appended directly to the row's own options,
// which therefore have to end in a newline.
void PrintCommandHelp(const Command& c) {
    std::printf("usage: zebtool %s\n\n%s\n", c.usage, c.summary);
    // A row without options holds a null pointer, from which a std::string must not be made.
    std::string options = c.options ? c.options : "";
    if (std::string_view(c.usage).find("[--dither MODE]") != std::string_view::npos) options += kDitherOption;
    if (!options.empty()) PrintOptions(options);
}

bool IsHelp(const char* argument) { return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0; }

}  // namespace

// The match is exact, case included. The answer points into the constant table, so it stays valid
// for the whole run and is not to be freed; callers have to check for null.
const Command* FindCommand(const char* name) {
    for (const Command& c : std::span(kCommands))
        if (std::strcmp(name, c.name) == 0) return &c;
    return nullptr;
}

// Settles the calls that need no command first, then looks the command up and hands its exit
// status on as the program's own.
int main(int argc, char** argv) {
    if (argc < 2) {
        PrintHelp(stderr);
        return kExitUsage;
    }
    const char* name = argv[1];
    if (IsHelp(name)) {
        PrintHelp(stdout);
        return kExitOk;
    }
    if (std::strcmp(name, "--version") == 0) {
        std::printf("zebtool %s\n", ZEB_VERSION);
        return kExitOk;
    }
    const Command* c = FindCommand(name);
    if (!c) {
        std::fprintf(stderr, "zebtool: unknown command '%s' (see zebtool --help)\n", name);
        return kExitUsage;
    }
    // Only a help flag that is the sole argument is answered here; among other arguments it
    // reaches the command like any of them.
    if (argc == 3 && IsHelp(argv[2])) {
        PrintCommandHelp(*c);
        return kExitOk;
    }
    // Has to come before the command runs, so that a message box raised while it loads or saves a
    // library is printed and answered without a user.
    InstallConsolePrompts();
    // What a subcommand leaves to its caller ends the program with its
    // message instead of an abort.
    try {
        // The command sees its own name as argv[0] and its arguments from argv[1], where
        // TakeDitherOption starts reading: "zebtool info a.zeb" arrives with argc 2.
        return WithMemoryException([&] { return c->run(argc - 1, argv + 1); });
    } catch (const CException& e) {
        // No file name is known at this level; with an empty one Failed prints the message alone
        // after "zebtool: ".
        Failed({}, e);
        return kExitFailed;
    }
}
