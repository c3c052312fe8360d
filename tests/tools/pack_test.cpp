// zebtool pack and unpack, run as the built program on real files.
#include "library/BmpReader.h"
#include "tests/support/library_test.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/zebtool_run.h"

using zebtest::ProgramRun;
using zebtest::ZebtoolFixture;

namespace {

using zebtest::BmpSpec;
using zebtest::BuildBmp;
using zebtest::Colour;
using zebtest::Bytes;

// The tests write small bitmaps, run pack or unpack on them and compare the printed lines, the
// exit status and the files left behind.
class PackTest : public ZebtoolFixture {
protected:
    void Write(const std::string& name, const Bytes& bytes) { zebtest::WriteFile(Path(name), bytes); }
};

// The casts wrap, so red repeats after 16 colours and blue after 32: a palette of 200 holds each
// of its 32 colours several times. The seed sets green and shifts red, which tells the palettes of
// two pictures apart.
std::vector<Colour> Colours(int n, int seed) {
    std::vector<Colour> c;
    for (int i = 0; i < n; ++i) c.push_back({std::uint8_t(i * 16 + seed), std::uint8_t(seed), std::uint8_t(255 - i * 8)});
    return c;
}

// W x H, pixel (x, y) = (x + 2y) mod n, n colours.
Bytes Picture(int width, int height, int n, int seed) {
    BmpSpec s;
    s.width = width;
    s.height = height;
    s.clrUsed = std::uint32_t(n);
    s.colours = Colours(n, seed);
    std::vector<Bytes> rows;
    for (int y = 0; y < height; ++y) {
        Bytes row;
        // The remainder keeps each index inside the colour table. With n = 16, pixel (4, 2) is 8.
        for (int x = 0; x < width; ++x) row.push_back(std::uint8_t((x + 2 * y) % n));
        rows.push_back(row);
    }
    s.pixels = zebtest::Rows8(width, rows);
    return BuildBmp(s);
}

}  // namespace

TEST_F(PackTest, PacksFilesInOrderWithThePaletteOfTheFirst) {
    Write("a.bmp", Picture(5, 3, 16, 0));
    Write("b.bmp", Picture(2, 7, 12, 5));
    ProgramRun run = Zebtool("pack " + Quoted("lib.zeb") + " " + Quoted("a.bmp") + " " + Quoted("b.bmp"));
    ASSERT_EQ(run.status, 0) << run.err;
    // One line for each input in argument order, with its entry number and size, then the total.
    EXPECT_EQ(run.out, Path("a.bmp").string() + ": entry 0, 5 x 3\n" + Path("b.bmp").string() +
                           ": entry 1, 2 x 7\n" + Path("lib.zeb").string() + ": 2 entries\n");

    CZEBkitDoc doc;
    zebtest::LoadFromBytes(doc, zebtest::ReadFile(Path("lib.zeb")));
    ASSERT_EQ(doc.m_bitmaps.GetSize(), 2);
    gdi::PALETTEENTRY entries[16];
    gdi::GetPaletteEntries(*doc.GetLibraryPalette(), 0, 16, entries);
    const auto first = Colours(16, 0);
    // The library keeps the top six bits of a component, hence the mask. Slot 0 tells whose
    // palette was taken: red 0 from a.bmp, but 5, kept as 4, from b.bmp.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(entries[k].peRed, first[k].red & 0xFC) << k;
    Bytes want;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) want.push_back(std::uint8_t((x + 2 * y) % 16));
    EXPECT_EQ(zebtest::PixelsOf(doc.m_bitmaps[0]->GetSafeHandle()), want);
    EXPECT_EQ(zebtest::SizeOf(doc.m_bitmaps[1]->GetSafeHandle()).cy, 7);
    doc.DeleteContents();
}

