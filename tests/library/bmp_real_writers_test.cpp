// Bitmap files as ImageMagick and Pillow write them, in all their BMP forms:
// each first import into an empty library shows exactly the colours of the
// picture the file was made from. A few small files are committed; the
// whole set (every form at widths 1 to 9, 11, 13, 31, 33 and 70) is made at
// test time where both programs are installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "library/ImportBitmap.h"
#include "library/ZEBkitDoc.h"
#include "platform/framework/Exceptions.h"
#include "tests/support/library_test.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(ZEB_SOURCE_DIR) / "tests" / "fixtures" / "real_bmp";

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes per pixel, top row first
};

// A binary PPM as Pillow writes it: "P6", width, height, 255, one white space, pixels.
Picture ReadPpm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int most = 0;
    Picture p;
    in >> magic >> p.width >> p.height >> most;
    in.get();
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(most, 255);
    p.rgb.resize(std::size_t(p.width) * std::size_t(p.height) * 3);
    in.read(reinterpret_cast<char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
    EXPECT_TRUE(in) << path;
    return p;
}

class BmpRealWriters : public zebtest::LibraryTest {
protected:
    // Every "bmp ppm" pair that MANIFEST in dir lists; answers how many.
    int CheckFolder(const fs::path& dir) {
        std::ifstream manifest(dir / "MANIFEST");
        std::string bmpName, ppmName;
        int files = 0;
        while (manifest >> bmpName >> ppmName) {
            SCOPED_TRACE(bmpName);
            ++files;
            CheckFile(dir / bmpName, ReadPpm(dir / ppmName));
        }
        return files;
    }

    void CheckFile(const fs::path& bmpPath, const Picture& want) {
        CZEBkitDoc doc;
        try {
            ASSERT_TRUE(ImportBitmapFile(doc, bmpPath.string()));
        } catch (const CException& e) {
            FAIL() << e.GetErrorMessage();
        }
        ASSERT_EQ(doc.m_bitmaps.GetSize(), 1);
        const gdi::HBITMAP entry = doc.m_bitmaps[0]->GetSafeHandle();
        ASSERT_EQ(zebtest::SizeOf(entry).cx, want.width);
        ASSERT_EQ(zebtest::SizeOf(entry).cy, want.height);
        gdi::CPalette* palette = doc.GetLibraryPalette();
        ASSERT_NE(palette, nullptr);
        std::vector<gdi::PALETTEENTRY> colours(std::size_t(palette->GetEntryCount()));
        gdi::GetPaletteEntries(*palette, 0, gdi::UINT(colours.size()), colours.data());
        const auto pixels = zebtest::PixelsOf(entry);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            ASSERT_LT(pixels[i], colours.size()) << "pixel " << i;
            const gdi::PALETTEENTRY& got = colours[pixels[i]];
            // The first import's palette holds the colours as the library file keeps them: six bits a component.
            const std::uint8_t* colour = &want.rgb[3 * i];
            const std::uint8_t rgb[3] = {std::uint8_t(colour[0] & 0xFC), std::uint8_t(colour[1] & 0xFC),
                                         std::uint8_t(colour[2] & 0xFC)};
            ASSERT_TRUE(got.peRed == rgb[0] && got.peGreen == rgb[1] && got.peBlue == rgb[2])
                << "pixel " << i % std::size_t(want.width) << ", " << i / std::size_t(want.width) << ": got "
                << int(got.peRed) << "," << int(got.peGreen) << "," << int(got.peBlue) << " want " << int(rgb[0])
                << "," << int(rgb[1]) << "," << int(rgb[2]);
        }
        doc.DeleteContents();
    }
};

}  // namespace

TEST_F(BmpRealWriters, CommittedFilesImportWithTheirOwnColours) {
    EXPECT_GT(CheckFolder(kFixtures), 10);
}

TEST_F(BmpRealWriters, EveryFormAtEveryWidthImportsWithItsOwnColours) {
    if (!fs::exists("/usr/bin/convert") ||
        std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick (/usr/bin/convert) or Pillow (/usr/bin/python3) is not installed";
    const fs::path out = Path("made");
    const std::string command = "/usr/bin/python3 '" + (kFixtures / "make_real_bmps.py").string() + "' '" +
                                out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_GT(CheckFolder(out), 700);
}
