// zebtool slice: sheets cut into libraries, by a grid or by a frame list
// (our own, and the array and hash forms other sprite tools write).
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/desktop/PngWriter.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/zebtool_run.h"

using zebtest::Bytes;
using zebtest::FileBuilder;
using zebtest::ProgramRun;

namespace {

// A palette of 16 distinct colours, as a PNG's PLTE holds it.
Bytes Palette16() {
    Bytes rgb;
    // Index 15 gives 240, 15 and 75, so nothing overflows a byte. The red value alone already
    // tells the sixteen colours apart.
    for (int k = 0; k < 16; ++k) rgb.insert(rgb.end(), {std::uint8_t(k * 16), std::uint8_t(255 - k * 16), std::uint8_t(k * 5)});
    return rgb;
}

// One byte per pixel, without padding between rows, so indices must hold width * height bytes
// before Fill is called.
struct Picture {
    int width, height;
    Bytes indices;  // top row first
    // The callback gets coordinates counted from the rectangle's own corner, not the picture's.
    // Nothing is clipped: the rectangle has to lie inside the picture.
    void Fill(int x, int y, int w, int h, const std::function<std::uint8_t(int, int)>& at) {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) indices[std::size_t((y + j) * width + x + i)] = at(i, j);
    }
};

// Entries reads a library through the document class, so results are compared as sizes and pixels,
// whatever the bytes of the file; WritePng makes the sheets to cut.
class SliceTest : public zebtest::ZebtoolFixture {
protected:
    // The entries of a library: each one's size and pixels.
    struct Entry {
        int width, height;
        Bytes pixels;
        // Lets whole vectors of entries be compared in one check, sizes as well as pixels.
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    std::vector<Entry> Entries(const std::string& name) {
        CZEBkitDoc doc;
        zebtest::LoadFromBytes(doc, zebtest::ReadFile(Path(name)));
        std::vector<Entry> entries;
        for (int k = 0; k < int(doc.m_bitmaps.GetSize()); ++k) {
            const gdi::HBITMAP b = doc.m_bitmaps[k]->GetSafeHandle();
            // Size and pixels are taken into the entry here, while the bitmap still exists; the
            // document drops its contents only after the loop.
            entries.push_back({int(zebtest::SizeOf(b).cx), int(zebtest::SizeOf(b).cy), zebtest::PixelsOf(b)});
        }
        doc.DeleteContents();
        return entries;
    }
    // The PNG has just the sixteen colours of Palette16, so the picture's indices must stay below
    // 16. A transparent of -1 leaves none marked.
    void WritePng(const std::string& name, const Picture& p, int transparent = -1) {
        zebtest::WriteFile(Path(name), png::EncodeIndexed(std::uint32_t(p.width), std::uint32_t(p.height), p.indices,
                                                          Palette16(), transparent));
    }
};

// Cell (r, c) of the grid holds index 1 + (4r + c + i + j) % 14 at (i, j): never 0 or 15.
std::uint8_t CellPixel(int cell, int i, int j) { return std::uint8_t(1 + (cell + i + j) % 14); }

// 4 x 3 cells of 5 x 4 pixels, 2 apart, 3 from the edges; cell 6 holds only
// the background.
Picture Grid(std::uint8_t background) {
    constexpr int w = 5, h = 4, spacing = 2, margin = 3;
    // 6 + 20 + 6 = 32 pixels wide and 6 + 12 + 4 = 22 high.
    Picture p{2 * margin + 4 * w + 3 * spacing, 2 * margin + 3 * h + 2 * spacing, {}};
    // Margins, gaps and the left-out cell all keep this background, because only the other cells
    // are filled afterwards.
    p.indices.assign(std::size_t(p.width * p.height), background);
    // Cells are numbered row by row, four to a row: cell 6 is row 1, column 2, with its corner at
    // 3 + 2 * 7 = 17, 3 + 1 * 6 = 9.
    for (int cell = 0; cell < 12; ++cell)
        if (cell != 6)
            p.Fill(margin + (cell % 4) * (w + spacing), margin + (cell / 4) * (h + spacing), w, h,
                   [&](int i, int j) { return CellPixel(cell, i, j); });
    return p;
}

TEST_F(SliceTest, GridRowByRowLeavingOutEmptyCells) {
    WritePng("sheet.png", Grid(0));
    // The same cells on a background of index 15, which the PNG marks as transparent. Cell 6 must
    // count as empty here too, although its pixels are not 0.
    Picture transparent = Grid(15);
    WritePng("clear.png", transparent, 15);
    zebtest::BmpSpec bmp;
    bmp.width = transparent.width;
    bmp.height = transparent.height;
    bmp.clrUsed = 16;
    // The same values as in Palette16, so the BMP shows the picture of sheet.png in another
    // format.
    for (int k = 0; k < 16; ++k) bmp.colours.push_back({std::uint8_t(k * 16), std::uint8_t(255 - k * 16), std::uint8_t(k * 5)});
    const Picture zero = Grid(0);
    // The BMP builder takes the picture as separate rows, so the flat indices are cut at every
    // width, top row first.
    std::vector<Bytes> rows;
    for (int y = 0; y < zero.height; ++y)
        rows.emplace_back(zero.indices.begin() + y * zero.width, zero.indices.begin() + (y + 1) * zero.width);
    bmp.pixels = zebtest::Rows8(zero.width, rows);
    zebtest::WriteFile(Path("sheet.bmp"), zebtest::BuildBmp(bmp));

    struct Case {
        const char* sheet;
        const char* options;
        int entries;
    };
    // Twelve cells less the empty one give 11 entries; only --keep-empty keeps all 12.
    for (const Case& c : {Case{"sheet.png", "", 11}, Case{"clear.png", "", 11}, Case{"sheet.bmp", "", 11},
                          Case{"sheet.png", " --keep-empty", 12}}) {
        SCOPED_TRACE(std::string(c.sheet) + c.options);
        ProgramRun run = Zebtool("slice " + Quoted(c.sheet) + " 5 4 " + Quoted("out.zeb") + " --spacing 2 --margin 3" +
                                 c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<Entry> entries = Entries("out.zeb");
        // An ASSERT, since the loop below indexes the entries up to the expected count.
        ASSERT_EQ(int(entries.size()), c.entries);
        // k counts entries and cell counts places in the grid. They agree up to 5; once the empty
        // cell is left out, entry 6 is cell 7 and the last entry, 10, is cell 11.
        for (int k = 0, cell = 0; k < c.entries; ++k, ++cell) {
            if (cell == 6 && c.entries == 11) ++cell;
            EXPECT_EQ(entries[std::size_t(k)].width, 5);
            EXPECT_EQ(entries[std::size_t(k)].height, 4);
            Bytes want;
            // Cell 6 gets here only with --keep-empty, and then holds the sheet's background,
            // index 0.
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 5; ++i) want.push_back(cell == 6 ? 0 : CellPixel(cell, i, j));
            EXPECT_EQ(entries[std::size_t(k)].pixels, want) << "entry " << k << ", cell " << cell;
        }
    }
}

// A sheet and its frame list sliced again give back the library's entries;
// without a transparent index, byte for byte the same library.
TEST_F(SliceTest, SheetThenSliceGivesTheSameEntries) {
    FileBuilder b;
    b.Header(FileBuilder::Palette::Distinct).Word(5);
    const int sizes[5][2] = {{3, 2}, {5, 4}, {1, 1}, {4, 3}, {2, 6}};
    for (int k = 0; k < 5; ++k)
        b.Entry(unsigned(sizes[k][0]), unsigned(sizes[k][1]),
                FileBuilder::PatternColumns(unsigned(sizes[k][0]), unsigned(sizes[k][1]), k * 3));
    zebtest::WriteFile(Path("lib.zeb"), b.bytes);
    // Read with the same function as the result later, so both sides of the comparison are formed
    // alike.
    const std::vector<Entry> original = Entries("lib.zeb");
    for (const char* options : {"", "--packed --padding 2", "--columns 2 --padding 1", "--columns 3 --transparent 5"}) {
        SCOPED_TRACE(options);
        ASSERT_EQ(Zebtool("sheet " + Quoted("lib.zeb") + " " + Quoted("s.png") + " " + options).status, 0);
        // Only the frame list is passed; slice has to find the picture through the image name in
        // its meta. Cell size, spacing and margin are not given either, as the frames say where
        // everything lies.
        ProgramRun run = Zebtool("slice " + Quoted("s.json") + " " + Quoted("again.zeb"));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, Path("again.zeb").string() + ": 5 entries\n");
        // Packing may place the entries anywhere in the sheet, but the list keeps them in library
        // order, and so must the new library.
        EXPECT_EQ(Entries("again.zeb"), original);
        if (std::string(options).find("--transparent") == std::string::npos) {
            EXPECT_TRUE(zebtest::ReadFile(Path("again.zeb")) == b.bytes) << "the same library file";
        }
    }
}