// All or nothing: every failing input is named, and neither a new library
// nor a change to an existing one is written.
TEST_F(PackTest, AnyFailingInputWritesNothing) {
    Write("a.bmp", Picture(5, 3, 16, 0));
    Bytes cut = Picture(5, 3, 16, 0);
    // The headers take 54 bytes and the 16 colours 64 more, so 60 bytes end in the second colour.
    cut.resize(60);
    Write("cut.bmp", cut);
    for (const char* target : {"new.zeb", "old.zeb"}) {
        SCOPED_TRACE(target);
        const bool existing = std::string(target) == "old.zeb";
        if (existing) {
            // Gives the second round a sound library that the failing pack could damage.
            ASSERT_EQ(Zebtool("pack " + Quoted(target) + " " + Quoted("a.bmp")).status, 0);
        }
        const Bytes before = existing ? zebtest::ReadFile(Path(target)) : Bytes{};
        // The two bad inputs come first and both must be reported, so a pack may not stop at its
        // first failure. The sound a.bmp is not enough to get a library written.
        ProgramRun run = Zebtool("pack " + Quoted(target) + " " + Quoted("cut.bmp") + " " + Quoted("missing.bmp") + " " +
                              Quoted("a.bmp"));
        EXPECT_NE(run.status, 0);
        // Each line names its file once, with the reason.
        EXPECT_EQ(run.err, "zebtool: " + Path("cut.bmp").string() +
                               " has a bad format. The file ends inside the colour table.\n" + "zebtool: " +
                               Path("missing.bmp").string() + " was not found.\n" + "zebtool: " +
                               Path(target).string() + ": not written: 2 inputs failed\n");
        if (existing) {
            EXPECT_EQ(zebtest::ReadFile(Path(target)), before);
        } else {
            // Where there was no library before, not even an empty or partial file may be left.
            EXPECT_FALSE(std::filesystem::exists(Path(target)));
        }
    }
    EXPECT_NE(Zebtool("--help").out.find("nothing is written if any fails"), std::string::npos);
}

// The three inputs cover a small palette, a palette with repeated colours and a bitmap with no
// palette, so the way back must neither merge nor reorder slots.
TEST_F(PackTest, PackUnpackPackGivesTheSameLibrary) {
    Write("a.bmp", Picture(5, 3, 16, 0));
    Write("b.bmp", Picture(9, 1, 200, 3));
    BmpSpec trueColour;
    trueColour.width = 3;
    trueColour.height = 2;
    trueColour.bitCount = 24;
    // Two rows, the bottom one first, as blue, green, red. Three pixels fill 9 bytes, and three
    // zeros pad each row to 12.
    trueColour.pixels = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 1, 2, 3, 9, 9, 9, 200, 100, 50, 0, 0, 0};
    Write("c.bmp", BuildBmp(trueColour));
    ASSERT_EQ(Zebtool("pack " + Quoted("one.zeb") + " " + Quoted("a.bmp") + " " + Quoted("b.bmp") + " " + Quoted("c.bmp")).status, 0);

    ProgramRun unpack = Zebtool("unpack " + Quoted("one.zeb") + " " + Quoted("out"));
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    EXPECT_EQ(unpack.out, Path("out/0000.bmp").string() + "\n" + Path("out/0001.bmp").string() + "\n" +
                              Path("out/0002.bmp").string() + "\n");

    // Plain 8-bit files: 40-byte header, 256 colours, pixels at 1078, bottom-up.
    const Bytes first = zebtest::ReadFile(Path("out/0000.bmp"));
    // 1078 is 14 + 40 + 256 * 4. Each row of 5 pixels is padded to 8 bytes.
    ASSERT_EQ(first.size(), 1078u + 8u * 3u);
    EXPECT_EQ(first[14], 40);
    // The offset of the pixels, stored low byte first.
    EXPECT_EQ(first[10] | first[11] << 8, 1078);
    EXPECT_EQ(first[22], 3) << "positive height";
    EXPECT_EQ(first[28], 8);
    const auto decoded = bmp::DecodeBmp(first);
    EXPECT_EQ(decoded.colours.size(), 256u);
    // Row counts from the top although the file stores the bottom row first. The expected index is
    // 8.
    EXPECT_EQ(decoded.Row(2)[4], (4 + 2 * 2) % 16);

    // The first file sets the palette, and the unpacked one carries all 256 colours, so the second
    // pack starts from the palette of the first library.
    ASSERT_EQ(Zebtool("pack " + Quoted("two.zeb") + " " + Quoted("out/0000.bmp") + " " + Quoted("out/0001.bmp") + " " +
                      Quoted("out/0002.bmp")).status, 0);
    EXPECT_EQ(zebtest::ReadFile(Path("one.zeb")), zebtest::ReadFile(Path("two.zeb")));
}

TEST_F(PackTest, UsageAndUnreadableLibrary) {
    // Neither library exists here, yet the status is 2, not 1: missing arguments are found before
    // any file is opened.
    EXPECT_EQ(Zebtool("pack " + Quoted("lib.zeb")).status, 2);
    EXPECT_EQ(Zebtool("unpack " + Quoted("lib.zeb")).status, 2);
    ProgramRun missing = Zebtool("unpack " + Quoted("missing.zeb") + " " + Quoted("out"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "zebtool: " + Path("missing.zeb").string() + " was not found.\n");
    // The library is read before the output folder is made, so a failed unpack leaves no empty
    // folder.
    EXPECT_FALSE(std::filesystem::exists(Path("out")));
}
