// One picture with transparency in every form other programs write it:
// imported, each shows the same colours, laid over white. Files come from
// Pillow and ImageMagick where they are installed, and by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "library/ImportBitmap.h"
#include "library/ZEBkitDoc.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/library_test.h"

using zebtest::PixelsOf;

namespace {

namespace fs = std::filesystem;
using zebtest::BmpSpec;
using zebtest::Bytes;

// The picture, 4 x 1: red opaque, black fully transparent, blue at 128,
// green at 64. Over white it shows red, white, (127, 127, 255) and
// (191, 255, 191): slots 0 to 3 of the library's palette. Opaque, its own
// colours are slots 0, 4, 5 and 6.
constexpr const char* kPillowRgba =
    "from PIL import Image; im = Image.new('RGBA', (4, 1)); "
    "im.putdata([(255, 0, 0, 255), (0, 0, 0, 0), (0, 0, 255, 128), (0, 255, 0, 64)]); im.save(OUT)";
// The palette holds red, black, blue and green and the transparency list gives each entry its own
// alpha, so pixel k with index k has the colour and alpha of the RGBA script's pixel k.
constexpr const char* kPillowIndexed =
    "from PIL import Image; im = Image.new('P', (4, 1)); im.putpalette([255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 255, 0]); "
    "im.putdata([0, 1, 2, 3]); im.save(OUT, transparency=bytes([255, 0, 128, 64]))";
// Over white, blue at 128 keeps 255 - 128 = 127 in red and green, and green at 64 keeps 255 - 64 =
// 191 in red and blue, which gives the colours of slots 2 and 3.
const Bytes kOverWhite = {0, 1, 2, 3};
const Bytes kOpaque = {0, 4, 5, 6};

// 32-bit pixels blue, green, red, alpha.
Bytes Bgra(std::uint8_t alpha0, std::uint8_t alpha1, std::uint8_t alpha2, std::uint8_t alpha3) {
    // The colours are fixed and only the fourth byte varies, so two files built from this differ
    // in nothing but alpha and header.
    return {0, 0, 255, alpha0, 0, 0, 0, alpha1, 255, 0, 0, alpha2, 0, 255, 0, alpha3};
}

// The masks match Bgra's byte order once four bytes are read as a little-endian number: 0, 0, 255,
// 128 is 0x80FF0000, with alpha in the top byte and red below it.
Bytes HandMade(std::uint32_t headerSize, std::uint32_t compression, const Bytes& pixels) {
    BmpSpec s;
    s.headerSize = headerSize;
    s.width = 4;
    s.height = 1;
    s.bitCount = 32;
    s.compression = compression;
    s.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    s.pixels = pixels;
    return zebtest::BuildBmp(s);
}

class Transparency : public zebtest::LibraryTest {
protected:
    // The palette must exist before the first import, because the expected bytes are slot numbers
    // in it. Its seven colours are distinct and cover both the blended and the opaque result, so a
    // wrong blend shows up as another slot.
    void SetUp() override {
        zebtest::LibraryTest::SetUp();
        const int colours[7][3] = {{255, 0, 0}, {255, 255, 255}, {127, 127, 255}, {191, 255, 191},
                                   {0, 0, 0},   {0, 0, 255},     {0, 255, 0}};
        gdi::LOGPALETTE description;
        description.palVersion = 0x300;
        description.palNumEntries = 7;
        for (int k = 0; k < 7; ++k)
            description.palPalEntry[k] = {BYTE(colours[k][0]), BYTE(colours[k][1]), BYTE(colours[k][2]), 0};
        ASSERT_TRUE(m_doc.m_palette.CreatePalette(&description));
    }
    // The document is emptied while the base fixture is still in place, so its bitmaps and palette
    // go before that fixture is torn down.
    void TearDown() override {
        m_doc.DeleteContents();
        zebtest::LibraryTest::TearDown();
    }
    // The file Pillow's script writes, or ImageMagick's convert makes of it; empty when either is missing.
    fs::path Made(const std::string& name, const char* pillow, const std::string& convertOptions = {},
                  const std::string& format = {}) {
        // Python or Pillow may be absent, so a bare import is tried first; its failure means an
        // empty path, not a failed test.
        if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0) return {};
        const fs::path source = Path(name + ".source.png");
        // The script stands in double quotes for the shell and its Python strings in single
        // quotes, so neither the scripts above nor the path may hold a double quote, and the path
        // no single quote.
        const std::string script = std::string("OUT = '") + source.string() + "'; " + pillow;
        if (std::system(("/usr/bin/python3 -c \"" + script + "\"").c_str()) != 0) return {};
        // With no format the PNG from Pillow is itself the case's file; otherwise it is only the
        // input for convert.
        if (format.empty()) return source;
        if (!fs::exists("/usr/bin/convert")) return {};
        const fs::path made = Path(name);
        // The prefix before the colon makes ImageMagick pick the writer by name, whatever the
        // file's extension: PNG64 asks for 16-bit RGBA, where .png alone leaves the choice to it.
        const std::string command = "/usr/bin/convert '" + source.string() + "' " + convertOptions + " '" + format +
                                    ":" + made.string() + "'";
        return std::system(command.c_str()) == 0 ? made : fs::path();
    }
    CZEBkitDoc m_doc;
};

