/*
 * Turns failures into exceptions, and exceptions into the text of a message box. An errno value
 * becomes a file cause and is thrown with the original number kept beside it. Later
 * GetErrorMessage picks the sentence for the cause and puts the file name in, AfxErrorText adds
 * the reason as a second line, and AfxReportException shows the result. The functions keep no
 * shared state, so a message depends only on the exception it is built from.
 */
#include "platform/framework/Exceptions.h"

#include <cerrno>

#include "platform/framework/Prompt.h"

namespace {

// Only the first %1 is replaced, and the inserted name is not searched again, so a file name that
// itself contains %1 appears unchanged. A pattern without %1 comes back as it is.
CString ReplaceName(const char* pattern, const CString& fileName) {
    CString text = pattern;
    const CString name = fileName.empty() ? CString("an unnamed file") : fileName;
    if (auto at = text.find("%1"); at != CString::npos) text.replace(at, 2, name);
    return text;
}

const char* FileCauseText(CFileException::Cause cause) {
    switch (cause) {
    case CFileException::fileNotFound: return "%1 was not found.";
    case CFileException::badPath: return "%1 contains an invalid path.";
    case CFileException::tooManyOpenFiles:
        return "%1 could not be opened because there are too many open files.";
    case CFileException::accessDenied: return "Access to %1 was denied.";
    case CFileException::invalidFile: return "An unsupported operation was attempted on %1.";
    case CFileException::removeCurrentDir:
        return "%1 could not be removed because it is the current directory.";
    case CFileException::directoryFull: return "%1 could not be created because the directory is full.";
    case CFileException::badSeek: return "Seek failed on %1";
    case CFileException::hardIO: return "A hardware I/O error was reported while accessing %1.";
    case CFileException::sharingViolation: return "A sharing violation occurred while accessing %1.";
    case CFileException::lockViolation: return "A locking violation occurred while accessing %1.";
    case CFileException::diskFull: return "Disk full while accessing %1.";
    case CFileException::endOfFile: return "An attempt was made to access %1 past its end.";
    case CFileException::none:
    case CFileException::genericException:
    default: return "An unknown error occurred while accessing %1.";
    }
}

}  // namespace

CString CFileException::GetErrorMessage() const {
    return ReplaceName(FileCauseText(m_cause), m_strFileName);
}

// Several error numbers share one cause, so the cause alone cannot tell them apart: a read-only
// file system (EROFS) and a missing permission (EACCES) both read as access denied. Numbers not
// listed become genericException.
CFileException::Cause CFileException::CauseFromErrno(int error) {
    switch (error) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST: return accessDenied;
    case EBADF: return invalidFile;
    case EBUSY: return removeCurrentDir;
    case ESPIPE:
    case EOVERFLOW: return badSeek;
    case EIO: return hardIO;
    // CFile::Open passes this number on when flock finds the file locked by someone else.
    case EWOULDBLOCK: return sharingViolation;
    case ENOLCK: return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    default: return genericException;
    }
}

void CFileException::ThrowErrno(int error, const CString& fileName) {
    throw CFileException(CauseFromErrno(error), error, fileName);
}

CString CArchiveException::GetErrorMessage() const {
    // Answers before the switch, so format errors carry no file name in their message.
    if (IsFormatError()) return "Unexpected file format.";
    switch (m_cause) {
    case readOnly: return ReplaceName("Tried to write to %1 while it was open for reading.", m_strFileName);
    case writeOnly: return ReplaceName("Tried to read from %1 while it was open for writing.", m_strFileName);
    default: return ReplaceName("An unknown error occurred while accessing %1.", m_strFileName);
    }
}

bool CArchiveException::IsFormatError() const {
    return m_cause == endOfFile || m_cause == badIndex || m_cause == badClass || m_cause == badSchema;
}

CString CFormatException::GetErrorMessage() const {
    return ReplaceName("%1 has a bad format.", m_strFileName);
}

void AfxThrowMemoryException() { throw CMemoryException(); }
void AfxThrowResourceException() { throw CResourceException(); }
void AfxThrowArchiveException(CArchiveException::Cause cause, const CString& fileName, const CString& reason) {
    throw CArchiveException(cause, fileName, reason);
}
void AfxThrowFileException(CFileException::Cause cause, int osError, const CString& fileName) {
    throw CFileException(cause, osError, fileName);
}

CString AfxErrorText(const CString& message, const CString& reason) {
    if (reason.empty()) return message;
    CString sentence = reason;
    // An empty reason has already returned, so the first character exists. Only ASCII letters are
    // raised; a digit, a capital or the first byte of a UTF-8 sequence stays.
    if (sentence[0] >= 'a' && sentence[0] <= 'z') sentence[0] = char(sentence[0] - 'a' + 'A');
    if (sentence.back() != '.') sentence += '.';
    return message + "\n" + sentence;
}

CString AfxErrorText(const CException& e) { return AfxErrorText(e.GetErrorMessage(), e.m_strReason); }

void AfxReportException(const CException& e) {
    // The pointer form of the cast gives null for other exceptions instead of throwing.
    if (dynamic_cast<const CMemoryException*>(&e))
        AfxMessageBox(AfxErrorText(e), MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
    else
        AfxMessageBox(AfxErrorText(e), MB_ICONSTOP);
}
