#include "platform/framework/File.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// Writes of at least this size are sent on to the disk at once.
constexpr UINT kWritebackBytes = UINT(1) << 20;
// How long an open waits for a conflicting lock to go before it fails.
constexpr auto kLockPatience = std::chrono::milliseconds(100);
}  // namespace

CFile::~CFile() { Abort(); }

BOOL CFile::Open(const CString& path, UINT flags, CFileException* error) {
    auto fail = [&](int err) {
        if (error) *error = CFileException(CFileException::CauseFromErrno(err), err, path);
        return FALSE;
    };
    if (IsOpen()) Abort();
    m_strFileName = path;
    if (path.empty()) return fail(ENOENT);

    int oflags = O_CLOEXEC;
    if (flags & modeReadWrite) oflags |= O_RDWR;
    else if (flags & modeWrite) oflags |= O_WRONLY;
    else oflags |= O_RDONLY;
    if (flags & modeCreate) oflags |= O_CREAT;  // emptied only once the lock is held

    // Non-blocking, so that a FIFO without writer (or a device) cannot hold
    // the open; what it is gets checked before anything is read.
    int fd;
    do fd = ::open(path.c_str(), oflags | O_NONBLOCK, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return fail(errno == ENXIO || errno == EISDIR ? EACCES : errno);

    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(EACCES);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    int lock = 0;
    if (flags & shareExclusive) lock = LOCK_EX;
    else if (flags & shareDenyWrite) lock = LOCK_SH;
    if (lock) {
        // A conflicting lock can be gone a moment later: a script that runs
        // one command after another on the same file meets, now and then,
        // the lock of the command that has just ended, gone some
        // microseconds later. Only a lock still held after a short while is
        // a sharing violation.
        const auto giveUp = std::chrono::steady_clock::now() + kLockPatience;
        int err;
        for (;;) {
            err = ::flock(fd, lock | LOCK_NB) == 0 ? 0 : errno;
            if (err == EINTR) continue;
            if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= giveUp) break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (err != 0) {
            ::close(fd);
            return fail(err);
        }
    }
    if ((flags & modeCreate) && ::ftruncate(fd, 0) < 0) {
        int err = errno;
        ::close(fd);
        return fail(err);
    }
    m_fd = fd;
    return TRUE;
}

namespace {

// Reads until count bytes or the end of the file, over interrupted and
// short reads; readSome(out, n, done) is one read of n bytes into out.
template <class ReadSome>
UINT ReadFully(void* buffer, UINT count, const CString& path, ReadSome readSome) {
    auto* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        ssize_t n = readSome(out + done, count - done, done);
        if (n < 0) {
            if (errno == EINTR) continue;
            CFileException::ThrowErrno(errno, path);
        }
        if (n == 0) break;
        done += UINT(n);
    }
    return done;
}

}  // namespace

UINT CFile::Read(void* buffer, UINT count) {
    return ReadFully(buffer, count, m_strFileName, [&](BYTE* out, UINT n, UINT) { return ::read(m_fd, out, n); });
}

UINT CFile::ReadAt(ULONGLONG position, void* buffer, UINT count) {
    return ReadFully(buffer, count, m_strFileName,
                     [&](BYTE* out, UINT n, UINT done) { return ::pread(m_fd, out, n, off_t(position + done)); });
}

void CFile::Write(const void* buffer, UINT count) {
    const auto* in = static_cast<const BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        ssize_t n = ::write(m_fd, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            CFileException::ThrowErrno(errno, m_strFileName);
        }
        // Without this, a write that makes no progress would repeat forever.
        if (n == 0) AfxThrowFileException(CFileException::diskFull, ENOSPC, m_strFileName);
        done += UINT(n);
    }
    // A large write starts its way to the disk now, so that the flush of a
    // save waits for the last piece only, not for the whole file.
    if (count >= kWritebackBytes) {
        // The range is the piece just written: 4 MiB ending at offset 5 MiB starts at 1 MiB. The
        // result is ignored because Flush still does the real wait.
        const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
        if (end >= off_t(count)) ::sync_file_range(m_fd, end - off_t(count), off_t(count), SYNC_FILE_RANGE_WRITE);
    }
}

ULONGLONG CFile::Seek(LONG offset, UINT from) {
    int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    off_t at = ::lseek(m_fd, offset, whence);
    if (at < 0) AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
    return ULONGLONG(at);
}

ULONGLONG CFile::GetPosition() const {
    off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    if (at < 0) AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
    return ULONGLONG(at);
}

ULONGLONG CFile::GetLength() const {
    struct stat info {};
    if (::fstat(m_fd, &info) < 0) CFileException::ThrowErrno(errno, m_strFileName);
    return ULONGLONG(info.st_size);
}