TEST_F(Transparency, EveryFormShowsTheSameColoursOverWhite) {
    struct Case {
        std::string name;
        fs::path file;  // empty: its writer is not installed
        Bytes expected;
    };
    auto written = [&](const std::string& name, const Bytes& bytes) {
        zebtest::WriteFile(Path(name), bytes);
        return Path(name);
    };
    // The files are all made here, before the first import, so a writer's absence skips its own
    // cases and leaves the hand-made ones running.
    const std::vector<Case> cases = {
        {"Pillow RGBA PNG", Made("rgba.png", kPillowRgba), kOverWhite},
        {"Pillow indexed PNG with transparent entries", Made("indexed.png", kPillowIndexed), kOverWhite},
        {"ImageMagick 16-bit RGBA PNG", Made("rgba16.png", kPillowRgba, "-depth 16", "PNG64"), kOverWhite},
        {"ImageMagick bitmap (BITMAPV5, alpha mask)", Made("v5.bmp", kPillowRgba, "", "BMP"), kOverWhite},
        {"ImageMagick BITMAPV4", Made("v4.bmp", kPillowRgba, "-define bmp:format=bmp4", "BMP"), kOverWhite},
        {"56-byte header, no compression, alpha mask", written("v3.bmp", HandMade(56, 0, Bgra(255, 0, 128, 64))),
         kOverWhite},
        {"BITMAPV5 alpha mask, every alpha 0: opaque", written("zero.bmp", HandMade(124, 3, Bgra(0, 0, 0, 0))),
         kOpaque},
        {"40-byte header: the fourth byte is no alpha", written("plain.bmp", HandMade(40, 0, Bgra(255, 0, 128, 64))),
         kOpaque},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file.empty()) {
            std::printf("skipped (Pillow or ImageMagick is not installed): %s\n", c.name.c_str());
            continue;
        }
        // The cases share one document, so bitmaps pile up; the count before the import is the
        // index of the bitmap it appends.
        const int before = int(m_doc.m_bitmaps.GetSize());
        // A failed ASSERT ends the whole test, so the cases after it are not tried; a wrong pixel
        // below does not.
        ASSERT_TRUE(ImportBitmapFile(m_doc, c.file.string()));
        ASSERT_EQ(m_doc.m_bitmaps.GetSize(), before + 1);
        EXPECT_EQ(PixelsOf(m_doc.m_bitmaps[before]->GetSafeHandle()), c.expected);
    }
}

}  // namespace
