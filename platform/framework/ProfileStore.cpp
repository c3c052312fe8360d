/*
 * Keeps program settings as sections of key=value lines in a text file. The constructor reads the
 * file into m_sections, the getters answer from memory, and a change goes through Changed, which
 * rewrites the whole file at once or, inside a Batch, when the outermost one ends. Section and key
 * names compare without regard to ASCII case and keep the spelling they were first stored with.
 * Control characters are dropped on reading and refused on writing, so a value cannot spill into
 * another line.
 */
#include "platform/framework/ProfileStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>

namespace {

// Folds only A to Z, by adding 32 ('A' 65 becomes 'a' 97), so the result does not depend on the
// locale. Other bytes, such as those of UTF-8 letters, must match exactly. Different lengths
// compare unequal.
bool EqualNoCase(const CString& a, const CString& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : char(c); };
        return lower(x) == lower(y);
    });
}

// Takes an unsigned char because bytes from 0x80 up would be negative in a signed char and pass as
// control characters.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool HasControl(const CString& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return IsControl(static_cast<unsigned char>(c)); });
}

// Brackets and "=" are syntax in the file, and blanks at the ends would be trimmed on reading, so
// such names would not come back as written.
bool IsValidName(const CString& s) {
    if (s.empty() || HasControl(s) || s.find_first_of("[]=") != CString::npos) return false;
    return s.front() != ' ' && s.back() != ' ';
}

CString StripControl(const CString& s) {
    CString out;
    out.reserve(s.size());
    for (char c : s)
        if (!IsControl(static_cast<unsigned char>(c))) out += c;
    return out;
}

CString Trim(const CString& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == CString::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    // For "  a b " first is 2 and last is 4, so three characters remain: "a b".
    return s.substr(first, last - first + 1);
}

// Reads at most limit bytes; false when the file is missing, unreadable or larger.
bool ReadBounded(const std::filesystem::path& path, std::size_t limit, CString& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // Checked on the open descriptor, so the answer concerns the very file that is read. Folders
    // and devices are refused.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::size_t(st.st_size) <= limit;
    out.clear();
    char buffer[8192];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        // The size is checked again while reading, because the file may grow after fstat. After a
        // failure out may hold a part of the file and must not be used.
        if (out.size() + std::size_t(n) > limit) ok = false;
        else out.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return ok;
}

// write may take fewer bytes than offered, so the loop goes on from where it stopped. An
// interrupted call is repeated; a result of 0 counts as failure, which keeps the loop from
// spinning.
bool WriteAll(int fd, const CString& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

// Creates the missing folders of dir, each owner-only.
bool MakeFolders(const std::filesystem::path& dir) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return true;
    // Parents come first. The root is its own parent, and the comparison ends the recursion there.
    if (dir.has_parent_path() && dir.parent_path() != dir && !MakeFolders(dir.parent_path())) return false;
    // EEXIST is accepted because another process may create the folder between the check and this
    // call.
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// An empty HOME counts as unset; then the user database is asked, and "/" is the last resort.
CString HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

}  // namespace

ProfileStore::ProfileStore(std::filesystem::path file) : m_path(std::move(file)) { Load(); }

std::filesystem::path ProfileStore::DefaultPath(const CString& registryKey, const CString& appName) {
    std::filesystem::path base;
    // A relative XDG_CONFIG_HOME is ignored, as it would depend on the current folder. With HOME
    // at /home/me the result is /home/me/.config/<registryKey>/<appName>.ini. registryKey must be
    // relative, since joining an absolute path would replace the base.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        base = config;
    else
        base = std::filesystem::path(HomeFolder()) / ".config";
    return base / registryKey / (appName + ".ini");
}

// A file that is missing, unreadable or above kMaxFileSize is no error: the store is empty and the
// getters answer their defaults.
void ProfileStore::Load() {
    CString text;
    if (ReadBounded(m_path, kMaxFileSize, text))
        Parse(text);
    else
        m_sections.clear();
}

void ProfileStore::Parse(const CString& text) {
    m_sections.clear();
    Section* current = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto end = text.find('\n', pos);
        if (end == CString::npos) end = text.size();
        const CString line = text.substr(pos, end - pos);
        pos = end + 1;
        // This cleaned copy only decides what kind of line it is. Stripping control characters
        // also removes the carriage return of files with CRLF line ends.
        const CString trimmed = Trim(StripControl(line));
        if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
        if (trimmed.front() == '[') {
            // Reset before the header is checked, so entries below a malformed header are skipped
            // and do not land in the previous section.
            current = nullptr;
            if (trimmed.back() != ']') continue;
            const CString name = Trim(trimmed.substr(1, trimmed.size() - 2));
            if (!IsValidName(name)) continue;
            // A section that appears twice is merged into its first occurrence.
            current = FindSection(name);
            if (!current) current = &m_sections.emplace_back(Section{name, {}});
            continue;
        }
        // The first "=" splits the line, so "a=b=c" gives key "a" and value "b=c".
        const auto eq = line.find('=');
        if (!current || eq == CString::npos) continue;
        const CString key = Trim(StripControl(line.substr(0, eq)));
        if (!IsValidName(key)) continue;
        // The value is kept as written (paths may begin or end with blanks).
        const CString value = StripControl(line.substr(eq + 1));
        auto& values = current->values;
        auto it = std::find_if(values.begin(), values.end(), [&](auto& v) { return EqualNoCase(v.first, key); });
        // For a repeated key the last value wins, in the place of the first.
        if (it != values.end()) it->second = value;
        else values.emplace_back(key, value);
    }
}

