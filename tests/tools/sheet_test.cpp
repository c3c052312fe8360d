// zebtool sheet: the picture read back with libpng, its PLTE and tRNS
// chunks, and the JSON frame list field by field.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/graphics/FullRange.h"
#include "library/Json.h"
#include "platform/desktop/PngReader.h"
#include "tests/support/zebtool_run.h"

using zebtest::Bytes;
using zebtest::FileBuilder;
using zebtest::ProgramRun;

namespace {

// An entry's size in pixels, width first; the tests fill it by position, as in {3, 2}.
struct Size {
    int w, h;
};

// The chunks of a PNG file by type (the last of each type).
std::map<std::string, Bytes> Chunks(const Bytes& file) {
    std::map<std::string, Bytes> chunks;
    // The walk starts after the 8 bytes of the PNG signature. A chunk takes 12 bytes besides its
    // data: length, type and checksum, four each. The loop condition keeps the reads of length and
    // type inside the file.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        // The length is big-endian: the bytes 0, 0, 3, 0 give 768, the size of a full PLTE.
        const std::size_t length = std::size_t(file[at]) << 24 | std::size_t(file[at + 1]) << 16 |
                                   std::size_t(file[at + 2]) << 8 | file[at + 3];
        const std::string type(file.begin() + long(at) + 4, file.begin() + long(at) + 8);
        // A length that runs past the end of the file stops the walk; the chunks found before it
        // are still returned.
        if (at + 12 + length > file.size()) break;
        chunks[type] = Bytes(file.begin() + long(at) + 8, file.begin() + long(at + 8 + length));
        at += 12 + length;
    }
    return chunks;
}

// Answers -1 when either name is absent or the value is no number. No valid size or position is
// negative, so a missing field fails the comparisons instead of crashing the test. A fraction is
// cut off, so 1.5 would read as 1.
int Number(const json::Value& object, const char* outer, const char* inner) {
    const json::Value* o = object.Find(outer);
    const json::Value* v = o ? o->Find(inner) : nullptr;
    return v && v->IsNumber() ? int(v->AsNumber()) : -1;
}

// MakeLibrary must run before CheckSheet: it writes lib.zeb and leaves the sizes in m_sizes, which
// CheckSheet takes as the truth about the entries. CheckSheet then runs the tool, compares
// picture, chunks and frame list with each other and with those sizes, and hands the frames back
// for tests that look at the arrangement.
class SheetTest : public zebtest::ZebtoolFixture {
protected:
    // lib.zeb with the distinct palette; entry k of size sizes[k] holds the pattern seeded k.
    void MakeLibrary(const std::vector<Size>& sizes) {
        m_sizes = sizes;
        FileBuilder b;
        b.Header(FileBuilder::Palette::Distinct).Word(unsigned(sizes.size()));
        for (std::size_t k = 0; k < sizes.size(); ++k)
            b.Entry(unsigned(sizes[k].w), unsigned(sizes[k].h),
                    FileBuilder::PatternColumns(unsigned(sizes[k].w), unsigned(sizes[k].h), int(k)));
        zebtest::WriteFile(Path("lib.zeb"), b.bytes);
    }
    // Must give the same byte as the builder's pattern with the entry's number as seed. Entry 2 at
    // (3, 1) holds 21 + 13 + 2 = 36; larger sums wrap at 256.
    static std::uint8_t Pixel(std::size_t entry, int x, int y) { return std::uint8_t(x * 7 + y * 13 + int(entry)); }

