// The whole import of a bitmap file into a library, by path, as the import
// command does it: once into a new library (which takes the file's colours as
// its palette) and once into one that already has a palette and an entry.
// An import adds exactly one well-formed entry or changes nothing but,
// possibly, a palette the same import created; it fails only with the
// framework's exceptions; closing the library returns every graphics object.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/BmpBounds.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/MemoryFile.h"
#include "library/BmpReader.h"
#include "library/ImportBitmap.h"
#include "library/ZEBkitDoc.h"
#include "platform/graphics/Gdi.h"

namespace {

struct Live {
    std::size_t bitmaps = gdi::LiveObjectCount(gdi::ObjectKind::Bitmap);
    std::size_t palettes = gdi::LiveObjectCount(gdi::ObjectKind::Palette);
    std::size_t dcs = gdi::LiveObjectCount(gdi::ObjectKind::DC);
    bool operator==(const Live&) const = default;
};

// A library with a palette of 256 grey levels and one 3 x 2 entry.
void MakeLibraryWithPalette(CZEBkitDoc& doc) {
    gdi::LOGPALETTE description;
    description.palVersion = 0x300;
    description.palNumEntries = 256;
    for (int k = 0; k < 256; ++k) description.palPalEntry[k] = {BYTE(k), BYTE(k), BYTE(k), 0};
    FUZZ_CHECK(doc.m_palette.CreatePalette(&description));
    const BYTE pixels[2 * 4] = {1, 2, 3, 0, 4, 5, 6, 0};
    FUZZ_CHECK(doc.AddBitmap(gdi::CreateBitmap(3, 2, 1, 8, pixels)));
    doc.SetModifiedFlag(FALSE);
}

void ImportInto(CZEBkitDoc& doc, const std::string& path, const std::uint8_t* data, std::size_t size) {
    const bool hadPalette = doc.GetLibraryPalette() != nullptr;
    const int before = doc.m_bitmaps.GetSize();
    const BOOL modified = doc.IsModified();
    // The file's bytes, the decoded image and the device bitmap made from
    // it, which is no larger than the decoded rows; and the display's
    // nearest-colour grid for the palette, made once whatever the image.
    const std::size_t bound = size + 2 * fuzz::BmpDecodeBound(data, size) + fuzz::kColourGridBytes;
    try {
        fuzz::AllocationMeter::Start();
        const BOOL imported = ImportBitmapFile(doc, path);
        FUZZ_CHECK(fuzz::AllocationMeter::Stop() <= bound);
        FUZZ_CHECK(imported);  // the display works through a palette
    } catch (const CException&) {
        FUZZ_CHECK(fuzz::AllocationMeter::Stop() <= bound);
        FUZZ_CHECK(doc.m_bitmaps.GetSize() == before);
        FUZZ_CHECK(doc.IsModified() == modified);
        return;
    }
    FUZZ_CHECK(doc.m_bitmaps.GetSize() == before + 1);
    FUZZ_CHECK(doc.IsModified());
    FUZZ_CHECK(doc.GetLibraryPalette() != nullptr);

    // The decoder agrees that this is an image, and the entry has its size.
    const bmp::DecodedBitmap image = bmp::DecodeBmp(std::span(data, size));
    gdi::CBitmap* entry = doc.m_bitmaps[before];
    FUZZ_CHECK(entry != nullptr);
    gdi::BITMAP bm{};
    FUZZ_CHECK(entry->GetBitmap(&bm));
    FUZZ_CHECK(bm.bmBitsPixel == 8 && bm.bmPlanes == 1);
    FUZZ_CHECK(bm.bmWidth == image.width && bm.bmHeight == image.height);

    // Into a new library a palette image of up to 256 colours keeps its
    // pixel values: the library palette is the file's colour table, so every
    // index finds its own colour at its own slot.
    if (!hadPalette && !image.trueColour && image.colours.size() <= 256) {
        std::vector<BYTE> bits(std::size_t(bm.bmWidthBytes) * std::size_t(bm.bmHeight));
        FUZZ_CHECK(gdi::GetBitmapBits(entry->GetSafeHandle(), gdi::LONG(bits.size()), bits.data()) == gdi::LONG(bits.size()));
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                FUZZ_CHECK(bits[std::size_t(y) * std::size_t(bm.bmWidthBytes) + std::size_t(x)] == image.Row(y)[x]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile file;
    file.Set(data, size);
    fuzz::Prompts::Install();
    gdi::ResetDisplay();
    const Live before;
    {
        CZEBkitDoc fresh;
        ImportInto(fresh, file.Path(), data, size);
        fresh.DeleteContents();
        FUZZ_CHECK(Live() == before);

        CZEBkitDoc withPalette;
        MakeLibraryWithPalette(withPalette);
        ImportInto(withPalette, file.Path(), data, size);
        withPalette.DeleteContents();
        FUZZ_CHECK(Live() == before);
    }
    FUZZ_CHECK(fuzz::Prompts::count == 0);  // the import reports nothing itself
    return 0;
}
