// zebtool set-palette, sort-palette, compact, usage and palette, run as the
// built program on real files: every palette form in both modes, what every
// pixel shows after a sort or compact, exports that load back unchanged.
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "library/LibraryColours.h"
#include "platform/desktop/PngWriter.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/case_name.h"
#include "tests/support/zebtool_run.h"

using zebtest::Bytes;
using zebtest::FileBuilder;
using zebtest::ProgramRun;

namespace {

// Palette 1 red, 2 green, 3 blue, 4 yellow, the rest grey; one 4 x 2 entry
// using 0 to 4 (LibraryBytes's colours).
Bytes Library() {
    FileBuilder b;
    // Three bytes of text and 256 colours of three bytes put the entry count at 771 and the first
    // entry at 773, which Read relies on.
    b.Text("ZEB");
    for (int k = 0; k < 256; ++k) {
        const zebtest::Rgb6 c = zebtest::PaletteColour(k);
        b.Raw({c.r, c.g, c.b});
    }
    // The pixels go in by columns: (1, 2), (3, 4), (4, 0), (1, 1). The tests for usage and
    // remapping count on these eight values.
    return b.Word(1).Entry(4, 2, {1, 2, 3, 4, 4, 0, 1, 1}).bytes;
}

// Blue, red, green: as each form writes them.
const std::vector<zebtest::Colour> kNew = {{0, 0, 255}, {255, 0, 0}, {0, 255, 0}};

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One palette file: the name labels the test and the bytes are written out as they stand.
struct FormCase {
    const char* name;
    Bytes file;
};

// All the forms hold the same three colours in the same order, so one set of expected values fits
// each of them. Blue comes first so that slot 0 differs from the library's own black.
std::vector<FormCase> EveryForm() {
    Bytes riff = {'R', 'I', 'F', 'F'};
    // What follows the size field: 4 bytes of form type, 8 of chunk header, 4 for version and
    // count, and 3 colours of 4 bytes, 28 in all. The chunk's own size below leaves out the first
    // two, which gives 16.
    zebtest::Put32(riff, 4 + 8 + 4 + 12);
    riff.insert(riff.end(), {'P', 'A', 'L', ' ', 'd', 'a', 't', 'a'});
    zebtest::Put32(riff, 4 + 12);
    zebtest::Put16(riff, 0x300);
    zebtest::Put16(riff, 3);
    // This form always has room for 256 colours, so the unused ones stay zero and only the count
    // at the end tells that three are meant.
    Bytes act772(768, 0), rgb;
    for (std::size_t k = 0; k < kNew.size(); ++k) {
        riff.insert(riff.end(), {kNew[k].red, kNew[k].green, kNew[k].blue, 0});
        rgb.insert(rgb.end(), {kNew[k].red, kNew[k].green, kNew[k].blue});
        act772[3 * k] = kNew[k].red, act772[3 * k + 1] = kNew[k].green, act772[3 * k + 2] = kNew[k].blue;
    }
    // The count is stored high byte first, so 0, 3 is three. These four bytes bring the file to
    // 772.
    act772.insert(act772.end(), {0, 3, 0xFF, 0xFF});
    zebtest::BmpSpec bmp;
    bmp.clrUsed = 3;
    bmp.colours = kNew;
    bmp.pixels = {0, 0, 0, 0};
    return {
        {"gimp", Text("GIMP Palette\nName: new\n#\n  0   0 255\tBlue\n255   0   0\tRed\n  0 255   0\tGreen\n")},
        {"jasc", Text("JASC-PAL\r\n0100\r\n3\r\n0 0 255\r\n255 0 0\r\n0 255 0\r\n")},
        {"riff", riff},
        {"act with count", act772},
        {"hex", Text("#0000ff\n#ff0000\n#00ff00\n")},
        {"png", png::EncodeIndexed(1, 1, Bytes{2}, rgb)},
        {"bmp", zebtest::BuildBmp(bmp)},
    };
}

// Read compares what is stored, Look what is seen. Keeping the indices is checked with the first;
// sorting and compacting, which renumber the pixels, need the second.
class PaletteCommands : public zebtest::ZebtoolFixture {
protected:
    // The file's stored palette (six-bit) and its first entry's pixels, column by column.
    struct Saved {
        Bytes palette, pixels;
    };
    // The palette lies between bytes 3 and 771, then come two bytes of count and 13 of entry
    // header. The pixels run to the end of the file, so this suits only a library with a single
    // entry.
    Saved Read(const std::string& name) {
        const Bytes b = zebtest::ReadFile(Path(name));
        return {Bytes(b.begin() + 3, b.begin() + 771), Bytes(b.begin() + 773 + 13, b.end())};
    }
    // What every pixel of every entry shows, loaded as the editor loads it.
    std::vector<std::vector<bmp::Rgb>> Look(const std::string& name) {
        CZEBkitDoc doc;
        EXPECT_TRUE(doc.OnOpenDocument(Path(name).string()));
        const LibraryColours colours(doc);
        std::vector<std::vector<bmp::Rgb>> look;
        for (int i = 0; i < doc.m_bitmaps.GetSize(); ++i) {
            look.emplace_back();
            // Each index is replaced by its colour, so two libraries compare equal when they look
            // the same, however their slots are numbered.
            for (std::uint8_t p : zebtest::PixelsOf(doc.m_bitmaps[i]->GetSafeHandle())) look.back().push_back(colours[p]);
        }
        doc.DeleteContents();
        return look;
    }
};

class EachPaletteForm : public PaletteCommands, public ::testing::WithParamInterface<FormCase> {};

TEST_P(EachPaletteForm, LoadsKeepingTheIndicesOrRemapping) {
    zebtest::WriteFile(Path("in.zeb"), Library());
    zebtest::WriteFile(Path("new.palette"), GetParam().file);

    // Both runs write to a file of their own, so the second one starts from the same in.zeb as the
    // first.
    ProgramRun keep = Zebtool("set-palette " + Quoted("in.zeb") + " " + Quoted("new.palette") + " " +
                              Quoted("kept.zeb") + " --keep-indices");
    ASSERT_EQ(keep.status, 0) << keep.err;
    const Saved kept = Read("kept.zeb");
    EXPECT_EQ(kept.pixels, (Bytes{1, 2, 3, 4, 4, 0, 1, 1}));
    // Blue, red and green from the file, then black in slot 3. A full 255 is stored as 63.
    EXPECT_EQ(Bytes(kept.palette.begin(), kept.palette.begin() + 12), (Bytes{0, 0, 63, 63, 0, 0, 0, 63, 0, 0, 0, 0}));
    EXPECT_EQ(kept.palette[3 * 255], 0) << "past the file's colours: black";

    ProgramRun remap = Zebtool("set-palette " + Quoted("in.zeb") + " " + Quoted("new.palette") + " " +
                               Quoted("remapped.zeb") + " --remap");
    ASSERT_EQ(remap.status, 0) << remap.err;
    const Saved remapped = Read("remapped.zeb");
    // The mode decides only what happens to the pixels; the palette stored is the same in both.
    EXPECT_EQ(remapped.palette, kept.palette);
    // Red 1 -> 1, green 2 -> 2, blue 3 -> 0; yellow ties red and green: red;
    // black 0 nearest blue, red and green alike: blue at 0 (the black slots
    // past the file's colours are never chosen).
    EXPECT_EQ(remapped.pixels, (Bytes{1, 2, 0, 1, 1, 0, 1, 1}));
}

// Makes a separate test of each form, so a failure names the form.
INSTANTIATE_TEST_SUITE_P(Forms, EachPaletteForm, ::testing::ValuesIn(EveryForm()),
                         [](const auto& info) { return zebtest::CaseName(info.param.name); });

// Stored palettes of every six-bit value, exported in each form and loaded
// back keeping the indices: the same file, byte for byte.
TEST_F(PaletteCommands, ExportThenLoadGivesBackTheStoredPalette) {
    FileBuilder b;
    b.Text("ZEB");
    // Since 7 is odd, green too runs through all 64 values. Slots k and k + 64 hold the same
    // colour, so an export or load that merged equal colours would move the later ones and fail
    // here.
    for (int k = 0; k < 256; ++k) b.Raw({std::uint8_t(k % 64), std::uint8_t((k * 7) % 64), std::uint8_t(63 - k % 64)});
    zebtest::WriteFile(Path("all.zeb"), b.Word(1).Entry(2, 1, {0, 255}).bytes);
    for (const char* format : {"gpl", "pal", "hex", "act"}) {
        SCOPED_TRACE(format);
        const std::string exported = std::string("all.") + format;
        ProgramRun out = Zebtool("palette " + Quoted("all.zeb") + " --format " + format);
        ASSERT_EQ(out.status, 0) << out.err;
        // The output is copied byte for byte, because act is a binary form and may hold zero bytes
        // and line breaks.
        zebtest::WriteFile(Path(exported), Bytes(out.out.begin(), out.out.end()));
        // The exported palette goes back into the library it came from, so any difference in the
        // result comes from the export or the load.
        ProgramRun back = Zebtool("set-palette " + Quoted("all.zeb") + " " + Quoted(exported) + " " + Quoted("back.zeb") +
                                  " --keep-indices");
        ASSERT_EQ(back.status, 0) << back.err;
        EXPECT_TRUE(zebtest::ReadFile(Path("back.zeb")) == zebtest::ReadFile(Path("all.zeb")));
    }
}

TEST_F(PaletteCommands, SortAndCompactInPlaceKeepEveryPixelsColour) {
    // Entries that use slots spread over the palette; slots k and k + 64 hold
    // one colour, so 8 of the 41 used slots repeat another's.
    FileBuilder b;
    b.Text("ZEB");
    // All three components repeat after 64 slots, while blue alone tells any 64 neighbours apart.
    for (int k = 0; k < 256; ++k) b.Raw({std::uint8_t((k * 5) % 64), std::uint8_t((k * 13) % 64), std::uint8_t(k % 64)});
    Bytes columns;
    // Uses slots 1, 7, 13 and so on up to 235. The repeats are 192 apart: 1 and 193, up to 43 and
    // 235. Slot 250 of the second entry repeats none, so 41 - 8 = 33 colours remain.
    for (int k = 0; k < 40; ++k) columns.push_back(std::uint8_t(k * 6 + 1));
    zebtest::WriteFile(Path("lib.zeb"), b.Word(2).Entry(8, 5, columns).Entry(3, 1, {7, 7, 250}).bytes);
    // Taken once, before the first command. The four commands run one after another on the same
    // file, and each result has to match this first look.
    const auto look = Look("lib.zeb");
    for (const char* command : {"sort-palette %s %s --by hue", "sort-palette %s %s --by lightness",
                                "sort-palette %s %s --by usage", "compact %s %s"}) {
        SCOPED_TRACE(command);
        const Bytes before = zebtest::ReadFile(Path("lib.zeb"));
        char line[512];
        // The same path is given as source and target, which makes the change in place.
        std::snprintf(line, sizeof line, command, Quoted("lib.zeb").c_str(), Quoted("lib.zeb").c_str());
        ProgramRun run = Zebtool(line);
        ASSERT_EQ(run.status, 0) << run.err;
        // Without this check, a command that did nothing would pass, since the look would stay the
        // same.
        EXPECT_FALSE(zebtest::ReadFile(Path("lib.zeb")) == before) << "the order changed";
        EXPECT_EQ(Look("lib.zeb"), look);
    }
    // After compact the 33 used colours come first.
    ProgramRun usage = Zebtool("usage " + Quoted("lib.zeb"));
    ASSERT_EQ(usage.status, 0) << usage.err;
    std::istringstream lines(usage.out);
    int index, used = 0;
    unsigned long long count;
    std::string colour;
    for (int k = 0; k < 256; ++k) {
        ASSERT_TRUE(lines >> index >> count >> colour) << k;
        EXPECT_EQ(index, k);
        // Used slots have to run from 0 to 32 without a gap. A repeated colour that was not merged
        // would make a 34th slot show a count.
        EXPECT_EQ(count > 0, k < 33) << k;
        used += count > 0;
    }
    EXPECT_EQ(used, 33);
}

TEST_F(PaletteCommands, UsagePrintsEveryIndexWithItsCountAndFullRangeColour) {
    zebtest::WriteFile(Path("in.zeb"), Library());
    ProgramRun run = Zebtool("usage " + Quoted("in.zeb"));
    ASSERT_EQ(run.status, 0) << run.err;
    // The counts add up to the 8 pixels of the entry, and index 0 is listed like any other.
    std::string want = "0 1 #000000\n1 3 #ff0000\n2 1 #00ff00\n3 1 #0000ff\n4 2 #ffff00\n";
    // Unused slots are printed too, with a count of 0. Their stored grey of 32 comes out as 130,
    // or 82 in hex.
    for (int k = 5; k < 256; ++k) want += std::to_string(k) + " 0 #828282\n";
    EXPECT_EQ(run.out, want);
}

TEST_F(PaletteCommands, FailuresNameTheFileAndWriteNothing) {
    zebtest::WriteFile(Path("in.zeb"), Library());
    zebtest::WriteFile(Path("bad.gpl"), Text("GIMP Palette\n1 2 3\n1 2\n"));
    ProgramRun bad = Zebtool("set-palette " + Quoted("in.zeb") + " " + Quoted("bad.gpl") + " " + Quoted("out.zeb") +
                             " --remap");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "zebtool: " + Path("bad.gpl").string() +
                           ", line 3: expected a colour: red, green and blue from 0 to 255, then its name.\n");
    EXPECT_FALSE(std::filesystem::exists(Path("out.zeb")));

