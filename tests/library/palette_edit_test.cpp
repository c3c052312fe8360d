// The palette operations on a real document: what every pixel shows before
// and after, the file a save writes after an undo (byte for byte the saved
// one), the usage counts, and a library without palette.
#include <map>
#include <string>

#include "library/LibraryColours.h"
#include "library/PaletteEdit.h"
#include "platform/framework/CommandIds.h"
#include "tests/support/case_name.h"
#include "tests/support/library_test.h"

namespace {

using zebtest::Bytes;
using zebtest::FileBuilder;
using zebtest::LibraryTest;

// Six-bit palette: repeats (slot 9 is slot 2's colour, slot 30 is slot 31's,
// and the formula gives slot 200 slot 8's), greys, and a spread of colours.
Bytes Palette6() {
    Bytes p;
    for (int k = 0; k < 256; ++k) {
        std::uint8_t c[3] = {std::uint8_t((k * 5) % 64), std::uint8_t((k * 11 + 7) % 64), std::uint8_t((k * 3) % 64)};
        if (k == 9) c[0] = 10, c[1] = 29, c[2] = 6;  // = slot 2
        if (k == 30 || k == 31) c[0] = c[1] = c[2] = 20;
        p.insert(p.end(), c, c + 3);
    }
    return p;
}

// Three entries using some slots only: 0-15, 2 and 9 (equal colours), 30 and 31.
Bytes TestLibrary() {
    FileBuilder b;
    b.Text("ZEB").Raw(Palette6()).Word(3);
    Bytes first;
    for (int k = 0; k < 4 * 4; ++k) first.push_back(std::uint8_t(k));
    b.Entry(4, 4, first);
    b.Entry(3, 2, {2, 9, 9, 2, 31, 30});
    b.Entry(5, 1, {200, 200, 2, 31, 7});
    return b.bytes;
}

class PaletteEditTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        saved = TestLibrary();
        zebtest::LoadFromBytes(doc, saved);
        doc.SetModifiedFlag(FALSE);
    }
    // What every pixel of every entry shows.
    std::vector<std::vector<bmp::Rgb>> Look() {
        const LibraryColours colours(doc);
        std::vector<std::vector<bmp::Rgb>> look;
        for (int i = 0; i < doc.m_bitmaps.GetSize(); ++i) {
            look.emplace_back();
            for (std::uint8_t p : zebtest::PixelsOf(doc.m_bitmaps[i]->GetSafeHandle())) look.back().push_back(colours[p]);
        }
        return look;
    }
    std::vector<Bytes> Pixels() {
        std::vector<Bytes> pixels;
        for (int i = 0; i < doc.m_bitmaps.GetSize(); ++i) pixels.push_back(zebtest::PixelsOf(doc.m_bitmaps[i]->GetSafeHandle()));
        return pixels;
    }
    void Edit(const std::function<void(CZEBkitDoc&)>& edit) {
        CZEBkitDoc::UndoableEdit recording(doc);
        edit(doc);
    }
    void Command(UINT id) { ASSERT_TRUE(doc.OnCmdMsg(id, CN_COMMAND, nullptr)) << id; }

    CZEBkitDoc doc;
    Bytes saved;
};

struct LookCase {
    const char* name;
    std::function<void(CZEBkitDoc&)> edit;
};

class KeepsTheLook : public PaletteEditTest, public ::testing::WithParamInterface<LookCase> {};

// The operation changes no pixel's colour, is one undo step, and undo gives
// back the saved file byte for byte; redo gives the changed file again.
TEST_P(KeepsTheLook, AndUndoGivesBackTheFile) {
    const auto before = Look();
    Edit(GetParam().edit);
    EXPECT_EQ(Look(), before);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetHistory().StepCount(), 1u);
    const Bytes changed = zebtest::SaveToBytes(doc);
    EXPECT_NE(changed, saved) << "the palette or the pixels changed";

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Command(ID_EDIT_UNDO);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_TRUE(zebtest::SaveToBytes(doc) == saved);
        Command(ID_EDIT_REDO);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_TRUE(zebtest::SaveToBytes(doc) == changed);
        EXPECT_EQ(Look(), before);
    }
}