// The array form with a trimmed frame, and the hash form, as sprite tools
// write them: frames in the order of the text.
TEST_F(SliceTest, FrameListsOfOtherTools) {
    Picture p{8, 4, Bytes(32, 0)};
    p.Fill(0, 0, 3, 2, [](int i, int j) { return std::uint8_t(1 + i + 3 * j); });  // 1..6
    // The rows of this block are 7 8 9 10, then 8 9 10 7, and so on, each shifted by one, so a
    // frame read from the wrong row gives other pixels.
    p.Fill(4, 0, 4, 4, [](int i, int j) { return std::uint8_t(7 + (i + j) % 4); });
    WritePng("atlas.png", p);
    // The first frame listed lies to the right of the second, so taking frames by their place in
    // the sheet would swap the entries.
    const std::string array = R"({"frames": [
        {"filename": "walk-1.png", "frame": {"x": 4, "y": 0, "w": 4, "h": 4}, "rotated": false, "trimmed": false,
         "spriteSourceSize": {"x": 0, "y": 0, "w": 4, "h": 4}, "sourceSize": {"w": 4, "h": 4}},
        {"filename": "walk-2.png", "frame": {"x": 0, "y": 0, "w": 3, "h": 2}, "rotated": false, "trimmed": true,
         "spriteSourceSize": {"x": 1, "y": 2, "w": 3, "h": 2}, "sourceSize": {"w": 5, "h": 4}}],
      "meta": {"app": "http://www.codeandweb.com/texturepacker", "image": "atlas.png", "format": "RGBA8888",
               "size": {"w": 8, "h": 4}, "scale": "1"}})";
    // The names are out of alphabetical order on purpose of the check: a reader that sorts the
    // keys would put "a 1" first and fail the comparisons below.
    const std::string hash = R"({"frames": {
        "b 0.aseprite": {"frame": {"x": 0, "y": 0, "w": 3, "h": 2}, "rotated": false, "trimmed": false,
                         "spriteSourceSize": {"x": 0, "y": 0, "w": 3, "h": 2}, "sourceSize": {"w": 3, "h": 2}, "duration": 100},
        "a 1.aseprite": {"frame": {"x": 4, "y": 1, "w": 2, "h": 3}, "rotated": false, "trimmed": false,
                         "spriteSourceSize": {"x": 0, "y": 0, "w": 2, "h": 3}, "sourceSize": {"w": 2, "h": 3}, "duration": 100}},
      "meta": {"app": "https://www.aseprite.org/", "version": "1.3", "image": "atlas.png", "format": "I8",
               "size": {"w": 8, "h": 4}, "frameTags": []}})";
    zebtest::WriteText(Path("array.json"), array);
    zebtest::WriteText(Path("hash.json"), hash);

    ASSERT_EQ(Zebtool("slice " + Quoted("array.json") + " " + Quoted("a.zeb")).status, 0);
    std::vector<Entry> a = Entries("a.zeb");
    ASSERT_EQ(a.size(), 2u);
    // The whole right-hand block, row by row.
    EXPECT_EQ(a[0], (Entry{4, 4, {7, 8, 9, 10, 8, 9, 10, 7, 9, 10, 7, 8, 10, 7, 8, 9}}));
    // Trimmed: the frame back at (1, 2) of its 5 x 4 source, the background around it.
    EXPECT_EQ(a[1], (Entry{5, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 4, 5, 6, 0}}));

    ASSERT_EQ(Zebtool("slice " + Quoted("hash.json") + " " + Quoted("h.zeb")).status, 0);
    std::vector<Entry> h = Entries("h.zeb");
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0], (Entry{3, 2, {1, 2, 3, 4, 5, 6}}));
    // The frame starts one row down in the right-hand block, so its rows are 8 9, 9 10 and 10 7.
    EXPECT_EQ(h[1], (Entry{2, 3, {8, 9, 9, 10, 10, 7}}));
}

