/*
 * Turns the program's arguments into a CCommandLineInfo and makes paths absolute. ParseCommandLine
 * sorts each argument into flag or plain text and hands it to ParseParam, which places it by what
 * earlier arguments have set. The call marked last runs ParseLast, which settles the command and
 * the error text that IsValid looks at. Since the fields carry state between calls, argument order
 * matters and info should start out fresh.
 */
#include "platform/desktop/CommandLineInfo.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

CString Lower(CString s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return s;
}

// These names must match those ParseParam handles: a "/" name missing here is taken as a file.
bool IsKnownFlag(const CString& name) {
    const CString n = Lower(name);
    return n == "p" || n == "pt" || n == "dde" || n == "unregister" || n == "unregserver" ||
           n == "embedding" || n == "automation";
}

}  // namespace

void CCommandLineInfo::ParseParam(const CString& param, bool bFlag, bool bLast) {
    if (bFlag) {
        const CString name = Lower(param);
        if (name == "pt") m_nShellCommand = FilePrintTo;
        else if (name == "p") m_nShellCommand = FilePrint;
        else if (name == "dde") m_nShellCommand = FileDDE;
        else if (name == "unregister" || name == "unregserver") m_nShellCommand = AppUnregister;
        else if (name == "embedding") m_bRunEmbedded = true;
        else if (name == "automation") m_bRunAutomated = true;
        else if (!param.empty() && m_strUnknownOption.empty()) m_strUnknownOption = "-" + param;
    } else if (m_strFileName.empty()) {
        // An empty argument leaves the name empty, so the next plain one fills it.
        m_strFileName = param;
    } else if (m_nShellCommand == FilePrintTo) {
        // Filled in order, and only once the flag has been seen: "a.zeb /pt P D O" gives printer
        // P, driver D, port O.
        if (m_strPrinterName.empty()) m_strPrinterName = param;
        else if (m_strDriverName.empty()) m_strDriverName = param;
        else if (m_strPortName.empty()) m_strPortName = param;
    }
    if (bLast) ParseLast();
}

void CCommandLineInfo::ParseLast() {
    // Only the default command becomes FileOpen; one chosen by a flag stays.
    if (m_nShellCommand == FileNew && !m_strFileName.empty()) m_nShellCommand = FileOpen;
    m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
    m_strError.clear();
    if (m_nShellCommand == FilePrint && m_strFileName.empty())
        m_strError = "The /p option needs the name of the file to print.";
    if (m_nShellCommand == FilePrintTo &&
        (m_strFileName.empty() || m_strPrinterName.empty() || m_strDriverName.empty() || m_strPortName.empty()))
        m_strError = "The /pt option needs a file name, a printer name, a driver name and a port name.";
    // Set last, so an unknown option replaces a message about missing names.
    if (!m_strUnknownOption.empty()) m_strError = "Unknown option " + m_strUnknownOption + ".";
}

BOOL ParseCommandLine(std::span<const CString> args, CCommandLineInfo& info) {
    if (args.empty()) info.ParseParam({}, true, true);  // only settles the defaults
    for (std::size_t i = 0; i < args.size(); ++i) {
        const CString& arg = args[i];
        const bool last = i + 1 == args.size();
        // A lone "-" or "/" is too short for a flag and counts as plain.
        const bool dashFlag = arg.size() > 1 && arg[0] == '-';
        const bool slashFlag = arg.size() > 1 && arg[0] == '/' && IsKnownFlag(arg.substr(1));
        if (dashFlag || slashFlag)
            info.ParseParam(arg.substr(1), true, last);
        else
            info.ParseParam(arg, false, last);
    }
    return info.IsValid();
}

BOOL ParseCommandLine(int argc, const char* const* argv, CCommandLineInfo& info) {
    std::vector<CString> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return ParseCommandLine(std::span<const CString>(args), info);
}

CString MakeFullPath(const CString& path) {
    if (path.empty()) return {};
    // Given a null buffer, realpath allocates the result with malloc, hence free as the deleter;
    // it returns null when the path cannot be resolved.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (resolved) return resolved.get();
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec) full = path;
    // Normalising keeps a trailing slash, so "/a/b/" is trimmed to "/a/b", while the size test
    // spares the root "/".
    CString text = full.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}
