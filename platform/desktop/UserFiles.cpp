/*
 * Finds the home folder, reads small files whole, makes chains of folders and replaces files
 * through ReplacementFile. The functions share no state and do not call on one another; those that
 * touch files report failure as false.
 */
#include "platform/desktop/UserFiles.h"

#include "platform/desktop/ReplacementFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

CString HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

bool ReadBoundedFile(const std::filesystem::path& path, std::size_t limit, CString& out, bool followLinks) {
    // Non-blocking: a FIFO or a device in its place counts as missing, at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::size_t(st.st_size) <= limit;
    out.clear();
    char buffer[16384];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (out.size() + std::size_t(n) > limit)
            ok = false;  // grew since fstat
        else
            out.append(buffer, std::size_t(n));
    }
    ::close(fd);
    // On false, out is untouched if the open failed, but empty or holding the part read so far
    // after a later failure, so it counts only on true.
    return ok;
}

bool MakeFolders(const std::filesystem::path& dir, mode_t mode) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return true;
    // Parents come first: for a/b/c with only a present, b is made, then c. The comparison keeps a
    // root, which is its own parent, from recursing forever.
    if (dir.has_parent_path() && dir.parent_path() != dir && !MakeFolders(dir.parent_path(), mode)) return false;
    return ::mkdir(dir.c_str(), mode) == 0 || errno == EEXIST;
}

bool WriteFileAtomically(const std::filesystem::path& path, const CString& content, mode_t mode) {
    ReplacementFile file;
    if (file.Create(path.string()) != 0) return false;
    for (std::size_t done = 0; done < content.size();) {
        const ssize_t n = ::write(file.Descriptor(), content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // the replacement is discarded; the old file stays
        done += std::size_t(n);
    }
    // The bytes must reach the disk before Commit puts the file in place; EINVAL and EROFS mean
    // the descriptor cannot be synced, which is no write error.
    if (::fsync(file.Descriptor()) != 0 && errno != EINVAL && errno != EROFS) return false;
    return file.Commit(mode) == 0;
}
