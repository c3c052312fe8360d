// The settings file, read by path as at start-up. Reading never fails; what
// it keeps is stable: saved and read again it gives the same text, and every
// value it reports is one it holds.
#include <algorithm>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "fuzz/MemoryFile.h"
#include "platform/framework/ProfileStore.h"

namespace {

// Each line keeps at most its own text, in a group or a name and a value.
constexpr std::size_t kBytesPerFileByte = 32;
constexpr std::size_t kFixedBytes = 64 * 1024;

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
    return 0;
}
