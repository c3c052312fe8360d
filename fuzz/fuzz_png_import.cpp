// PNG files, decoded and then imported into a new library as the import
// command does it. The decoder either refuses with its own error or gives an
// image whose buffers match its size, every index inside its palette; the
// memory taken stays within what the file's data can unpack to; an import
// adds exactly one entry of the image's size (indices kept when it brings its
// own palette) or changes nothing, and closing the library returns every
// graphics object.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/MemoryFile.h"
#include "library/ImportBitmap.h"
#include "library/ZEBkitDoc.h"
#include "platform/desktop/PngReader.h"
#include "platform/graphics/Gdi.h"

namespace {

// Deflate unpacks at most 1032 bytes a byte; a pixel of 1 bit becomes up to
// 4 bytes while it is read, 3 in the result and 4 in the device bitmap; the
// rest is libpng's and zlib's own working memory.
std::size_t DecodeBound(std::size_t size) { return 1032 * 8 * 12 * size + (4u << 20); }

void CheckDecode(const std::uint8_t* data, std::size_t size) {
    png::DecodedPng image;
    fuzz::AllocationMeter::Start();
    try {
        image = png::DecodePng(std::span(data, size));
    } catch (const png::PngFormatError&) {
        FUZZ_CHECK(fuzz::AllocationMeter::Stop() <= DecodeBound(size));
        return;
    }
    FUZZ_CHECK(fuzz::AllocationMeter::Stop() <= DecodeBound(size));
    FUZZ_CHECK(image.width >= 1 && image.width <= png::kMaxReadSide);
    FUZZ_CHECK(image.height >= 1 && image.height <= png::kMaxReadSide);
    const std::size_t pixels = std::size_t(image.width) * image.height;
    FUZZ_CHECK(pixels <= png::kMaxReadPixels);
    if (image.indexed) {
        FUZZ_CHECK(image.rgb.empty());
        FUZZ_CHECK(image.indices.size() == pixels);
        FUZZ_CHECK(image.palette.size() % 3 == 0 && image.palette.size() >= 3 && image.palette.size() <= 768);
        for (std::uint8_t index : image.indices) FUZZ_CHECK(index * 3u < image.palette.size());
    } else {
        FUZZ_CHECK(image.indices.empty() && image.palette.empty());
        FUZZ_CHECK(image.rgb.size() == pixels * 3);
    }
}

void CheckImport(const std::string& path, const std::uint8_t* data, std::size_t size) {
    CZEBkitDoc doc;
    try {
        FUZZ_CHECK(ImportBitmapFile(doc, path));  // the display works through a palette
    } catch (const CException&) {
        FUZZ_CHECK(doc.m_bitmaps.GetSize() == 0);
        FUZZ_CHECK(!doc.IsModified());
        doc.DeleteContents();
        return;
    }
    FUZZ_CHECK(doc.m_bitmaps.GetSize() == 1);
    FUZZ_CHECK(doc.IsModified());
    // What is not a PNG went in as a bitmap file; that has a target of its own.
    if (!png::HasPngSignature(std::span(data, size))) {
        doc.DeleteContents();
        return;
    }
    const png::DecodedPng image = png::DecodePng(std::span(data, size));
    gdi::BITMAP bm{};
    FUZZ_CHECK(doc.m_bitmaps[0]->GetBitmap(&bm));
    FUZZ_CHECK(bm.bmBitsPixel == 8 && bm.bmWidth == int(image.width) && bm.bmHeight == int(image.height));
    if (image.indexed) {
        std::vector<BYTE> bits(std::size_t(bm.bmWidthBytes) * std::size_t(bm.bmHeight));
        FUZZ_CHECK(gdi::GetBitmapBits(doc.m_bitmaps[0]->GetSafeHandle(), gdi::LONG(bits.size()), bits.data()) ==
                   gdi::LONG(bits.size()));
        for (std::size_t y = 0; y < image.height; ++y)
            for (std::size_t x = 0; x < image.width; ++x)
                FUZZ_CHECK(bits[y * std::size_t(bm.bmWidthBytes) + x] == image.indices[y * image.width + x]);
    }
    doc.DeleteContents();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile file;
    fuzz::Prompts::Install();
    gdi::ResetDisplay();
    const std::size_t bitmaps = gdi::LiveObjectCount(gdi::ObjectKind::Bitmap);
    const std::size_t palettes = gdi::LiveObjectCount(gdi::ObjectKind::Palette);
    CheckDecode(data, size);
    file.Set(data, size);
    CheckImport(file.Path(), data, size);
    FUZZ_CHECK(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap) == bitmaps);
    FUZZ_CHECK(gdi::LiveObjectCount(gdi::ObjectKind::Palette) == palettes);
    FUZZ_CHECK(fuzz::Prompts::count == 0);
    return 0;
}
