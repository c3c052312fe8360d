// Library files, through the document's own open sequence: the bytes are put
// in an in-memory file (memfd) and opened by path, as the editor opens a file.
// A load that succeeds leaves a consistent library that saves and loads back
// to the same bytes; one that fails leaves an empty library and one message;
// either way the memory taken is bounded by the file's size and closing the
// library returns every graphics object.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/MemoryFile.h"
#include "library/ZEBkitDoc.h"
#include "platform/framework/Archive.h"
#include "platform/graphics/Gdi.h"

namespace {

// The reader holds, at its peak, every entry's device bitmap (rows padded to
// an even length), the last entry's two working buffers and the archive's
// buffer. A file byte may cost a few bytes of pixels; an entry (13 bytes at
// least) its object and bookkeeping.
constexpr std::size_t kBytesPerFileByte = 16;
constexpr std::size_t kFixedBytes = 256 * 1024 + fuzz::kColourGridBytes;

struct Live {
    std::size_t bitmaps = gdi::LiveObjectCount(gdi::ObjectKind::Bitmap);
    std::size_t palettes = gdi::LiveObjectCount(gdi::ObjectKind::Palette);
    std::size_t dcs = gdi::LiveObjectCount(gdi::ObjectKind::DC);
    bool operator==(const Live&) const = default;
};

std::vector<BYTE> Save(CZEBkitDoc& doc) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    doc.Serialize(ar);
    ar.Close();
    return file.Data();
}

void Load(CZEBkitDoc& doc, const std::vector<BYTE>& bytes) {
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    doc.Serialize(ar);
}

// The input as the writer would put it, when its magic and tags hold no line
// ends (the reader then takes them as fixed-length fields): "ZEB", palette
// bytes cut to 6 bits, the entries as they stand, nothing after the last.
std::optional<std::vector<BYTE>> Canonical(const std::uint8_t* data, std::size_t count) {
    auto lineEnd = [&](std::size_t at, std::size_t n) {
        for (std::size_t i = at; i < at + n; ++i)
            if (data[i] == '\r' || data[i] == '\n') return true;
        return false;
    };
    if (lineEnd(0, 3)) return std::nullopt;
    std::vector<BYTE> out{'Z', 'E', 'B'};
    for (std::size_t i = 3; i < 771; ++i) out.push_back(BYTE(data[i] & 63));
    out.insert(out.end(), data + 771, data + 773);
    std::size_t at = 773;
    for (std::size_t n = 0; n < count; ++n) {
        if (lineEnd(at, 9)) return std::nullopt;
        for (char c : std::string_view("zebLib100")) out.push_back(BYTE(c));
        const std::size_t height = data[at + 9] | (data[at + 10] << 8), width = data[at + 11] | (data[at + 12] << 8);
        out.insert(out.end(), data + at + 9, data + at + 13 + width * height);
        at += 13 + width * height;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile file;
    file.Set(data, size);
    fuzz::Prompts::Install();
    gdi::ResetDisplay();
    const Live before;

    {
        CZEBkitDoc doc;
        fuzz::AllocationMeter::Start();
        const BOOL opened = doc.OnOpenDocument(file.Path());
        const std::size_t peak = fuzz::AllocationMeter::Stop();
        FUZZ_CHECK(peak <= kBytesPerFileByte * size + kFixedBytes);

        if (!opened) {
            // The open sequence emptied the library again and said why, once;
            // its caller then starts a new library.
            FUZZ_CHECK(doc.m_bitmaps.GetSize() == 0);
            FUZZ_CHECK(doc.GetLibraryPalette() == nullptr);
            FUZZ_CHECK(fuzz::Prompts::count == 1);
            FUZZ_CHECK(Live() == before);
            return 0;
        }
        FUZZ_CHECK(fuzz::Prompts::count == 0);
        FUZZ_CHECK(!doc.IsModified());
        if (size == 0) {
            FUZZ_CHECK(doc.m_bitmaps.GetSize() == 0);
            FUZZ_CHECK(doc.GetLibraryPalette() == nullptr);
            return 0;
        }
        FUZZ_CHECK(doc.GetLibraryPalette() != nullptr);

        // Every entry a live 8-bit bitmap of 1..65535 pixels each way, and no
        // more pixels than the file holds.
        std::size_t expectedSave = 773, pixels = 0;
        for (int i = 0; i < doc.m_bitmaps.GetSize(); ++i) {
            gdi::CBitmap* entry = doc.m_bitmaps[i];
            FUZZ_CHECK(entry != nullptr);
            gdi::BITMAP bm{};
            FUZZ_CHECK(entry->GetBitmap(&bm));
            FUZZ_CHECK(bm.bmBitsPixel == 8 && bm.bmPlanes == 1);
            FUZZ_CHECK(bm.bmWidth >= 1 && bm.bmWidth <= 65535 && bm.bmHeight >= 1 && bm.bmHeight <= 65535);
            pixels += std::size_t(bm.bmWidth) * std::size_t(bm.bmHeight);
            expectedSave += 13 + std::size_t(bm.bmWidth) * std::size_t(bm.bmHeight);
        }
        FUZZ_CHECK(doc.m_bitmaps.GetSize() <= 65535);
        // A line end shortens the magic and a tag (it ends the text early), to
        // one byte at least; the rest of the file is fixed.
        FUZZ_CHECK(1 + 768 + 2 + (1 + 4) * std::size_t(doc.m_bitmaps.GetSize()) + pixels <= size);

        // What loaded saves in the format's own layout, and saving that again
        // after a load changes nothing: no entry, pixel or colour is lost.
        const std::vector<BYTE> saved = Save(doc);
        FUZZ_CHECK(saved.size() == expectedSave);
        if (const auto canonical = Canonical(data, std::size_t(doc.m_bitmaps.GetSize()))) FUZZ_CHECK(saved == *canonical);
        CZEBkitDoc again;
        Load(again, saved);
        FUZZ_CHECK(again.m_bitmaps.GetSize() == doc.m_bitmaps.GetSize());
        FUZZ_CHECK(Save(again) == saved);
        again.DeleteContents();

        doc.DeleteContents();
        FUZZ_CHECK(Live() == before);
    }
    FUZZ_CHECK(Live() == before);
    return 0;
}