    // Runs sheet with the options and checks everything every sheet must be;
    // answers the frames.
    std::vector<json::Value> CheckSheet(const std::string& options, int padding, int transparent) {
        // Padding and transparent repeat what the options ask for, since the options are not
        // parsed here; a transparent of -1 means that none was asked for.
        ProgramRun run = Zebtool("sheet " + Quoted("lib.zeb") + " " + Quoted("s.png") + " " + options);
        EXPECT_EQ(run.status, 0) << run.err;
        // Only the picture is named on the command line; the frame list takes its name with the
        // ending changed.
        EXPECT_EQ(run.out, Path("s.png").string() + "\n" + Path("s.json").string() + "\n");
        const Bytes file = zebtest::ReadFile(Path("s.png"));
        const png::DecodedPng picture = png::DecodePng(file);
        EXPECT_TRUE(picture.indexed);
        const std::map<std::string, Bytes> chunks = Chunks(file);

        // The whole palette, in order, at full range.
        const Bytes plte = chunks.count("PLTE") ? chunks.at("PLTE") : Bytes{};
        EXPECT_EQ(plte.size(), 768u);
        // A failed EXPECT does not stop the function, so the size is tested again in the loop
        // condition to keep the reads inside plte.
        for (std::size_t k = 0; k < 256 && plte.size() == 768; ++k) {
            // The six-bit components follow from the index: 70 gives red 6, green 21 and blue 350
            // & 63 = 30. Red holds the low six bits of the index and green the upper two, so no
            // two indices share a colour and a swapped pair shows up.
            EXPECT_EQ(plte[3 * k], FullRange(std::uint8_t((k & 63) << 2))) << k;
            EXPECT_EQ(plte[3 * k + 1], FullRange(std::uint8_t(((k >> 6) * 21) << 2))) << k;
            EXPECT_EQ(plte[3 * k + 2], FullRange(std::uint8_t(((k * 5) & 63) << 2))) << k;
        }
        if (transparent < 0) {
            EXPECT_EQ(chunks.count("tRNS"), 0u);
        } else {
            const Bytes trns = chunks.count("tRNS") ? chunks.at("tRNS") : Bytes{};
            // PNG lets tRNS end early and takes the colours after its end as opaque. It has to
            // reach the transparent index but need not be 256 long.
            EXPECT_GT(trns.size(), std::size_t(transparent));
            for (std::size_t k = 0; k < trns.size(); ++k) EXPECT_EQ(trns[k], k == std::size_t(transparent) ? 0 : 255);
        }

        const json::Value list = json::Parse(zebtest::ReadText(Path("s.json")));
        const json::Value* meta = list.Find("meta");
        EXPECT_TRUE(meta && meta->IsObject());
        // The ASSERT macros need a function that returns void, so the checks here are EXPECTs and
        // an explicit return guards what would follow a null pointer.
        if (!meta) return {};
        EXPECT_EQ(meta->Find("app")->AsString(), "ZEBkit zebtool");
        EXPECT_FALSE(meta->Find("version")->AsString().empty());
        // The bare file name, without a folder.
        EXPECT_EQ(meta->Find("image")->AsString(), "s.png");
        EXPECT_EQ(meta->Find("format")->AsString(), "I8");
        EXPECT_EQ(Number(*meta, "size", "w"), int(picture.width));
        EXPECT_EQ(Number(*meta, "size", "h"), int(picture.height));

        const json::Value* frames = list.Find("frames");
        EXPECT_TRUE(frames && frames->IsArray());
        // With another number of frames the loop below would pair frames with the wrong sizes or
        // read past the end.
        if (!frames || frames->Elements().size() != m_sizes.size()) {
            ADD_FAILURE() << "frames";
            return {};
        }
        const int width = int(picture.width), height = int(picture.height);
        // One flag per pixel, row by row. The frames mark what they own, and what stays unmarked
        // must be fill.
        std::vector<bool> covered(std::size_t(width) * std::size_t(height), false);
        for (std::size_t k = 0; k < m_sizes.size(); ++k) {
            const json::Value& f = frames->Elements()[k];
            char name[24];
            std::snprintf(name, sizeof name, "%04zu", k);
            EXPECT_EQ(f.Find("filename")->AsString(), name);
            const int x = Number(f, "frame", "x"), y = Number(f, "frame", "y");
            EXPECT_EQ(Number(f, "frame", "w"), m_sizes[k].w);
            EXPECT_EQ(Number(f, "frame", "h"), m_sizes[k].h);
            // Nothing is trimmed, so the source size equals the frame size.
            EXPECT_EQ(Number(f, "sourceSize", "w"), m_sizes[k].w);
            EXPECT_EQ(Number(f, "sourceSize", "h"), m_sizes[k].h);
            // Inside the picture with the padding around it.
            EXPECT_GE(x, padding);
            EXPECT_GE(y, padding);
            EXPECT_LE(x + m_sizes[k].w + padding, width);
            EXPECT_LE(y + m_sizes[k].h + padding, height);
            // The checks above only record a failure. A frame outside the picture, or one whose
            // position came back as -1, has to be skipped before its pixels are indexed.
            if (x < 0 || y < 0 || x + m_sizes[k].w > width || y + m_sizes[k].h > height) continue;
            // The entry's indices, unchanged.
            for (int j = 0; j < m_sizes[k].h; ++j)
                for (int i = 0; i < m_sizes[k].w; ++i) {
                    const std::size_t at = std::size_t(y + j) * std::size_t(width) + std::size_t(x + i);
                    EXPECT_EQ(picture.indices[at], Pixel(k, i, j)) << "entry " << k << " at " << i << "," << j;
                    covered[at] = true;
                }
            // Never closer than the padding to another frame.
            for (std::size_t o = 0; o < k; ++o) {
                const json::Value& g = frames->Elements()[o];
                const int gx = Number(g, "frame", "x"), gy = Number(g, "frame", "y");
                const bool apart = x >= gx + m_sizes[o].w + padding || gx >= x + m_sizes[k].w + padding ||
                                   y >= gy + m_sizes[o].h + padding || gy >= y + m_sizes[k].h + padding;
                EXPECT_TRUE(apart) << "frames " << o << " and " << k;
            }
        }
        const std::uint8_t fill = std::uint8_t(transparent < 0 ? 0 : transparent);
        // Counted first and checked once, so a wrong fill gives one failure and not one for each
        // pixel.
        std::size_t wrongFill = 0;
        for (std::size_t at = 0; at < covered.size(); ++at)
            if (!covered[at] && picture.indices[at] != fill) ++wrongFill;
        EXPECT_EQ(wrongFill, 0u) << "pixels between the frames not filled with " << int(fill);
        return frames->Elements();
    }

