// PNG files as Pillow and ImageMagick write them, imported like bitmap files:
// indexed ones give their palette to a new library and keep their indices,
// the others map onto the library's colours exactly where it holds them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "library/ImportBitmap.h"
#include "library/ZEBkitDoc.h"
#include "platform/desktop/PngReader.h"
#include "tests/support/library_test.h"
#include "tests/support/private_fixture.h"
#include "tests/support/files.h"

using zebtest::PixelsOf;
using zebtest::SizeOf;

namespace {

// The patterns tests/fixtures/png/make_fixtures.py draws.
struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb&) const = default;
};
// The colour as a palette made by a first import holds it: six bits a component.
Rgb SixBit(Rgb c) { return {c.red & 0xFC, c.green & 0xFC, c.blue & 0xFC}; }
const Rgb kColours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}, {128, 64, 32}, {10, 200, 90}};
const int kGreys[] = {0, 85, 170, 255};
const int kAlphas[] = {255, 0, 128};
const int kWidths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 33};
constexpr int kHeight = 3;

int OverWhite(int v, int a) { return (v * a + 255 * (255 - a) + 127) / 255; }

enum class Pattern { Colour, Grey, ColourAlpha };

Rgb Expected(Pattern pattern, int x, int y) {
    if (pattern == Pattern::Grey) {
        const int g = kGreys[(x + y) % 4];
        return {g, g, g};
    }
    const Rgb c = kColours[(3 * x + 5 * y) % 7];
    if (pattern == Pattern::Colour) return c;
    const int a = kAlphas[(x + 2 * y) % 3];
    return {OverWhite(c.red, a), OverWhite(c.green, a), OverWhite(c.blue, a)};
}

struct Kind {
    const char* name;
    int depth, colourType, interlace;  // as the file's header says, so the fixture is what it claims
    Pattern pattern;
};

const Kind kKinds[] = {
    {"pil-p8", 8, 3, 0, Pattern::Colour},
    {"pil-p4", 4, 3, 0, Pattern::Colour},
    {"pil-l", 8, 0, 0, Pattern::Grey},
    {"pil-l16", 16, 0, 0, Pattern::Grey},
    {"pil-rgb", 8, 2, 0, Pattern::Colour},
    {"pil-rgba", 8, 6, 0, Pattern::ColourAlpha},
    {"im-p8", 8, 3, 0, Pattern::Colour},
    {"im-grey2", 2, 0, 0, Pattern::Grey},
    {"im-rgb-interlaced", 8, 2, 1, Pattern::Colour},
    {"im-rgb16", 16, 2, 0, Pattern::Colour},
    {"im-rgba16-interlaced", 16, 6, 1, Pattern::ColourAlpha},
};

std::filesystem::path Fixture(const Kind& kind, int width) {
    return zebtest::PrivateFixture(std::filesystem::path(ZEB_SOURCE_DIR) / "tests/fixtures/png" /
                                   (std::string(kind.name) + "-" + std::to_string(width) + ".png"));
}

std::vector<gdi::PALETTEENTRY> EntriesOf(gdi::CPalette* palette) {
    std::vector<gdi::PALETTEENTRY> entries(std::size_t(palette->GetEntryCount()));
    gdi::GetPaletteEntries(*palette, 0, gdi::UINT(entries.size()), entries.data());
    return entries;
}

// Every colour the patterns can show, each once, so a pixel maps to exactly
// its own colour when the import is right.
void GivePaletteOfAllExpectedColours(CZEBkitDoc& doc) {
    std::vector<Rgb> colours;
    for (Pattern p : {Pattern::Colour, Pattern::Grey, Pattern::ColourAlpha})
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < 21; ++x)
                if (std::find(colours.begin(), colours.end(), Expected(p, x, y)) == colours.end())
                    colours.push_back(Expected(p, x, y));
    gdi::LOGPALETTE description;
    description.palVersion = 0x300;
    description.palNumEntries = gdi::WORD(colours.size());
    for (std::size_t k = 0; k < colours.size(); ++k)
        description.palPalEntry[k] = {BYTE(colours[k].red), BYTE(colours[k].green), BYTE(colours[k].blue), 0};
    ASSERT_TRUE(doc.m_palette.CreatePalette(&description));
}

}  // namespace

TEST(PngImport, EveryKindAndWidthImportsWithTheColoursItShows) {
    for (const Kind& kind : kKinds) {
        for (int width : kWidths) {
            const auto path = Fixture(kind, width);
            SCOPED_TRACE(path.string());
            const auto bytes = zebtest::ReadFile(path);
            ASSERT_GT(bytes.size(), 28u);
            EXPECT_EQ(bytes[24], kind.depth);
            EXPECT_EQ(bytes[25], kind.colourType);
            EXPECT_EQ(bytes[28], kind.interlace);
            const bool indexed = kind.colourType == 3;

            CZEBkitDoc doc;
            if (!indexed) GivePaletteOfAllExpectedColours(doc);
            ASSERT_TRUE(ImportBitmapFile(doc, path.string()));
            ASSERT_EQ(doc.m_bitmaps.GetSize(), 1);
            gdi::HBITMAP entry = doc.m_bitmaps[0]->GetSafeHandle();
            EXPECT_EQ(SizeOf(entry).cx, width);
            EXPECT_EQ(SizeOf(entry).cy, kHeight);
            const auto pixels = PixelsOf(entry);
            const auto palette = EntriesOf(doc.GetLibraryPalette());
            if (indexed) {
                // The file's own palette (as the library file keeps it) and indices, unchanged.
                const png::DecodedPng decoded = png::DecodePng(bytes);
                ASSERT_EQ(palette.size() * 3, decoded.palette.size());
                for (std::size_t k = 0; k < palette.size(); ++k)
                    EXPECT_EQ(Rgb(palette[k].peRed, palette[k].peGreen, palette[k].peBlue),
                              SixBit(Rgb(decoded.palette[3 * k], decoded.palette[3 * k + 1], decoded.palette[3 * k + 2])));
                EXPECT_EQ(pixels, decoded.indices);
            }
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < width; ++x) {
                    const auto& e = palette.at(pixels[std::size_t(y * width + x)]);
                    const Rgb want = Expected(kind.pattern, x, y);
                    EXPECT_EQ(Rgb(e.peRed, e.peGreen, e.peBlue), indexed ? SixBit(want) : want)
                        << "pixel " << x << ", " << y;
                }
            doc.DeleteContents();
        }
    }
}

// A later PNG keeps the palette the first one gave and maps onto it.
TEST(PngImport, SecondImportMapsOntoTheFirstPalette) {
    CZEBkitDoc doc;
    ASSERT_TRUE(ImportBitmapFile(doc, Fixture(kKinds[1], 5).string()));  // 7-colour indexed
    const auto before = EntriesOf(doc.GetLibraryPalette());
    ASSERT_TRUE(ImportBitmapFile(doc, Fixture(kKinds[4], 9).string()));  // RGB
    const auto after = EntriesOf(doc.GetLibraryPalette());
    ASSERT_EQ(before.size(), after.size());
    const auto pixels = PixelsOf(doc.m_bitmaps[1]->GetSafeHandle());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < 9; ++x) {
            const auto& e = after.at(pixels[std::size_t(y * 9 + x)]);
            EXPECT_EQ(Rgb(e.peRed, e.peGreen, e.peBlue), SixBit(Expected(Pattern::Colour, x, y)));
        }
    doc.DeleteContents();
}