TEST_F(SliceTest, RefusalsWriteNothing) {
    // The sheet exists and is readable, so the refusals of lists naming it come from the list
    // itself.
    WritePng("atlas.png", Picture{8, 4, Bytes(32, 1)});
    // Wraps one frame in an otherwise complete list, leaving the frame as the only thing that can
    // be wrong.
    auto list = [](const std::string& frame) {
        return R"({"frames": [)" + frame + R"(], "meta": {"image": "atlas.png"}})";
    };
    struct Case {
        std::string json;
        std::string error;
    };
    // The first frame reaches x = 6 + 4 = 10 in a sheet 8 wide. A frame without a file name is
    // reported by number alone, one with a name as "frame 0 (r)". The last list is sound but names
    // a picture that does not exist.
    for (const Case& c : {
             Case{list(R"({"frame": {"x": 6, "y": 0, "w": 4, "h": 4}})"),
                  "frame 0: the frame 4 x 4 at 6,0 is not inside the sheet's 8 x 4 pixels"},
             Case{list(R"({"filename": "r", "frame": {"x": 0, "y": 0, "w": 4, "h": 2}, "rotated": true})"),
                  "frame 0 (r): rotated frames are not read; write the sheet without rotation"},
             Case{list(R"({"frame": {"x": 0, "y": 0, "w": 1.5, "h": 2}})"),
                  "frame 0: \"w\" is not a number of pixels from 0 to 65535"},
             Case{R"({"frames": [], "meta": {}})", "not a frame list: no \"meta\": {\"image\": ...}"},
             Case{R"({"frames": [)", "not a frame list: "},
             Case{R"({"frames": [], "meta": {"image": "missing.png"}})", Path("missing.png").string() + " was not found."},
         }) {
        SCOPED_TRACE(c.json);
        zebtest::WriteText(Path("s.json"), c.json);
        ProgramRun run = Zebtool("slice " + Quoted("s.json") + " " + Quoted("out.zeb"));
        EXPECT_EQ(run.status, 1);
        // Searched for within the output, because the message may carry more text around it.
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        // Checked after each run, so the trace names the list that left a file behind.
        EXPECT_FALSE(std::filesystem::exists(Path("out.zeb")));
    }
    // The command is well formed and only the picture shows that a cell 9 wide does not fit, hence
    // status 1 and not the usage text.
    ProgramRun big = Zebtool("slice " + Quoted("atlas.png") + " 9 4 " + Quoted("out.zeb"));
    EXPECT_EQ(big.status, 1);
    EXPECT_NE(big.err.find("the sheet's 8 x 4 pixels hold no cell of 9 x 4"), std::string::npos) << big.err;
    // In turn: a cell of width 0, a missing height, a grid option with a frame list, an option
    // without its value and an unknown option.
    for (const char* arguments : {"atlas.png 0 4 out.zeb", "atlas.png 4 out.zeb", "s.json out.zeb --margin 1",
                                  "atlas.png 4 4 out.zeb --spacing", "atlas.png 4 4 out.zeb --frob"}) {
        SCOPED_TRACE(arguments);
        ProgramRun run = Zebtool(std::string("slice ") + arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("usage: zebtool slice", 0), 0u) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("out.zeb")));
}

}  // namespace
