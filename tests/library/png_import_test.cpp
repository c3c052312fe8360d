// PNG files as Pillow and ImageMagick write them, imported like bitmap files:
// indexed ones give their palette to a new library and keep their indices,
// the others map onto the library's colours exactly where it holds them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "library/DisplayContext.h"
#include "library/ImportBitmap.h"
#include "library/ZEBkitDoc.h"
#include "platform/desktop/PngReader.h"
#include "platform/desktop/PngWriter.h"
#include "tests/support/library_test.h"
#include "tests/support/private_fixture.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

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

namespace {

// The entry a whole decoded image gives when mapped at once, on the palette
// the library has now: the reference the band-by-band import must equal.
zebtest::Bytes MappedWhole(CZEBkitDoc& doc, const zebtest::Bytes& file, bool madeThePalette) {
    const png::DecodedPng image = png::DecodePng(file);
    gdi::BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = LONG(image.width);
    info.bmiHeader.biHeight = -LONG(image.height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biCompression = gdi::BI_RGB;
    std::vector<std::uint8_t> rows;
    if (image.indexed) {
        info.bmiHeader.biBitCount = 8;
        const std::size_t stride = (image.width + 3) & ~3u;
        rows.assign(stride * image.height, 0);
        for (std::size_t y = 0; y < image.height; ++y)
            std::copy_n(image.indices.data() + y * image.width, image.width, rows.data() + y * stride);
        for (std::size_t k = 0; k * 3 < image.palette.size(); ++k) {
            Rgb c{image.palette[3 * k], image.palette[3 * k + 1], image.palette[3 * k + 2]};
            if (madeThePalette) c = SixBit(c);
            info.bmiColors[k] = {BYTE(c.blue), BYTE(c.green), BYTE(c.red), 0};
        }
    } else {
        info.bmiHeader.biBitCount = 32;
        rows.resize(std::size_t(image.width) * image.height * 4);
        for (std::size_t p = 0; p < std::size_t(image.width) * image.height; ++p) {
            rows[4 * p] = image.rgb[3 * p + 2];
            rows[4 * p + 1] = image.rgb[3 * p + 1];
            rows[4 * p + 2] = image.rgb[3 * p];
        }
    }
    CDisplayDC dc;
    CForegroundPalette selected(dc, doc.GetLibraryPalette());
    gdi::CBitmap bitmap;
    bitmap.Attach(gdi::CreateDIBitmap(dc, &info.bmiHeader, gdi::CBM_INIT, rows.data(), &info, gdi::DIB_RGB_COLORS));
    EXPECT_TRUE(bitmap.GetSafeHandle());
    return bitmap.GetSafeHandle() ? PixelsOf(bitmap.GetSafeHandle()) : zebtest::Bytes();
}

// Colours spread over the cube, from a fixed seed, so that most pixels need
// the nearest-colour rule.
zebtest::Bytes Noise(std::size_t count, std::uint32_t seed) {
    zebtest::Bytes bytes(count);
    for (std::uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = std::uint8_t(seed >> 24);
    }
    return bytes;
}

zebtest::Bytes ExampleColours() {
    zebtest::Bytes palette;
    for (int k = 0; k < 200; ++k)
        for (int c : {k * 37 % 256, k * 91 % 256, k * 13 % 256}) palette.push_back(std::uint8_t(c));
    return palette;
}

}  // namespace

// Rows are mapped into the entry a band at a time, as they are decoded; the
// entry is the one the whole image mapped at once gives, whatever the kind,
// size (one band or several, a last band cut short) or library palette, for
// an imported file and for the same bytes pasted.
TEST(PngImport, RowsMappedBandByBandEqualTheWholeImageMapped) {
    enum class Made { Rgb, Rgba, Indexed };
    struct Case {
        const char* name;
        Made kind;
        std::uint32_t width, height;
        bool libraryHasPalette;
    };
    const Case cases[] = {
        {"rgb 1x1", Made::Rgb, 1, 1, false},         {"rgb 701x613", Made::Rgb, 701, 613, false},
        {"rgb 3x1500", Made::Rgb, 3, 1500, true},    {"rgba 513x1031", Made::Rgba, 513, 1031, true},
        {"rgba 97x5", Made::Rgba, 97, 5, false},     {"indexed 1027x1111", Made::Indexed, 1027, 1111, false},
        {"indexed 5x3 on another palette", Made::Indexed, 5, 3, true},
        {"indexed 2049x700 on another palette", Made::Indexed, 2049, 700, true},
    };
    zebtest::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t pixels = std::size_t(c.width) * c.height;
        zebtest::Bytes file;
        if (c.kind == Made::Rgb) file = png::EncodeRgb(c.width, c.height, Noise(pixels * 3, c.width));
        if (c.kind == Made::Rgba) file = png::EncodeRgba(c.width, c.height, Noise(pixels * 4, c.height));
        if (c.kind == Made::Indexed) {
            zebtest::Bytes indices = Noise(pixels, 7);
            for (std::uint8_t& i : indices) i %= 200;
            file = png::EncodeIndexed(c.width, c.height, indices, ExampleColours());
        }
        ASSERT_FALSE(file.empty());
        const std::string path = folder.File("image.png");
        zebtest::WriteFile(path, file);
        for (bool paste : {false, true}) {
            SCOPED_TRACE(paste ? "pasted" : "imported");
            CZEBkitDoc doc;
            if (c.libraryHasPalette) GivePaletteOfAllExpectedColours(doc);
            ASSERT_TRUE(paste ? PasteImageFile(doc, file) : ImportBitmapFile(doc, CString(path)));
            ASSERT_EQ(doc.m_bitmaps.GetSize(), 1);
            const gdi::HBITMAP entry = doc.m_bitmaps[0]->GetSafeHandle();
            EXPECT_EQ(SizeOf(entry).cx, LONG(c.width));
            EXPECT_EQ(SizeOf(entry).cy, LONG(c.height));
            EXPECT_EQ(PixelsOf(entry), MappedWhole(doc, file, !c.libraryHasPalette));
            doc.DeleteContents();
        }
    }
    // Every kind of file the fixtures hold, onto the palette a first import makes.
    for (const Kind& kind : kKinds)
        for (int width : kWidths) {
            const auto path = Fixture(kind, width);
            SCOPED_TRACE(path.string());
            CZEBkitDoc doc;
            ASSERT_TRUE(ImportBitmapFile(doc, path.string()));
            EXPECT_EQ(PixelsOf(doc.m_bitmaps[0]->GetSafeHandle()), MappedWhole(doc, zebtest::ReadFile(path), true));
            doc.DeleteContents();
        }
}
