/*
 * Answers resource look-ups from one ResourceSet that the program registers by pointer. The typed
 * finders share FindIn, which treats a missing set and a missing entry alike, and they return
 * pointers into the registered maps, so those stay usable only while the set lives unchanged. Icon
 * conversion and field extraction work on their arguments alone.
 */
#include "platform/framework/Resources.h"

#include <algorithm>

namespace {
const ResourceSet*& Current() {
    static const ResourceSet* set = nullptr;
    return set;
}

// The member pointer picks the map to search, so one body serves every resource type.
template <class Map>
const typename Map::mapped_type* FindIn(const Map ResourceSet::*member, UINT id) {
    const ResourceSet* set = Current();
    if (!set) return nullptr;
    const Map& map = set->*member;
    auto it = map.find(id);
    return it == map.end() ? nullptr : &it->second;
}
}  // namespace

std::vector<BYTE> IconImage::Rgba() const {
    const std::size_t count = std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0));
    // Surplus pixels are ignored, but too few would make the loop below read past the end.
    if (count == 0 || pixels.size() < count) return {};
    std::vector<BYTE> rgba(count * 4, 0);
    for (std::size_t i = 0; i < count; ++i) {
        // Skipped pixels keep the zeros they were created with, alpha included. A mask shorter
        // than the picture leaves the remaining pixels opaque.
        if (i < mask.size() && mask[i]) continue;
        // The low four bits keep the index within the 16 colours.
        const COLORREF c = colours[pixels[i] & 0x0F];
        rgba[i * 4 + 0] = gdi::GetRValue(c);
        rgba[i * 4 + 1] = gdi::GetGValue(c);
        rgba[i * 4 + 2] = gdi::GetBValue(c);
        rgba[i * 4 + 3] = 0xFF;
    }
    return rgba;
}

void AfxSetResources(const ResourceSet* resources) { Current() = resources; }
const ResourceSet* AfxGetResources() { return Current(); }

bool AfxLoadString(UINT id, CString& out) {
    if (const CString* s = FindIn(&ResourceSet::strings, id)) {
        out = *s;
        return true;
    }
    out.clear();
    return false;
}

CString AfxLoadString(UINT id) {
    CString s;
    AfxLoadString(id, s);
    return s;
}

const MenuResource* AfxFindMenu(UINT id) { return FindIn(&ResourceSet::menus, id); }
const AcceleratorTable* AfxFindAccelerators(UINT id) { return FindIn(&ResourceSet::accelerators, id); }
const DialogTemplate* AfxFindDialog(UINT id) { return FindIn(&ResourceSet::dialogs, id); }
const IconResource* AfxFindIcon(UINT id) { return FindIn(&ResourceSet::icons, id); }

// Skips index separators, then copies up to the next one or the end. In "a\nb\n", index 2 is an
// empty field and answers true, while index 3 answers false. As out is cleared first, it must not
// be the same string as full.
bool AfxExtractSubString(CString& out, const CString& full, int index, char separator) {
    out.clear();
    if (index < 0) return false;
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        std::size_t at = full.find(separator, start);
        if (at == CString::npos) return false;
        start = at + 1;
    }
    std::size_t end = full.find(separator, start);
    out = full.substr(start, end == CString::npos ? CString::npos : end - start);
    return true;
}
