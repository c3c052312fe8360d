// What the subcommands of zebtool share: the framework's messages on standard
// error, and usage complaints.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/Dithering.h"
// The library's colours, which the commands that write colours ask.
#include "library/LibraryColours.h"

class CException;
class CZEBkitDoc;

// Routes every message box to standard error, one line each, with the texts
// the editor shows (their lines joined); questions are answered No (Cancel
// where there is no No).
void InstallConsolePrompts();

// The framework's open and save sequences, their failures reported in one
// line that names the file. Answer whether they succeeded.
bool OpenLibrary(CZEBkitDoc& doc, const std::string& path);
bool SaveLibrary(CZEBkitDoc& doc, const std::string& path);
// Ends the program with status once a command that loaded a library is
// done and has written what it says: its tens of thousands of objects are
// not taken apart one by one only for the system to free them all at once.
// Builds that look for leaks take everything apart and return status.
int EndWith(CZEBkitDoc& doc, int status);

// Prints "usage: zebtool USAGE" on standard error and answers kExitUsage.
int UsageError(const char* usage);
// The same with the named command's usage from the command table.
int CommandUsage(const char* name);

// A whole decimal number from 0 to most; nothing for anything else.
std::optional<int> ParseNumber(const char* text, int most);

// The arguments of a command (argv[1] on), and "--dither MODE" taken out of
// them into dither (Dither::None when absent); false for a missing or
// unknown mode, or a second --dither.
bool TakeDitherOption(int argc, char** argv, std::vector<std::string>& arguments, Dither& dither);

// Prints "zebtool: WHAT: WHY" on standard error, one line that names the
// file once: a message that names it already goes without the prefix.
void Failed(const std::string& what, const std::string& why);
void Failed(const std::string& what, const CException& e);  // its message and reason

// Runs work, running out of memory raising the framework's memory error,
// and answers kExitOk, or kExitFailed after a raised error was reported by
// Failed for the file failing names at that moment.
int ReportFailure(const std::string& failing, const std::function<void()>& work);

// Refuses an entry index of a library of count entries: prints why on
// standard error, naming path, and answers kExitFailed.
int NoSuchEntry(const std::string& path, int index, int count);

// Creates or replaces path with bytes, through a temporary file renamed into
// place: path holds its old or its new contents, whatever happens. Raises the
// file error on failure.
void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Writes text (any bytes) to standard output and answers the exit status:
// kExitFailed, after saying so, when it cannot be written whole.
int WriteStandardOutput(const std::string& text);

