// The command-line parser. The input is split at zero bytes into arguments.
// Whatever it is given, the parser settles on one action whose arguments are
// all there, or reports which are missing.
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/desktop/CommandLineInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<CString> args;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!text.empty()) {
        std::size_t pos = 0;
        while (true) {
            const auto end = text.find('\0', pos);
            args.emplace_back(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
            if (end == std::string_view::npos) break;
            pos = end + 1;
        }
    }

    CCommandLineInfo info;
    const BOOL valid = ParseCommandLine(std::span<const CString>(args), info);
    FUZZ_CHECK(valid == info.IsValid());
    FUZZ_CHECK(valid == (info.m_strError.empty() ? TRUE : FALSE));
    FUZZ_CHECK(info.m_bShowSplash == (!info.m_bRunEmbedded && !info.m_bRunAutomated));
    // A file argument is one of the arguments as given.
    if (!info.m_strFileName.empty()) {
        bool found = false;
        for (const CString& arg : args) found = found || arg == info.m_strFileName;
        FUZZ_CHECK(found);
    }
    // An option the program does not know refuses the whole line, whatever
    // action the rest would have settled on.
    if (!info.m_strUnknownOption.empty()) {
        FUZZ_CHECK(!valid && info.m_strError == "Unknown option " + info.m_strUnknownOption + ".");
        return 0;
    }
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        FUZZ_CHECK(valid && info.m_strFileName.empty());
        break;
    case CCommandLineInfo::FileOpen:
        FUZZ_CHECK(valid && !info.m_strFileName.empty());
        break;
    case CCommandLineInfo::FilePrint:
        FUZZ_CHECK(valid == !info.m_strFileName.empty());
        if (!valid) FUZZ_CHECK(info.m_strError == "The /p option needs the name of the file to print.");
        break;
    case CCommandLineInfo::FilePrintTo:
        FUZZ_CHECK(valid == (!info.m_strFileName.empty() && !info.m_strPrinterName.empty() &&
                             !info.m_strDriverName.empty() && !info.m_strPortName.empty()));
        if (!valid)
            FUZZ_CHECK(info.m_strError ==
                       "The /pt option needs a file name, a printer name, a driver name and a port name.");
        break;
    case CCommandLineInfo::FileDDE:
    case CCommandLineInfo::AppUnregister:
    case CCommandLineInfo::FileNothing:
        FUZZ_CHECK(valid);
        break;
    }
    return 0;
}