    ProgramRun missing = Zebtool("set-palette " + Quoted("in.zeb") + " " + Quoted("none.pal") + " " +
                                 Quoted("out.zeb") + " --remap");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("none.pal"), std::string::npos) << missing.err;
    EXPECT_FALSE(std::filesystem::exists(Path("out.zeb")));

    // In turn: no mode, an unknown mode, an unknown sort order, none at all, no output file, no
    // arguments, and a format that palette does not write. The first two name the broken bad.gpl
    // and still give 2, not 1, so the options are checked before the palette is read.
    for (const std::string& arguments :
         {"set-palette " + Quoted("in.zeb") + " " + Quoted("bad.gpl") + " " + Quoted("out.zeb"),
          "set-palette " + Quoted("in.zeb") + " " + Quoted("bad.gpl") + " " + Quoted("out.zeb") + " --both",
          "sort-palette " + Quoted("in.zeb") + " " + Quoted("out.zeb") + " --by colour",
          "sort-palette " + Quoted("in.zeb") + " " + Quoted("out.zeb"), "compact " + Quoted("in.zeb"),
          std::string("usage"), "palette " + Quoted("in.zeb") + " --format png"}) {
        SCOPED_TRACE(arguments);
        ProgramRun run = Zebtool(arguments);
        EXPECT_EQ(run.status, 2);
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // a beginning.
        EXPECT_EQ(run.err.rfind("usage: zebtool ", 0), 0u) << run.err;
    }
}

}  // namespace
