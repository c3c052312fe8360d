// The command line, parsed into the action the application carries out at
// start-up.
//
//   (nothing)                         FileNew
//   FILE                              FileOpen
//   /p FILE                           FilePrint
//   /pt FILE PRINTER DRIVER PORT      FilePrintTo
//   /dde                              FileDDE
//   /Unregister, /Unregserver         AppUnregister
//   /Embedding, /Automation           flags only
//
// Flags begin with "-" or "/" and their names ignore case. Because "/" also
// begins every absolute path here, an argument beginning with "/" is a flag
// only when the rest is one of the names above; "/home/me/a.zeb" is a file.
// An unknown "-" flag makes the command line invalid. A second plain
// argument is ignored.
#pragma once

#include <span>

#include "platform/graphics/Types.h"

class CCommandLineInfo {
public:
    enum Command { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing };

    // Takes one argument (without the program name). bFlag: it was a flag, and
    // param is its name without the "-" or "/".
    void ParseParam(const CString& param, bool bFlag, bool bLast);

    // TRUE when the command line was complete; FALSE with m_strError set when
    // a print flag lacks its file, printer, driver or port, or a flag is unknown.
    BOOL IsValid() const { return m_strError.empty() ? TRUE : FALSE; }

    bool m_bShowSplash = true;
    bool m_bRunEmbedded = false;
    bool m_bRunAutomated = false;
    Command m_nShellCommand = FileNew;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;
    CString m_strError;
    CString m_strUnknownOption;  // the first unknown flag, as given ("-x")

private:
    void ParseLast();
};

// Parses args (argv without argv[0]) into info. FALSE when the command line is
// incomplete; then info.m_strError holds the message to show before ending:
//   "The /p option needs the name of the file to print."
//   "The /pt option needs a file name, a printer name, a driver name and a port name."
//   "Unknown option -x."
BOOL ParseCommandLine(std::span<const CString> args, CCommandLineInfo& info);
BOOL ParseCommandLine(int argc, const char* const* argv, CCommandLineInfo& info);

// Makes a path full: a relative one is taken against the current folder, a
// symbolic link (our shell shortcut) is replaced by its target; a path that
// does not exist stays as given, made absolute and tidied ("a/./b" -> "a/b").
CString MakeFullPath(const CString& path);
