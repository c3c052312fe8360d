#include "platform/framework/File.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
        int rc;
        do rc = ::flock(fd, lock | LOCK_NB);
        while (rc < 0 && errno == EINTR);
        if (rc < 0) {
            int err = errno;
            ::close(fd);
            return fail(err == EWOULDBLOCK ? EWOULDBLOCK : err);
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

UINT CFile::Read(void* buffer, UINT count) {
    auto* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        ssize_t n = ::read(m_fd, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            CFileException::ThrowErrno(errno, m_strFileName);
        }
        if (n == 0) break;
        done += UINT(n);
    }
    return done;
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
        if (n == 0) AfxThrowFileException(CFileException::diskFull, ENOSPC, m_strFileName);
        done += UINT(n);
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
    if (m_pos >= m_data.size()) return 0;
    std::size_t n = std::min<std::size_t>(count, m_data.size() - m_pos);
    std::memcpy(buffer, m_data.data() + m_pos, n);
    m_pos += n;
    return UINT(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
    if (count == 0) return;
    std::size_t end = m_pos + count;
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

namespace {

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

CString RandomName() {
    static std::mt19937_64 random{std::random_device{}() ^ std::uint64_t(::getpid())};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    CString name = CReplacementFile::kTempPrefix;
    for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

// Our temporary files are locked for as long as a save uses them; one that can
// be locked now was left by a run that ended before it could rename it.
void RemoveStaleTemporaries(const CString& dir) {
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return;
    const int dfd = ::dirfd(folder);
    const std::size_t prefix = std::strlen(CReplacementFile::kTempPrefix);
    while (const dirent* item = ::readdir(folder)) {
        if (std::strncmp(item->d_name, CReplacementFile::kTempPrefix, prefix) != 0 ||
            std::strlen(item->d_name) != prefix + 8)
            continue;
        const int fd = ::openat(dfd, item->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Still the same file under that name: remove it while it is locked.
            struct stat named {};
            if (::fstatat(dfd, item->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == info.st_ino &&
                named.st_dev == info.st_dev)
                ::unlinkat(dfd, item->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(folder);
}

void SyncFolder(const CString& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // the rename is durable once the folder is; nothing to undo if this fails
    ::close(fd);
}

}  // namespace

CReplacementFile::~CReplacementFile() { Discard(); }

BOOL CReplacementFile::Create(const CString& target, const CString& path, CFileException* error) {
    Discard();
    m_target = target;
    m_strFileName = path;
    m_dir = std::filesystem::path(target).parent_path().string();
    if (m_dir.empty()) m_dir = ".";
    auto fail = [&](int err) {
        if (error) *error = CFileException(CFileException::CauseFromErrno(err), err, path);
        return FALSE;
    };
    RemoveStaleTemporaries(m_dir);

    // Tests take the path of file systems without unnamed files this way.
    const bool unnamedAllowed = !std::getenv(kNamedOnlyVariable);
    int fd = unnamedAllowed ? ::open(m_dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : -1;
    m_unnamed = fd >= 0;
    if (fd < 0) {
        // No unnamed files here (EOPNOTSUPP, EISDIR on old kernels...): a named one.
        for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
            m_tempPath = m_dir + "/" + RandomName();
            fd = ::open(m_tempPath.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) {
            const int err = errno;
            m_tempPath.clear();
            return fail(err);
        }
    }
    ::flock(fd, LOCK_EX | LOCK_NB);  // marks it as in use (see RemoveStaleTemporaries)
    m_fd = fd;
    return TRUE;
}

void CReplacementFile::Commit(mode_t mode, uid_t owner, gid_t group) {
    Flush();
    if ((owner != uid_t(-1) || group != gid_t(-1)) && ::fchown(m_fd, owner, group) != 0) {
        // Keeping the owner is only possible for the owner or root; the mode still is.
    }
    if (::fchmod(m_fd, mode) != 0) CFileException::ThrowErrno(errno, m_strFileName);
    if (m_unnamed) {
        // Linked under a temporary name (a link cannot replace a file), then
        // renamed over the target in one step.
        const CString self = "/proc/self/fd/" + std::to_string(m_fd);
        for (int attempt = 0; m_tempPath.empty() && attempt < 100; ++attempt) {
            CString name = m_dir + "/" + RandomName();
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                m_tempPath = std::move(name);
            else if (errno != EEXIST)
                CFileException::ThrowErrno(errno, m_strFileName);
        }
        if (m_tempPath.empty()) CFileException::ThrowErrno(EEXIST, m_strFileName);
    }
    if (::rename(m_tempPath.c_str(), m_target.c_str()) != 0) CFileException::ThrowErrno(errno, m_strFileName);
    m_tempPath.clear();
    Abort();  // flushed already: the new contents are in place; the lock goes with the descriptor
    SyncFolder(m_dir);
}

void CReplacementFile::Discard() {
    Abort();
    if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
    m_unnamed = false;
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
        const UINT chunk = UINT(std::min<std::size_t>(count - done, std::size_t(1) << 30));
        file.Write(at + done, chunk);
        done += chunk;
    }
    file.Commit(exists ? (old.st_mode & 07777) : (0666 & ~CurrentUmask()));
}