    std::vector<Size> m_sizes;
};

TEST_F(SheetTest, ArrangementsPaddingAndTransparency) {
    // Apart from the single pixel, no entry is square, so width and height taken for each other
    // would be noticed.
    MakeLibrary({{3, 2}, {5, 4}, {1, 1}, {4, 3}, {2, 6}});
    struct Case {
        const char* options;
        int padding, transparent;
    };
    // The transparent indices include 0 and 255, the two ends of the range.
    for (const Case& c : {Case{"", 0, -1}, Case{"--padding 2", 2, -1}, Case{"--columns 2", 0, -1},
                          Case{"--columns 3 --padding 1 --transparent 7", 1, 7}, Case{"--packed", 0, -1},
                          Case{"--packed --padding 3 --transparent 0", 3, 0}, Case{"--transparent 255", 0, 255}}) {
        SCOPED_TRACE(c.options);
        CheckSheet(c.options, c.padding, c.transparent);
    }
}

TEST_F(SheetTest, RowsAndColumnsGoLeftToRight) {
    MakeLibrary({{3, 2}, {5, 4}, {1, 1}, {4, 3}, {2, 6}});
    const auto row = CheckSheet("--padding 1", 1, -1);
    ASSERT_EQ(row.size(), 5u);
    // Without a column count all entries stand in one row. Its y is 1 because the padding also
    // runs along the top edge.
    for (std::size_t k = 1; k < row.size(); ++k) {
        EXPECT_EQ(Number(row[k], "frame", "y"), 1);
        EXPECT_GT(Number(row[k], "frame", "x"), Number(row[k - 1], "frame", "x"));
    }
    const auto grid = CheckSheet("--columns 2", 0, -1);
    ASSERT_EQ(grid.size(), 5u);
    // Two columns place the entries as 0 1, 2 3 and 4, so 0, 2 and 4 share a left edge, even
    // though 4 is alone in its row.
    EXPECT_EQ(Number(grid[0], "frame", "y"), Number(grid[1], "frame", "y"));
    EXPECT_GT(Number(grid[1], "frame", "x"), Number(grid[0], "frame", "x"));
    EXPECT_EQ(Number(grid[2], "frame", "x"), Number(grid[0], "frame", "x"));
    EXPECT_GT(Number(grid[2], "frame", "y"), Number(grid[0], "frame", "y"));
    EXPECT_EQ(Number(grid[4], "frame", "x"), Number(grid[0], "frame", "x"));
}

TEST_F(SheetTest, PackedIsNearSquare) {
    std::vector<Size> sizes;
    // Widths run from 1 to 13 and heights from 1 to 11, in a mixed but fixed order: entry 1 is 8 x
    // 6, entry 2 is 2 x 11.
    for (int k = 0; k < 40; ++k) sizes.push_back({1 + (k * 7) % 13, 1 + (k * 5) % 11});
    MakeLibrary(sizes);
    CheckSheet("--packed --padding 1", 1, -1);
    const png::DecodedPng picture = png::DecodePng(zebtest::ReadFile(Path("s.png")));
    // Neither side may be more than twice the other.
    EXPECT_LE(picture.width, 2 * picture.height);
    EXPECT_LE(picture.height, 2 * picture.width);
    std::size_t area = 0;
    // Each entry counts with one pixel of padding to its right and below, so 8 x 6 counts as 9 * 7
    // = 63. The picture may take up to twice the sum, which bounds the waste without fixing one
    // packing.
    for (const Size& s : sizes) area += std::size_t(s.w + 1) * std::size_t(s.h + 1);
    EXPECT_LE(std::size_t(picture.width) * picture.height, 2 * area);
}

TEST_F(SheetTest, RefusalsWriteNothing) {
    MakeLibrary({{3, 2}});
    for (const char* options : {"--columns 0", "--columns 2 --packed", "--transparent 256", "--padding -1",
                                "--padding", "--frobnicate"}) {
        SCOPED_TRACE(options);
        ProgramRun run = Zebtool("sheet " + Quoted("lib.zeb") + " " + Quoted("s.png") + " " + options);
        EXPECT_EQ(run.status, 2);
        // A result of 0 from rfind with position 0 means that the text starts with the usage line.
        EXPECT_EQ(run.err.rfind("usage: zebtool sheet", 0), 0u) << run.err;
    }
    // A file of no bytes loads as a library without entries. The arguments are valid, so this is
    // status 1 with a message, not the usage text.
    zebtest::WriteFile(Path("empty.zeb"), {});
    ProgramRun empty = Zebtool("sheet " + Quoted("empty.zeb") + " " + Quoted("s.png"));
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "zebtool: " + Path("empty.zeb").string() + ": the library has no entries\n");
    // Checked once at the end, as every run above names the same output.
    EXPECT_FALSE(std::filesystem::exists(Path("s.png")));
    EXPECT_FALSE(std::filesystem::exists(Path("s.json")));
}

}  // namespace