// The first 20 colours of the library reversed: a remap target holding every used colour.
std::vector<bmp::Rgb> UsedColoursReversed() {
    const Bytes p = Palette6();
    std::vector<bmp::Rgb> colours;
    for (int k : {200, 31, 30, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0})
        colours.push_back({std::uint8_t(p[3 * k] << 2), std::uint8_t(p[3 * k + 1] << 2), std::uint8_t(p[3 * k + 2] << 2)});
    return colours;
}

INSTANTIATE_TEST_SUITE_P(
    EveryOperation, KeepsTheLook,
    ::testing::Values(LookCase{"sort by hue", [](CZEBkitDoc& d) { SortPalette(d, paletteops::SortKey::Hue); }},
                      LookCase{"sort by lightness", [](CZEBkitDoc& d) { SortPalette(d, paletteops::SortKey::Lightness); }},
                      LookCase{"sort by use", [](CZEBkitDoc& d) { SortPalette(d, paletteops::SortKey::Usage); }},
                      LookCase{"compact", [](CZEBkitDoc& d) { CompactPalette(d); }},
                      LookCase{"swap with the pixels", [](CZEBkitDoc& d) { SwapColours(d, 2, 200, true); }},
                      LookCase{"remap to a palette of the same colours",
                               [](CZEBkitDoc& d) { LoadPalette(d, UsedColoursReversed(), true); }}),
    [](const auto& info) { return zebtest::CaseName(info.param.name); });

TEST_F(PaletteEditTest, CompactMergesTheUsedDuplicatesAndPutsUsedFirst) {
    Edit([](CZEBkitDoc& d) { CompactPalette(d); });
    const auto pixels = Pixels();
    // Used: 0-15 (2 and 9 one colour), 30 and 31 (one colour), 200 (8's
    // colour): 16 colours, at 0..15.
    EXPECT_EQ(pixels[1], (Bytes{2, 2, 15, 2, 2, 15}));  // rows 2 9 31 and 9 2 30
    EXPECT_EQ(pixels[2], (Bytes{8, 8, 2, 15, 7}));
    const paletteops::Usage usage = doc.CountUsage();
    for (int k = 0; k < 256; ++k) EXPECT_EQ(usage.pixels[std::size_t(k)] > 0, k < 16) << k;
}

TEST_F(PaletteEditTest, KeepingTheIndicesChangesTheColoursOnly) {
    const auto pixels = Pixels();
    const std::vector<bmp::Rgb> two = {{255, 255, 255}, {11, 130, 7}};
    Edit([&](CZEBkitDoc& d) { LoadPalette(d, two, false); });
    EXPECT_EQ(Pixels(), pixels);
    const LibraryColours colours(doc);
    EXPECT_EQ(colours[0], (bmp::Rgb{252, 252, 252}));  // kept as the file keeps it
    EXPECT_EQ(colours[1], (bmp::Rgb{8, 128, 4}));
    EXPECT_EQ(colours[2], (bmp::Rgb{0, 0, 0}));  // past the file's colours: black
    Command(ID_EDIT_UNDO);
    EXPECT_TRUE(zebtest::SaveToBytes(doc) == saved);
}

TEST_F(PaletteEditTest, RemapMovesEveryPixelToTheNearestNewColour) {
    const auto before = Look();
    // A few colours, one of them twice: pixels go to the first of equals.
    const std::vector<bmp::Rgb> fewer = {{0, 0, 0}, {252, 252, 252}, {252, 0, 0}, {0, 252, 0}, {0, 0, 252}, {252, 0, 0}};
    Edit([&](CZEBkitDoc& d) { LoadPalette(d, fewer, true); });
    const auto pixels = Pixels();
    for (std::size_t e = 0; e < pixels.size(); ++e) {
        for (std::size_t i = 0; i < pixels[e].size(); ++i) {
            const bmp::Rgb was = before[e][i];
            // Smallest squared distance, first of equals; never a slot past the six.
            int best = 0;
            long bestDistance = -1;
            for (int k = 0; k < int(fewer.size()); ++k) {
                const long dr = fewer[k].red - was.red, dg = fewer[k].green - was.green, db = fewer[k].blue - was.blue;
                const long d = dr * dr + dg * dg + db * db;
                if (bestDistance < 0 || d < bestDistance) best = k, bestDistance = d;
            }
            EXPECT_EQ(pixels[e][i], best) << "entry " << e << " pixel " << i;
        }
    }
    Command(ID_EDIT_UNDO);
    EXPECT_TRUE(zebtest::SaveToBytes(doc) == saved);
}

