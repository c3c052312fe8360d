// The subcommands of zebtool. Each gets its own arguments: argv[0] is the
// subcommand's name, argv[1] to argv[argc - 1] what follows it. Each answers
// the exit status.
#pragma once

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the reason has been printed on standard error
constexpr int kExitUsage = 2;

// One row of zebtool's command table (Zebtool.cpp). `usage` is the command
// line after "zebtool"; `options` is null or one "--flag ARG\twhat it does\n"
// line per option, shown lined up by zebtool COMMAND --help (a line that
// starts with the tab goes on the text above; a usage naming [--dither MODE]
// gets that option explained too).
struct Command {
    const char* name;
    const char* usage;
    const char* summary;
    const char* options;
    int (*run)(int argc, char** argv);
};

// The row of the named command; null when there is none.
const Command* FindCommand(const char* name);

int RunInfo(int argc, char** argv);    // InfoCommands.cpp
int RunCopy(int argc, char** argv);    // CopyCommands.cpp
int RunPack(int argc, char** argv);    // PackCommands.cpp
int RunAdd(int argc, char** argv);     // PackCommands.cpp
int RunUnpack(int argc, char** argv);  // PackCommands.cpp
int RunExtract(int argc, char** argv);  // PackCommands.cpp
int RunSheet(int argc, char** argv);   // SheetCommands.cpp
int RunSlice(int argc, char** argv);   // SheetCommands.cpp
int RunExportC(int argc, char** argv);  // ExportCCommand.cpp
int RunRemove(int argc, char** argv);  // EditCommands.cpp
int RunMove(int argc, char** argv);    // EditCommands.cpp
int RunThumbnail(int argc, char** argv);  // ThumbnailCommands.cpp
int RunPalette(int argc, char** argv);  // PaletteCommand.cpp
int RunSetPalette(int argc, char** argv);   // PaletteEditCommands.cpp
int RunSortPalette(int argc, char** argv);  // PaletteEditCommands.cpp
int RunCompact(int argc, char** argv);      // PaletteEditCommands.cpp
int RunUsage(int argc, char** argv);        // PaletteEditCommands.cpp
