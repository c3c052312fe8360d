#include "platform/desktop/RecentFileList.h"

#include <algorithm>

#include "platform/desktop/ProfileStore.h"

namespace {

// Lengths count characters (UTF-8 code points), not bytes.
int CharCount(const CString& s) {
    return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The first n characters of s.
CString FirstChars(const CString& s, int n) {
    std::size_t i = 0;
    for (int seen = 0; i < s.size(); ++i) {
        if ((s[i] & 0xC0) != 0x80 && seen++ == n) break;
    }
    return s.substr(0, i);
}

CString StripTrailingSlashes(CString s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// "File%d" with the number in place of the first "%d".
CString EntryName(CString format, int number) {
    if (const auto at = format.find("%d"); at != CString::npos) format.replace(at, 2, std::to_string(number));
    return format;
}

}  // namespace

CRecentFileList::CRecentFileList(UINT nStart, CString section, CString entryFormat, int nSize, int nMaxDispLen)
    : m_nStart(nStart),
      m_strSectionName(std::move(section)),
      m_strEntryFormat(std::move(entryFormat)),
      m_nMaxDisplayLength(nMaxDispLen),
      m_names(static_cast<std::size_t>(std::max(nSize, 0))) {}

const CString& CRecentFileList::operator[](int index) const {
    static const CString empty;
    return index >= 0 && index < GetSize() ? m_names[std::size_t(index)] : empty;
}

bool CRecentFileList::IsEmpty() const {
    return std::all_of(m_names.begin(), m_names.end(), [](const CString& s) { return s.empty(); });
}

void CRecentFileList::Add(const CString& pathName) {
    if (m_names.empty() || pathName.empty()) return;
    // Names differing only in case are different files here.
    auto found = std::find(m_names.begin(), m_names.end(), pathName);
    // Shift the entries above the old place (or all but the last) down by one.
    auto stop = found != m_names.end() ? found : m_names.end() - 1;
    std::move_backward(m_names.begin(), stop, stop + 1);
    m_names.front() = pathName;
}

void CRecentFileList::Remove(int index) {
    if (index < 0 || index >= GetSize()) return;
    m_names.erase(m_names.begin() + index);
    m_names.emplace_back();
}

void CRecentFileList::ReadList(const ProfileStore& store) {
    for (int i = 0; i < GetSize(); ++i)
        m_names[std::size_t(i)] = store.GetProfileString(m_strSectionName, EntryName(m_strEntryFormat, i + 1), {});
}

void CRecentFileList::WriteList(ProfileStore& store) const {
    ProfileStore::Batch batch(store);
    store.DeleteSection(m_strSectionName);
    // A name the settings file cannot hold (a newline in it) is left out and
    // the rest numbered on, so reading back gives no gap.
    int written = 0;
    for (const CString& name : m_names)
        if (!name.empty() && store.WriteProfileString(m_strSectionName, EntryName(m_strEntryFormat, written + 1), name))
            ++written;
}

CString CRecentFileList::AbbreviatePath(const CString& path, int maxLength) {
    if (CharCount(path) <= maxLength) return path;
    const auto lastSlash = path.rfind('/');
    const CString name = lastSlash == CString::npos ? path : path.substr(lastSlash + 1);
    if (lastSlash != CString::npos) {
        // Root: the leading slashes of an absolute path, nothing for a relative one.
        const auto rootEnd = path.find_first_not_of('/');
        const CString root = path.substr(0, rootEnd == CString::npos ? path.size() : rootEnd);
        // Drop folders from the front one at a time until the rest fits.
        std::size_t cut = root.size();
        while (cut < lastSlash) {
            cut = path.find('/', cut);
            // A rest of more than 4 bytes a character cannot fit: only the
            // last folders are tried, so a very deep path costs no more than
            // its length.
            if ((path.size() - cut) / 4 <= std::size_t(std::max(maxLength, 0))) {
                const CString candidate = root + "..." + path.substr(cut);
                if (CharCount(candidate) <= maxLength) return candidate;
            }
            cut = path.find_first_not_of('/', cut);
            if (cut == CString::npos) break;
        }
    }
    return CharCount(name) <= maxLength ? name : FirstChars(name, maxLength);
}

CString CRecentFileList::GetDisplayName(int index, const CString& currentDir) const {
    const CString& path = (*this)[index];
    if (path.empty()) return {};
    const auto lastSlash = path.rfind('/');
    if (lastSlash != CString::npos && !currentDir.empty()) {
        const CString dir = lastSlash == 0 ? CString("/") : path.substr(0, lastSlash);
        if (dir == StripTrailingSlashes(currentDir)) {
            const CString name = path.substr(lastSlash + 1);
            return CharCount(name) <= m_nMaxDisplayLength ? name : FirstChars(name, m_nMaxDisplayLength);
        }
    }
    return AbbreviatePath(path, m_nMaxDisplayLength);
}

CString CRecentFileList::GetMenuText(int index, const CString& currentDir) const {
    CString text = "&" + std::to_string(index + 1) + " ";
    for (char c : GetDisplayName(index, currentDir)) {
        text += c;
        if (c == '&') text += '&';
    }
    return text;
}