TEST_F(PaletteEditTest, SwappingColoursOnlyKeepsThePixels) {
    const auto pixels = Pixels();
    const LibraryColours before(doc);
    Edit([](CZEBkitDoc& d) { SwapColours(d, 2, 31, false); });
    EXPECT_EQ(Pixels(), pixels);
    const LibraryColours after(doc);
    EXPECT_EQ(after[2], before[31]);
    EXPECT_EQ(after[31], before[2]);
}

TEST_F(PaletteEditTest, SettingAColourChangesEveryPixelOfItsIndex) {
    const auto pixels = Pixels();
    Edit([](CZEBkitDoc& d) { SetPaletteColour(d, 9, {255, 1, 130}); });
    EXPECT_EQ(Pixels(), pixels);
    EXPECT_EQ(LibraryColours(doc)[9], (bmp::Rgb{252, 0, 128}));
    EXPECT_EQ(Look()[1][1], (bmp::Rgb{252, 0, 128}));
    Command(ID_EDIT_UNDO);
    EXPECT_TRUE(zebtest::SaveToBytes(doc) == saved);
}

TEST_F(PaletteEditTest, UsageCountsPixelsAndEntriesAcrossLargeEntries) {
    // An entry of more than one piece of work (a megabyte): its pixels count once per entry.
    const int width = 1200, height = 1000;
    Bytes rows(std::size_t(width) * height, 9);
    rows.back() = 200;
    rows.front() = 5;
    {
        CZEBkitDoc::UndoableEdit edit(doc);
        ASSERT_TRUE(doc.AddBitmap(zebtest::MakeEntry(width, height, rows)));
    }
    const paletteops::Usage usage = doc.CountUsage();
    EXPECT_EQ(usage.pixels[9], std::uint64_t(width) * height + 1);  // all but two, and three elsewhere
    EXPECT_EQ(usage.entries[9], 3u);
    EXPECT_EQ(usage.pixels[200], 3u);
    EXPECT_EQ(usage.entries[200], 2u);
    EXPECT_EQ(usage.pixels[5], 2u);
    EXPECT_EQ(usage.entries[5], 2u);
    EXPECT_EQ(usage.pixels[2], 4u);
    EXPECT_EQ(usage.entries[2], 3u);
    EXPECT_EQ(usage.pixels[100], 0u);
}

TEST_F(PaletteEditTest, ALibraryWithoutPaletteGetsOneAndUndoTakesItBack) {
    CZEBkitDoc plain;
    plain.SetModifiedFlag(FALSE);
    ASSERT_EQ(plain.GetLibraryPalette(), nullptr);
    const Bytes empty = zebtest::SaveToBytes(plain);
    {
        CZEBkitDoc::UndoableEdit edit(plain);
        LoadPalette(plain, std::vector<bmp::Rgb>{{255, 0, 0}}, false);
    }
    ASSERT_NE(plain.GetLibraryPalette(), nullptr);
    EXPECT_EQ(LibraryColours(plain)[0], (bmp::Rgb{252, 0, 0}));
    ASSERT_TRUE(plain.OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr));
    EXPECT_EQ(plain.GetLibraryPalette(), nullptr);
    EXPECT_TRUE(zebtest::SaveToBytes(plain) == empty) << "the display shows what it showed before";
    EXPECT_FALSE(plain.IsModified());
}

}  // namespace
