// The framework's exceptions. Errors from files, archives, memory and device
// contexts travel as these and are reported by the framework's sequences and
// command dispatch, with the texts below.
#pragma once

#include <new>

#include "platform/graphics/Types.h"

class CException {
public:
    virtual ~CException() = default;
    // The message shown to the user.
    virtual CString GetErrorMessage() const = 0;
    // Why, where the message does not say it: a phrase such as "compression
    // 7 is not supported", or empty. Shown after the message.
    CString m_strReason;
};

class CFileException : public CException {
public:
    enum Cause {
        none, genericException, fileNotFound, badPath, tooManyOpenFiles, accessDenied,
        invalidFile, removeCurrentDir, directoryFull, badSeek, hardIO, sharingViolation,
        lockViolation, diskFull, endOfFile
    };
    CFileException(Cause cause, int osError, CString fileName)
        : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName)) {}
    // The cause's text with %1 replaced by the file name, or by "an unnamed
    // file" when there is none, e.g. "Access to /tmp/a.zeb was denied."
    CString GetErrorMessage() const override;
    static Cause CauseFromErrno(int error);
    [[noreturn]] static void ThrowErrno(int error, const CString& fileName);

    Cause m_cause;
    int m_lOsError;
    CString m_strFileName;
};

class CArchiveException : public CException {
public:
    enum Cause { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
    explicit CArchiveException(Cause cause, CString fileName = {}, CString reason = {})
        : m_cause(cause), m_strFileName(std::move(fileName)) {
        m_strReason = std::move(reason);
    }
    // Format errors (end of file, bad index, class or schema) read
    // "Unexpected file format."; the others the generic archive texts.
    CString GetErrorMessage() const override;
    bool IsFormatError() const;
    Cause m_cause;
    CString m_strFileName;
};

class CMemoryException : public CException {
public:
    CString GetErrorMessage() const override { return "Out of memory."; }
};

class CResourceException : public CException {
public:
    CString GetErrorMessage() const override { return "A required resource was unavailable."; }
};

// The format error the import reports: "%1 has a bad format." with %1
// the file name, or "an unnamed file".
class CFormatException : public CException {
public:
    explicit CFormatException(CString fileName = {}, CString reason = {}) : m_strFileName(std::move(fileName)) {
        m_strReason = std::move(reason);
    }
    CString GetErrorMessage() const override;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowArchiveException(CArchiveException::Cause cause, const CString& fileName = {},
                                           const CString& reason = {});
[[noreturn]] void AfxThrowFileException(CFileException::Cause cause, int osError = 0, const CString& fileName = {});

// The message, and the reason (as a sentence) on a second line when there is one:
// "b.bmp has a bad format.\nCompression 7 is not supported."
CString AfxErrorText(const CString& message, const CString& reason);
CString AfxErrorText(const CException& e);

// Shows a framework exception raised by a command or a message handler in
// a message box: "Out of memory." with the exclamation icon (system modal),
// everything else with the stop icon.
void AfxReportException(const CException& e);

// Runs work and answers what it answers; memory running out inside it leaves
// as CMemoryException. Written once where control passes back to the
// framework or the program (a command, a document sequence, the document's
// own operations), so that the code below need not catch std::bad_alloc.
template <class Work>
decltype(auto) WithMemoryException(Work&& work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
}
