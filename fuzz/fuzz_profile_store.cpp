// The settings file, read by path as at start-up, and the recent-file list
// read from it. Reading never fails; what it keeps is stable: saved and read
// again it gives the same text. The list's menu names keep to their length
// and never cut a character in two.
#include <algorithm>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "fuzz/MemoryFile.h"
#include "platform/desktop/ProfileStore.h"
#include "platform/desktop/RecentFileList.h"
#include "platform/framework/CommandIds.h"

namespace {

// Each line keeps at most its own text, in a group or a name and a value.
constexpr std::size_t kBytesPerFileByte = 32;
constexpr std::size_t kFixedBytes = 64 * 1024;

// Well-formed UTF-8 (shortest forms not checked); counts its characters.
bool Utf8(const CString& s, std::size_t* characters) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++count) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > s.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += length;
    }
    *characters = count;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile file;
    file.Set(data, size);

    fuzz::AllocationMeter::Start();
    ProfileStore store(file.Path());
    const std::size_t peak = fuzz::AllocationMeter::Stop();
    FUZZ_CHECK(peak <= kBytesPerFileByte * size + kFixedBytes);

    const CString text = store.Serialize();
    // Nothing is made up: the text is the file's, less what was dropped, plus
    // at most a line end after the last value and a blank line between groups.
    const std::size_t groups = std::size_t(std::count(text.begin(), text.end(), '['));
    FUZZ_CHECK(text.size() <= size + 1 + 2 * groups);
    ProfileStore again("/nonexistent/zeb-fuzz.ini");
    again.Parse(text);
    FUZZ_CHECK(again.Serialize() == text);

    // The values the program reads at start-up.
    (void)store.GetProfileInt("Settings", "PreviewPages", 0);
    for (int i = 1; i <= 4; ++i) {
        const CString value = store.GetProfileString("Recent File List", "File" + std::to_string(i));
        for (char c : value) FUZZ_CHECK(c != '\n' && c != '\r' && c != '\0');
    }

    CRecentFileList recent(ID_FILE_MRU_FILE1, "Recent File List", "File%d", 4, 30);
    recent.ReadList(store);
    FUZZ_CHECK(recent.GetSize() <= 4);
    for (int i = 0; i < recent.GetSize(); ++i) {
        const CString& path = recent[i];
        const auto slash = path.rfind('/');
        const CString ownDir = slash == CString::npos || slash == 0 ? CString("/") : path.substr(0, slash);
        for (const CString& dir : {CString("/nowhere/at all"), ownDir}) {
            const CString shown = recent.GetDisplayName(i, dir);
            if (!path.empty() && path.back() != '/') FUZZ_CHECK(!shown.empty());
            std::size_t pathCharacters = 0, shownCharacters = 0;
            if (!Utf8(path, &pathCharacters)) continue;
            FUZZ_CHECK(Utf8(shown, &shownCharacters));
            FUZZ_CHECK(shownCharacters <= 30);
            FUZZ_CHECK(recent.GetMenuText(i, dir).size() >= shown.size() + 3);
        }
    }
    return 0;
}
