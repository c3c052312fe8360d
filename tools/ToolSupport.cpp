/*
 * Turns the framework's message boxes, exceptions and subcommand results into single lines on
 * standard error and exit statuses. While a library is opened or saved, a guard object keeps its
 * path in a shared string, and the message box handler passes that string to Failed as the file's
 * name. The handlers have to be installed before the first library call for its messages to come
 * out this way.
 */
#include "tools/ToolSupport.h"

#include "platform/framework/File.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "library/ZEBkitDoc.h"
#include "platform/framework/Exceptions.h"
#include "platform/framework/Prompt.h"
#include "tools/Commands.h"

namespace {

// The file the framework's messages are about while it opens or saves one.
std::string g_subject;

// Names the file for one scope and clears the name on every way out, exceptions included. The end
// of a nested one would clear the outer name too, so they must not overlap; copying is barred
// because a copy's end would do the same.
class Subject {
public:
    explicit Subject(const std::string& path) { g_subject = path; }
    ~Subject() { g_subject.clear(); }
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;
};

}  // namespace

bool OpenLibrary(CZEBkitDoc& doc, const std::string& path) {
    Subject subject(path);
    return doc.OnOpenDocument(path);
}

int EndWith(CZEBkitDoc& doc, int status) {
#ifdef ZEB_TEARDOWN_AT_EXIT
    doc.DeleteContents();
    return status;
#else
    (void)doc;
    // _Exit runs no destructors or exit handlers and need not flush, so buffered output has to go
    // out first.
    std::fflush(nullptr);
    std::_Exit(status);
#endif
}

bool SaveLibrary(CZEBkitDoc& doc, const std::string& path) {
    Subject subject(path);
    return doc.OnSaveDocument(path);
}

void InstallConsolePrompts() {
    SetMessageBoxHandler([](const CString& text, UINT type) {
        Failed(g_subject, text);
        // The low four bits hold the button set; icon flags such as MB_ICONEXCLAMATION lie above
        // them and would keep every case from matching.
        switch (type & 0x0F) {
            case MB_YESNO:
            case MB_YESNOCANCEL: return IDNO;
            case MB_OKCANCEL: return IDCANCEL;
            default: return IDOK;
        }
    });
    // Nobody is there to choose a file.
    SetFileDialogHandler([](const FileDialogRequest&) { return FileDialogResult{}; });
}

int UsageError(const char* usage) {
    std::cerr << "usage: zebtool " << usage << '\n';
    return kExitUsage;
}

int CommandUsage(const char* name) {
    const Command* command = FindCommand(name);
    return UsageError(command ? command->usage : name);
}

std::optional<int> ParseNumber(const char* text, int most) {
    const char* end = text + std::strlen(text);
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text, end, value);
    // from_chars stops at the first character that doesn't fit, so "12x" leaves ptr before end and
    // is refused; "-1" parses but fails the range test, and a number too big for int sets ec.
    if (ec != std::errc() || ptr != end || ptr == text || value < 0 || value > most) return std::nullopt;
    return value;
}

bool TakeDitherOption(int argc, char** argv, std::vector<std::string>& arguments, Dither& dither) {
    dither = Dither::None;
    bool seen = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dither") != 0) {
            arguments.push_back(argv[i]);
            continue;
        }
        // The increment takes the mode along with its flag, so "--dither ordered OUT a.png" leaves
        // only OUT and a.png in arguments.
        const std::optional<Dither> mode = i + 1 < argc ? DitherByName(argv[++i]) : std::nullopt;
        if (!mode || seen) return false;
        seen = true;
        dither = *mode;
    }
    return true;
}

void Failed(const std::string& what, const std::string& why) {
    std::string line = why;
    std::replace(line.begin(), line.end(), '\n', ' ');
    if (what.empty() || line.find(what) != std::string::npos)
        std::cerr << "zebtool: " << line << '\n';
    else
        std::cerr << "zebtool: " << what << ": " << line << '\n';
}

void Failed(const std::string& what, const CException& e) { Failed(what, AfxErrorText(e)); }

int ReportFailure(const std::string& failing, const std::function<void()>& work) {
    try {
        WithMemoryException(work);
        return kExitOk;
    } catch (const CException& e) {
        Failed(failing, e);
    } catch (const std::exception& e) {
        Failed(failing, e.what());
    }
    return kExitFailed;
}

int NoSuchEntry(const std::string& path, int index, int count) {
    // An empty library gets its own wording, as the range would otherwise read "0 to -1".
    Failed(path, "there is no entry " + std::to_string(index) + ": " +
                     (count == 0 ? std::string("the library has no entries")
                                 : "the library has " + std::to_string(count) + (count == 1 ? " entry" : " entries") +
                                       ", 0 to " + std::to_string(count - 1)));
    return kExitFailed;
}

void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    ReplaceFileContents(path, bytes.data(), bytes.size());
}

int WriteStandardOutput(const std::string& text) {
    // Buffered text can fail as late as the flush, so both results count.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        Failed("standard output", "cannot write the output");
        return kExitFailed;
    }
    return kExitOk;
}