void CFile::Flush() {
    if (m_fd < 0) return;
    if (::fsync(m_fd) < 0 && errno != EINVAL && errno != EROFS)
        CFileException::ThrowErrno(errno, m_strFileName);
}

void CFile::Close() {
    if (m_fd < 0) return;
    int fd = m_fd;
    // Cleared before the close, so that after a throw the destructor does not close the same
    // number again, which might by then belong to another file.
    m_fd = -1;
    // Linux releases the descriptor even when close reports an error; never retry.
    if (::close(fd) < 0 && errno != EINTR) CFileException::ThrowErrno(errno, m_strFileName);
}

void CFile::Abort() {
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
}

UINT CMemFile::Read(void* buffer, UINT count) {
    // Seek may leave the position past the end; returning here also keeps the subtraction below
    // from wrapping.
    if (m_pos >= m_data.size()) return 0;
    std::size_t n = std::min<std::size_t>(count, m_data.size() - m_pos);
    std::memcpy(buffer, m_data.data() + m_pos, n);
    m_pos += n;
    return UINT(n);
}

UINT CMemFile::ReadAt(ULONGLONG position, void* buffer, UINT count) {
    if (position >= m_data.size()) return 0;
    std::size_t n = std::min<std::size_t>(count, m_data.size() - std::size_t(position));
    std::memcpy(buffer, m_data.data() + position, n);
    return UINT(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
    if (count == 0) return;
    std::size_t end = m_pos + count;
    // Growing fills any gap with zeros: with 10 bytes held and the position at 15, writing 5 gives
    // 20 bytes, of which 10 to 14 are zero.
    if (end > m_data.size()) WithMemoryException([&] { m_data.resize(end); });
    std::memcpy(m_data.data() + m_pos, buffer, count);
    m_pos = end;
}

ULONGLONG CMemFile::Seek(LONG offset, UINT from) {
    long long base = from == begin ? 0 : from == current ? (long long)m_pos : (long long)m_data.size();
    long long at = base + offset;
    if (at < 0) AfxThrowFileException(CFileException::badSeek, EINVAL, m_strFileName);
    m_pos = std::size_t(at);
    return ULONGLONG(at);
}

void CFile::Attach(int fd, const CString& path) {
    Abort();
    m_fd = fd;
    m_strFileName = path;
}

// Discard clears m_fd before the base destructor runs, so the descriptor is not closed twice.
CReplacementFile::~CReplacementFile() { Discard(); }

BOOL CReplacementFile::Create(const CString& target, const CString& path, CFileException* error) {
    Discard();
    m_strFileName = path;
    if (const int err = m_file.Create(target)) {
        if (error) *error = CFileException(CFileException::CauseFromErrno(err), err, path);
        return FALSE;
    }
    m_fd = m_file.Descriptor();
    return TRUE;
}

void CReplacementFile::Commit(mode_t mode, uid_t owner, gid_t group) {
    // If this throws, the commit is not attempted and the target keeps its old contents.
    Flush();
    if (const int err = m_file.Commit(mode, owner, group)) CFileException::ThrowErrno(err, m_strFileName);
    m_fd = -1;  // closed with the commit
}

void CReplacementFile::Discard() {
    m_fd = -1;  // the replacement closes its own descriptor
    m_file.Discard();
}

void ReplaceFileContents(const CString& path, const void* bytes, std::size_t count) {
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) AfxThrowFileException(CFileException::accessDenied, EACCES, path);
    CReplacementFile file;
    CFileException error(CFileException::none, 0, path);
    if (!file.Create(path, path, &error)) throw error;
    const auto* at = static_cast<const BYTE*>(bytes);
    for (std::size_t done = 0; done < count;) {
        // Write counts in UINT, so a larger size is split: 2.5 GiB goes out as 1, 1 and 0.5 GiB.
        const UINT chunk = UINT(std::min<std::size_t>(count - done, std::size_t(1) << 30));
        file.Write(at + done, chunk);
        done += chunk;
    }
    // The mask keeps the permission bits and drops the file type. For a new file, a umask of 022
    // turns 0666 into 0644.
    file.Commit(exists ? (old.st_mode & 07777) : (0666 & ~CurrentUmask()));
}

std::vector<CString> WriteNamedFiles(const std::filesystem::path& folder, const std::vector<NamedFile>& files) {
    std::vector<CString> paths;
    paths.reserve(files.size());
    for (const NamedFile& named : files) {
        const CString path = (folder / std::filesystem::path(named.name).filename()).string();
        CFile file;
        CFileException error(CFileException::none, 0, path);
        if (!file.Open(path, CFile::modeCreate | CFile::modeWrite, &error)) throw error;
        file.Write(named.bytes.data(), UINT(named.bytes.size()));
        file.Close();
        paths.push_back(path);
    }
    return paths;
}
