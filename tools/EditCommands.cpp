// zebtool remove LIB.zeb INDEX... and zebtool move LIB.zeb FROM TO: a
// library changed in place for scripts. The file is replaced whole, once the
// new contents are complete, and not at all when any index is out of range.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/ZEBkitDoc.h"
#include "tools/Commands.h"
#include "tools/ToolSupport.h"

namespace {

// Opens the library, lets change do its work (it answers an exit status, and
// changes nothing unless it answers kExitOk) and saves the library in place.
int ChangeInPlace(const std::string& lib, const std::function<int(CZEBkitDoc&)>& change) {
    CZEBkitDoc doc;
    // The open and save sequences report their own failures.
    if (!OpenLibrary(doc, lib)) return kExitFailed;
    int status = change(doc);
    if (status == kExitOk && !SaveLibrary(doc, lib)) status = kExitFailed;
    doc.DeleteContents();
    return status;
}

// The indices as given; false when one is not a number.
bool ParseIndices(char** first, char** last, std::vector<int>& indices) {
    for (char** p = first; p != last; ++p) {
        const std::optional<int> index = ParseNumber(*p, CZEBkitDoc::kMaxEntries);
        if (!index) return false;
        indices.push_back(*index);
    }
    return true;
}

}  // namespace

int RunRemove(int argc, char** argv) {
    std::vector<int> indices;
    if (argc < 3 || !ParseIndices(argv + 2, argv + argc, indices)) return CommandUsage(argv[0]);
    const std::string lib = argv[1];
    return ChangeInPlace(lib, [&](CZEBkitDoc& doc) {
        const int count = int(doc.m_bitmaps.GetSize());
        for (int index : indices)
            if (index >= count) return NoSuchEntry(lib, index, count);
        // From the back, so that each index still names the entry it named;
        // an index given twice removes its entry once.
        std::sort(indices.begin(), indices.end(), std::greater<>());
        indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
        for (int index : indices) doc.RemoveBitmap(index);
        std::printf("%s: %d entries\n", lib.c_str(), int(doc.m_bitmaps.GetSize()));
        return kExitOk;
    });
}

int RunMove(int argc, char** argv) {
    std::vector<int> indices;
    if (argc != 4 || !ParseIndices(argv + 2, argv + argc, indices)) return CommandUsage(argv[0]);
    const std::string lib = argv[1];
    return ChangeInPlace(lib, [&](CZEBkitDoc& doc) {
        const int count = int(doc.m_bitmaps.GetSize());
        for (int index : indices)
            if (index >= count) return NoSuchEntry(lib, index, count);
        doc.MoveBitmap(indices[0], indices[1]);  // the entry ends at TO
        return kExitOk;
    });
}
