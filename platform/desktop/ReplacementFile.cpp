#include "platform/desktop/ReplacementFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string RandomName() {
    static std::mt19937_64 random{std::random_device{}() ^ std::uint64_t(::getpid())};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = ReplacementFile::kTempPrefix;
    for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

// Our temporary files are locked for as long as a save uses them; one that can
// be locked now was left by a run that ended before it could rename it.
void RemoveStaleTemporaries(const std::string& dir) {
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return;
    const int dfd = ::dirfd(folder);
    const std::size_t prefix = std::strlen(ReplacementFile::kTempPrefix);
    while (const dirent* item = ::readdir(folder)) {
        if (std::strncmp(item->d_name, ReplacementFile::kTempPrefix, prefix) != 0 ||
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

void SyncFolder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // the rename is durable once the folder is; nothing to undo if this fails
    ::close(fd);
}

std::string FolderOf(const std::string& target) {
    std::string dir = std::filesystem::path(target).parent_path().string();
    return dir.empty() ? "." : dir;
}

}  // namespace

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

int ReplacementFile::Create(const std::string& target) {
    RemoveStaleTemporaries(FolderOf(target));
    return Open(target);
}

int ReplacementFile::Open(const std::string& target) {
    Discard();
    m_target = target;
    m_dir = FolderOf(target);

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
            if ((err == EACCES || err == EPERM) && OpenInPlace()) return 0;
            return err;
        }
    }
    ::flock(fd, LOCK_EX | LOCK_NB);  // marks it as in use (see RemoveStaleTemporaries)
    m_fd = fd;
    return 0;
}

// A folder that takes no new file, around a file that may be written: the
// file itself is rewritten. Its old contents are kept, to be put back if the
// new ones do not come through whole.
bool ReplacementFile::OpenInPlace() {
    const int fd = ::open(m_target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    std::string old;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char buffer[1 << 16];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        old.append(buffer, std::size_t(n));
    }
    if (!ok || ::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_inPlace = true;
    m_oldContents = std::move(old);
    return true;
}

int ReplacementFile::Commit(mode_t mode, uid_t owner, gid_t group) {
    if (const int err = PutInPlace(mode, owner, group)) return err;
    SyncFolder(m_dir);
    return 0;
}

int ReplacementFile::PutInPlace(mode_t mode, uid_t owner, gid_t group) {
    if (m_inPlace) {
        // The file keeps its own mode and owner; what follows the new end goes.
        const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
        if (end < 0 || ::ftruncate(m_fd, end) != 0 || ::fsync(m_fd) != 0) return errno;
        ::close(m_fd);
        m_fd = -1;
        m_inPlace = false;
        m_oldContents.clear();
        return 0;
    }
    if ((owner != uid_t(-1) || group != gid_t(-1)) && ::fchown(m_fd, owner, group) != 0) {
        // Keeping the owner is only possible for the owner or root; the mode still is.
    }
    if (::fchmod(m_fd, mode) != 0) return errno;
    if (m_unnamed) {
        // A new target gets its name by the link itself; an existing one is
        // linked under a temporary name (a link cannot replace a file), then
        // renamed over the target in one step.
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            ::close(m_fd);
            m_fd = -1;
            m_unnamed = false;
            return 0;
        }
        if (errno != EEXIST) return errno;
        for (int attempt = 0; m_tempPath.empty() && attempt < 100; ++attempt) {
            std::string name = m_dir + "/" + RandomName();
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                m_tempPath = std::move(name);
            else if (errno != EEXIST)
                return errno;
        }
        if (m_tempPath.empty()) return EEXIST;
    }
    if (::rename(m_tempPath.c_str(), m_target.c_str()) != 0) return errno;
    m_tempPath.clear();
    ::close(m_fd);  // flushed already: the new contents are in place; the lock goes with the descriptor
    m_fd = -1;
    m_unnamed = false;
    return 0;
}

void ReplacementFile::Discard() {
    if (m_inPlace && m_fd >= 0) {
        // Best effort: the old contents back where they were.
        std::size_t done = 0;
        while (done < m_oldContents.size()) {
            const ssize_t n = ::pwrite(m_fd, m_oldContents.data() + done, m_oldContents.size() - done, off_t(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += std::size_t(n);
        }
        if (done == m_oldContents.size() && ::ftruncate(m_fd, off_t(done)) == 0) ::fsync(m_fd);
    }
    m_inPlace = false;
    m_oldContents.clear();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
    m_unnamed = false;
}

ReplacementBatch::ReplacementBatch(const std::string& folder) : m_folder(folder), m_umask(CurrentUmask()) {
    RemoveStaleTemporaries(m_folder);
}

int ReplacementBatch::Replace(const std::string& target, const void* bytes, std::size_t count) {
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return EACCES;
    ReplacementFile file;  // discards the new file on every early return
    if (const int err = file.Open(target)) return err;
    const auto* at = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t done = 0; done < count;) {
        const ssize_t n = ::write(file.Descriptor(), at + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        done += std::size_t(n);
    }
    return file.PutInPlace(exists ? (old.st_mode & 07777) : (0666 & ~m_umask), uid_t(-1), gid_t(-1));
}

int ReplacementBatch::Sync() {
    const int fd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    // Every file written since the batch began, with the names they went in under.
    int err = ::syncfs(fd) == 0 ? 0 : errno;
    if (err == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) err = errno;
    ::close(fd);
    return err;
}