CString ProfileStore::Serialize() const {
    CString out;
    for (const Section& section : m_sections) {
        // A section whose entries have all been deleted is left out, so it is gone after the next
        // load.
        if (section.values.empty()) continue;
        if (!out.empty()) out += '\n';
        out += '[' + section.name + "]\n";
        for (const auto& [key, value] : section.values) out += key + '=' + value + '\n';
    }
    return out;
}

ProfileStore::Section* ProfileStore::FindSection(const CString& name) {
    for (Section& s : m_sections)
        if (EqualNoCase(s.name, name)) return &s;
    return nullptr;
}

const ProfileStore::Section* ProfileStore::FindSection(const CString& name) const {
    return const_cast<ProfileStore*>(this)->FindSection(name);
}

CString ProfileStore::GetProfileString(const CString& section, const CString& entry,
                                       const CString& defaultValue) const {
    // An entry that exists with an empty value answers the empty text, not the default.
    if (const Section* s = FindSection(section))
        for (const auto& [key, value] : s->values)
            if (EqualNoCase(key, entry)) return value;
    return defaultValue;
}

int ProfileStore::GetProfileInt(const CString& section, const CString& entry, int defaultValue) const {
    const CString text = Trim(GetProfileString(section, entry, {}));
    if (text.empty()) return defaultValue;
    int value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole text must be a number that fits an int: " 42 " gives 42, while "42px", "+42" and
    // 99999999999 give the default.
    if (ec != std::errc() || ptr != last) return defaultValue;
    return value;
}

// Memory changes before the file is written. FALSE after a failed save therefore leaves the new
// value in effect for this run, while a refused name or value changes nothing.
BOOL ProfileStore::WriteProfileString(const CString& section, const CString& entry, const CString& value) {
    if (!IsValidName(section) || !IsValidName(entry) || HasControl(value)) return FALSE;
    Section* s = FindSection(section);
    if (!s) s = &m_sections.emplace_back(Section{section, {}});
    auto it = std::find_if(s->values.begin(), s->values.end(), [&](auto& v) { return EqualNoCase(v.first, entry); });
    if (it != s->values.end()) it->second = value;
    else s->values.emplace_back(entry, value);
    return Changed();
}

BOOL ProfileStore::WriteProfileInt(const CString& section, const CString& entry, int value) {
    return WriteProfileString(section, entry, std::to_string(value));
}

// Deleting an entry that does not exist still saves and is no error.
BOOL ProfileStore::DeleteEntry(const CString& section, const CString& entry) {
    if (Section* s = FindSection(section))
        std::erase_if(s->values, [&](auto& v) { return EqualNoCase(v.first, entry); });
    return Changed();
}

BOOL ProfileStore::DeleteSection(const CString& section) {
    std::erase_if(m_sections, [&](const Section& s) { return EqualNoCase(s.name, section); });
    return Changed();
}

// Inside a batch TRUE means only that the change is in memory; the write comes later.
BOOL ProfileStore::Changed() {
    if (m_batchDepth > 0) {
        m_batchDirty = true;
        return TRUE;
    }
    return Save();
}

ProfileStore::Batch::~Batch() {
    // With nested batches only the outermost one saves, once for however many changes, and not at
    // all when nothing changed.
    if (--m_store.m_batchDepth == 0 && m_store.m_batchDirty) {
        m_store.m_batchDirty = false;
        m_store.Save();
    }
}

BOOL ProfileStore::Save() {
    const std::filesystem::path dir = m_path.parent_path();
    if (!dir.empty() && !MakeFolders(dir)) return FALSE;
    // Write a temporary file beside the real one and rename it over, so a
    // crash or a full disk never leaves a half-written settings file.
    CString tmpl = (m_path.string() + ".XXXXXX");
    // mkstemp replaces the X characters in place, so tmpl must be a writable string and afterwards
    // holds the real name for rename and unlink. The file has to be in the same folder, since
    // rename does not cross file systems.
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return FALSE;
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    const bool written = WriteAll(fd, Serialize()) && ::fsync(fd) == 0;
    // Kept apart from the line above so that the descriptor is closed even when writing failed.
    // close can report a late write error, which also stops the rename.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(tmpl.c_str(), m_path.c_str()) != 0) {
        ::unlink(tmpl.c_str());
        return FALSE;
    }
    // Syncing the folder makes the rename itself durable. A failure here is ignored, as the new
    // file is already in place.
    if (const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return TRUE;
}

BOOL ProfileStore::Remove() {
    m_sections.clear();
    std::error_code ec;
    std::filesystem::remove(m_path, ec);
    if (m_path.has_parent_path()) ::rmdir(m_path.parent_path().c_str());  // only when empty
    // TRUE means that nothing is left at the path, also when there was no file to begin with.
    // symlink_status does not follow links, so a dangling link still counts as present.
    return !std::filesystem::exists(std::filesystem::symlink_status(m_path, ec)) ? TRUE : FALSE;
}
