/*
 * Holds settings in memory as sections of key and value pairs and mirrors them to one INI text
 * file. The constructor parses the file, and lookups are then answered from memory alone. The
 * writing and deleting methods change memory first and end in Changed(), which rewrites the whole
 * file at once or, while a batch is open, only marks the store dirty; the batch's destructor then
 * saves. Section and key names match without regard to ASCII case, and the spelling first seen is
 * the one kept.
 */
#include "platform/desktop/ProfileStore.h"

#include "platform/desktop/UserFiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <unordered_map>

namespace {

// Folds only A to Z, whatever the locale, so bytes from 0x80 up must match exactly. Parse folds
// its map keys by the same rule; the two must stay alike, or names merged on loading would differ
// from those found later.
bool EqualNoCase(const CString& a, const CString& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : char(c); };
        return lower(x) == lower(y);
    });
}

// Tab and carriage return count too, so StripControl also takes the '\r' off lines that end in
// "\r\n".
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool HasControl(const CString& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return IsControl(static_cast<unsigned char>(c)); });
}

// A '=' inside a key would end it early on the next load, and blanks at either end would be
// trimmed away, so such names could not be found again.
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
    return s.substr(first, last - first + 1);
}

}  // namespace

ProfileStore::ProfileStore(std::filesystem::path file) : m_path(std::move(file)) { Load(); }

// A relative or empty XDG_CONFIG_HOME is passed over in favour of .config in the home folder.
std::filesystem::path ProfileStore::DefaultPath(const CString& registryKey, const CString& appName) {
    std::filesystem::path base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        base = config;
    else
        base = std::filesystem::path(HomeFolder()) / ".config";
    return base / registryKey / (appName + ".ini");
}

// A failed read is not reported: the store just starts empty and lookups give their defaults.
void ProfileStore::Load() {
    CString text;
    if (ReadBoundedFile(m_path, kMaxFileSize, text))
        Parse(text);
    else
        m_sections.clear();
}

void ProfileStore::Parse(const CString& text) {
    m_sections.clear();
    // Names are looked up folded to lower case through hash maps, so that a
    // long file parses in linear time.
    auto fold = [](CString s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = char(c + 32);
        return s;
    };
    std::unordered_map<CString, std::size_t> sectionAt;
    // Runs parallel to m_sections: valueAt[i] maps a folded key to its position in
    // m_sections[i].values. Both must grow together.
    std::vector<std::unordered_map<CString, std::size_t>> valueAt;
    std::size_t current = CString::npos;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto end = text.find('\n', pos);
        if (end == CString::npos) end = text.size();
        const CString line = text.substr(pos, end - pos);
        pos = end + 1;
        const CString trimmed = Trim(StripControl(line));
        if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
        if (trimmed.front() == '[') {
            // Cleared before the header is checked, so that entries below a malformed header are
            // dropped instead of landing in the section above it.
            current = CString::npos;
            if (trimmed.back() != ']') continue;
            const CString name = Trim(trimmed.substr(1, trimmed.size() - 2));
            if (!IsValidName(name)) continue;
            // A repeated header reopens the first section: "[View]" and a later "[VIEW]" fill one
            // section, named View.
            const auto [at, added] = sectionAt.emplace(fold(name), m_sections.size());
            if (added) {
                m_sections.push_back(Section{name, {}});
                valueAt.emplace_back();
            }
            current = at->second;
            continue;
        }
        // Splits the raw line at its first '=', not the trimmed one, to keep the value's blanks:
        // "dir = /a=b " gives the key "dir" and the value " /a=b ".
        const auto eq = line.find('=');
        if (current == CString::npos || eq == CString::npos) continue;
        const CString key = Trim(StripControl(line.substr(0, eq)));
        if (!IsValidName(key)) continue;
        // The value is kept as written (paths may begin or end with blanks).
        const CString value = StripControl(line.substr(eq + 1));
        auto& values = m_sections[current].values;
        const auto [at, added] = valueAt[current].emplace(fold(key), values.size());
        // For a duplicate key the last value wins, in the first one's place.
        if (added) values.emplace_back(key, value);
        else values[at->second].second = value;
    }
}

CString ProfileStore::Serialize() const {
    CString out;
    for (const Section& section : m_sections) {
        if (section.values.empty()) continue;
        if (!out.empty()) out += '\n';
        out += '[' + section.name + "]\n";
        for (const auto& [key, value] : section.values) out += key + '=' + value + '\n';
    }
    return out;
}

// The pointer holds only until sections are added or removed.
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
    // The whole text must be a number within int's range: "12px", "+5" and "99999999999" all give
    // the default.
    if (ec != std::errc() || ptr != last) return defaultValue;
    return value;
}

BOOL ProfileStore::WriteProfileString(const CString& section, const CString& entry, const CString& value) {
    // Checked before anything changes; a line break in a value would otherwise be read back as a
    // further line of the file.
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

BOOL ProfileStore::DeleteEntry(const CString& section, const CString& entry) {
    if (Section* s = FindSection(section))
        std::erase_if(s->values, [&](auto& v) { return EqualNoCase(v.first, entry); });
    return Changed();
}

BOOL ProfileStore::DeleteSection(const CString& section) {
    std::erase_if(m_sections, [&](const Section& s) { return EqualNoCase(s.name, section); });
    return Changed();
}

// Inside a batch TRUE means only that the change is noted. Outside, FALSE means the file was not
// written, though the change stays in memory.
BOOL ProfileStore::Changed() {
    if (m_batchDepth > 0) {
        m_batchDirty = true;
        return TRUE;
    }
    return Save();
}

ProfileStore::Batch::~Batch() {
    // With nested batches the depth going from 2 to 1 writes nothing; only the outermost, going
    // from 1 to 0, saves, and once for all changes.
    if (--m_store.m_batchDepth == 0 && m_store.m_batchDirty) {
        m_store.m_batchDirty = false;
        m_store.Save();
    }
}

BOOL ProfileStore::Save() {
    // Through a temporary file, so a crash or a full disk never leaves a
    // half-written settings file.
    const std::filesystem::path dir = m_path.parent_path();
    // A bare file name has no parent path and needs no folder made.
    if (!dir.empty() && !MakeFolders(dir, 0700)) return FALSE;
    return WriteFileAtomically(m_path, Serialize(), 0600) ? TRUE : FALSE;
}

BOOL ProfileStore::Remove() {
    m_sections.clear();
    std::error_code ec;
    std::filesystem::remove(m_path, ec);
    if (m_path.has_parent_path()) ::rmdir(m_path.parent_path().c_str());  // only when empty
    // Success is judged by the file being gone, so one that never existed counts as removed. The
    // link itself is looked at, not its target, so a dangling link still counts as present.
    return !std::filesystem::exists(std::filesystem::symlink_status(m_path, ec)) ? TRUE : FALSE;
}
