// The import of bitmap files into the library, through ImportBitmapFile and
// through the command with the file dialog and the message box answered here.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "library/ImportBitmap.h"
#include "tests/support/temp_folder.h"
#include "library/ZEBkitDoc.h"
#include "platform/framework/Backend.h"
#include "platform/framework/File.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/View.h"
#include "platform/framework/Wnd.h"
#include "tests/support/library_test.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/unprivileged.h"

using namespace zebtest;
using zebtest::PixelsOf;
using zebtest::SizeOf;

namespace {

struct Message {
    CString text;
    UINT type;
};

// The palette must not be null, since it is dereferenced at once. Its entry count sizes the
// vector, so a 16-colour library yields 16 entries and one call reads them all.
std::vector<gdi::PALETTEENTRY> EntriesOf(gdi::CPalette* palette) {
    std::vector<gdi::PALETTEENTRY> entries(std::size_t(palette->GetEntryCount()));
    gdi::GetPaletteEntries(*palette, 0, gdi::UINT(entries.size()), entries.data());
    return entries;
}

// A palette entry holds the file's colour as the library file keeps it: six bits a component.
bool Same(const gdi::PALETTEENTRY& e, const Colour& c) {
    // Masking with 0xFC clears the two low bits of the file's component, so 255 is expected as 252
    // and 7 as 4. The entry's flags take no part in the comparison.
    return e.peRed == (c.red & 0xFC) && e.peGreen == (c.green & 0xFC) && e.peBlue == (c.blue & 0xFC);
}

// Distinct colours, so that every pixel maps back to its own index.
std::vector<Colour> Distinct(int n, int seed = 0) {
    // The colours stay distinct even in six bits a component: entries 0 and 1 both come down to
    // red 0 and green 252, but their blues are 0 and 36. This holds up to 256 colours; beyond that
    // they repeat, entry 256 being equal to entry 0.
    std::vector<Colour> c;
    for (int i = 0; i < n; ++i)
        c.push_back({std::uint8_t(i + seed), std::uint8_t(255 - i), std::uint8_t((i * 37 + seed) & 0xFF)});
    return c;
}

// The halftone palette in six bits a component, as a first import makes it.
std::vector<gdi::PALETTEENTRY> HalftoneEntries() {
    gdi::CPalette halftone;
    halftone.Attach(gdi::CreateHalftonePalette(nullptr));
    std::vector<gdi::PALETTEENTRY> entries = EntriesOf(&halftone);
    // The file format's rounding is applied here too, because the library's entries are compared
    // with these for equality. The flags are set to 0.
    for (gdi::PALETTEENTRY& e : entries) e = {gdi::BYTE(e.peRed & 0xFC), gdi::BYTE(e.peGreen & 0xFC), gdi::BYTE(e.peBlue & 0xFC), 0};
    return entries;
}

// The library's palette is the display's halftone palette, entry for entry.
void ExpectHalftonePalette(CZEBkitDoc& doc) {
    const auto want = HalftoneEntries();
    const auto got = EntriesOf(doc.GetLibraryPalette());
    // The size is asserted before the loop indexes both vectors. A failed assertion leaves only
    // this helper, so the calling test still runs on.
    ASSERT_EQ(got.size(), 256u);
    for (int k = 0; k < 256; ++k)
        EXPECT_TRUE(got[k].peRed == want[k].peRed && got[k].peGreen == want[k].peGreen &&
                    got[k].peBlue == want[k].peBlue) << k;
}

// Rows are given top row first. Without declareCount the header's count stays 0, which for 8 bits
// means a full table, so the caller must then pass 256 colours.
BmpSpec EightBit(int width, const std::vector<Bytes>& rows, std::vector<Colour> colours, bool declareCount) {
    BmpSpec s;
    s.width = width;
    s.height = int(rows.size());
    // The count has to be taken before the next line moves the colours away.
    s.clrUsed = declareCount ? std::uint32_t(colours.size()) : 0;
    s.colours = std::move(colours);
    s.pixels = Rows8(width, rows);
    return s;
}

// Gives the picture top row first and without row filler, the form in which PixelsOf results are
// compared.
Bytes Flatten(const std::vector<Bytes>& rows) {
    Bytes out;
    for (const Bytes& r : rows) out.insert(out.end(), r.begin(), r.end());
    return out;
}

// Five pixels are not a multiple of four, so each stored row carries three filler bytes. The
// highest index is 10, so a table of 16 colours covers the picture.
const std::vector<Bytes> kFiveByTwo = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}};

// Runs imports against a fresh document with both dialogs answered by handlers. A test that goes
// through the command sets the file dialog's answer first, then looks at the recorded requests and
// boxes; a test that calls ImportBitmapFile directly sees the exceptions instead.
class BmpImport : public zebtest::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        SetMessageBoxHandler([this](const CString& text, UINT type) {
            m_boxes.push_back({text, type});
            return IDOK;
        });
        // The handler that was there before is kept for TearDown. This one captures the fixture
        // and would refer to a destroyed object if it stayed installed after the test.
        m_previousDialog = SetFileDialogHandler([this](const FileDialogRequest& request) {
            m_requests.push_back(request);
            return m_answer;
        });
    }
    void TearDown() override {
        SetFileDialogHandler(m_previousDialog);
        LibraryTest::TearDown();
    }
    std::string Write(const std::string& name, const Bytes& bytes) {
        std::string path = Path(name).string();
        WriteFile(path, bytes);
        return path;
    }
    // The true stands for a dialog closed with OK; the paths are handed over in the order given.
    void Choose(std::vector<CString> paths) { m_answer = {true, std::move(paths)}; }
    gdi::HBITMAP Entry(int i) { return doc.m_bitmaps[i]->GetSafeHandle(); }
    // Each library entry accounts for exactly one live bitmap on top of those counted before the
    // test, and no device context may remain. Palettes are not counted here.
    void ExpectNoLeaks() {
        EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::DC), m_liveDCs);
        EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), m_liveBitmaps + std::size_t(doc.m_bitmaps.GetSize()));
    }

    CZEBkitDoc doc;
    std::vector<Message> m_boxes;
    std::vector<FileDialogRequest> m_requests;
    // What the file dialog handler returns. Left at its default value it means that the dialog was
    // cancelled.
    FileDialogResult m_answer;
    FileDialogHandler m_previousDialog;
};

}  // namespace

TEST_F(BmpImport, FirstImportOf256ColoursGivesThePaletteAndThePixels) {
    const auto colours = Distinct(256);
    // The count is left at 0 in the header, so this also covers the reader taking that as 256
    // colours.
    std::string path = Write("a.bmp", BuildBmp(EightBit(5, kFiveByTwo, colours, false)));
    ASSERT_TRUE(ImportBitmapFile(doc, path));

    // Asserted, not just expected, because Entry(0) below would index an empty list.
    ASSERT_EQ(doc.m_bitmaps.GetSize(), 1);
    EXPECT_TRUE(doc.IsModified());
    ASSERT_NE(doc.GetLibraryPalette(), nullptr);
    auto entries = EntriesOf(doc.GetLibraryPalette());
    ASSERT_EQ(entries.size(), 256u);
    for (int k = 0; k < 256; ++k) EXPECT_TRUE(Same(entries[k], colours[k])) << k;
    EXPECT_EQ(SizeOf(Entry(0)).cx, 5);
    EXPECT_EQ(SizeOf(Entry(0)).cy, 2);
    EXPECT_EQ(PixelsOf(Entry(0)), Flatten(kFiveByTwo));
    ExpectNoLeaks();
}

TEST_F(BmpImport, SixteenColoursGiveASixteenEntryPalette) {
    const auto colours = Distinct(16, 3);
    ASSERT_TRUE(ImportBitmapFile(doc, Write("a.bmp", BuildBmp(EightBit(5, kFiveByTwo, colours, true)))));
    auto entries = EntriesOf(doc.GetLibraryPalette());
    // The palette has as many entries as the file declares; it is not filled up to 256.
    ASSERT_EQ(entries.size(), 16u);
    for (int k = 0; k < 16; ++k) EXPECT_TRUE(Same(entries[k], colours[k])) << k;
    EXPECT_EQ(PixelsOf(Entry(0)), Flatten(kFiveByTwo));
}

TEST_F(BmpImport, TrueColourFirstImportGivesTheHalftonePalette) {
    BmpSpec s;
    s.width = 1;
    s.height = 1;
    s.bitCount = 24;
    // Pixels are stored blue, green, red; the fourth byte fills the row up to a multiple of four.
    s.pixels = {0, 0, 255, 0};  // red
    ASSERT_TRUE(ImportBitmapFile(doc, Write("a.bmp", BuildBmp(s))));
    ExpectHalftonePalette(doc);
    const auto want = HalftoneEntries();
    // The expected index is looked up among the entries in six bits, as the library holds them,
    // because full red is matched against those and not against the original halftone colours.
    const int red = gdi::NearestColour(want.data(), 256, gdi::RGB(255, 0, 0), -1);
    EXPECT_EQ(PixelsOf(Entry(0)), (Bytes{std::uint8_t(red)}));
}

// A true-colour file with a table of at most 256 colours gives the library
// those colours, as a palette file would.
TEST_F(BmpImport, TrueColourFileWithAColourTableGivesThatPalette) {
    const std::vector<Colour> table = {{10, 20, 30}, {200, 100, 50}, {1, 2, 3}};
    BmpSpec s;
    s.width = 2;
    s.height = 1;
    s.bitCount = 24;
    s.clrUsed = 3;
    s.colours = table;
    // Six bytes of pixels and two of filler. The colours equal table entries 1 and 2, which are
    // kept as 200,100,48 and 0,0,0, so the match has to be the nearest entry and not an equal one.
    s.pixels = {50, 100, 200, 3, 2, 1, 0, 0};  // 200,100,50 then 1,2,3
    ASSERT_TRUE(ImportBitmapFile(doc, Write("a.bmp", BuildBmp(s))));
    const auto entries = EntriesOf(doc.GetLibraryPalette());
    ASSERT_EQ(entries.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(Same(entries[k], table[k])) << k;
    EXPECT_EQ(PixelsOf(Entry(0)), (Bytes{1, 2}));
}

// An 8-bit file may declare a table longer than its pixels can index: the
// table is read whole, the pixels follow it, and the library gets the
// halftone palette.
TEST_F(BmpImport, EightBitFileDeclaringMoreThan256ColoursGivesTheHalftonePalette) {
    const auto colours = Distinct(300);
    ASSERT_TRUE(ImportBitmapFile(doc, Write("a.bmp", BuildBmp(EightBit(5, kFiveByTwo, colours, true)))));
    ExpectHalftonePalette(doc);
    ASSERT_EQ(doc.m_bitmaps.GetSize(), 1);
    EXPECT_EQ(SizeOf(Entry(0)).cx, 5);
    ExpectNoLeaks();
}

TEST_F(BmpImport, LaterImportKeepsThePaletteAndMapsToNearest) {
    const auto first = Distinct(16);
    ASSERT_TRUE(ImportBitmapFile(doc, Write("a.bmp", BuildBmp(EightBit(5, kFiveByTwo, first, true)))));
    // The handle is kept to show later that the second import left the same palette object in
    // place, not an equal copy.
    const gdi::HPALETTE palette = *doc.GetLibraryPalette();

    // Two colours that the library lacks and one that it has, at another index than in the first
    // file.
    std::vector<Colour> second = {{250, 0, 0}, {0, 250, 0}, first[7]};
    const std::vector<Bytes> rows = {{0, 1, 2}};
    ASSERT_TRUE(ImportBitmapFile(doc, Write("b.bmp", BuildBmp(EightBit(3, rows, second, true)))));

    EXPECT_EQ(doc.GetLibraryPalette()->GetSafeHandle(), palette);
    auto entries = EntriesOf(doc.GetLibraryPalette());
    ASSERT_EQ(entries.size(), 16u);
    Bytes want;
    for (const Colour& c : second)
        want.push_back(std::uint8_t(gdi::NearestColour(entries.data(), 16, gdi::RGB(c.red, c.green, c.blue), -1)));
    // Guards the expectation itself: first[7] is 7,248,3 and is kept as 4,248,0, which is still
    // the nearest entry. Index 2 of the second file must therefore become 7.
    EXPECT_EQ(want[2], 7);
    EXPECT_EQ(PixelsOf(Entry(1)), want);
    EXPECT_EQ(doc.m_bitmaps.GetSize(), 2);
}

// Layouts the reader decodes import as the same picture.
TEST_F(BmpImport, OtherLayoutsImportTheSamePixels) {
    const std::vector<Bytes> rows = {{1, 0, 2, 2}, {3, 3, 3, 1}};
    const auto colours = Distinct(4);
    ASSERT_TRUE(ImportBitmapFile(doc, Write("plain.bmp", BuildBmp(EightBit(4, rows, colours, true)))));

    BmpSpec topDown = EightBit(4, rows, colours, true);
    // A negative height marks a file stored top row first, so Rows8 is told not to reverse the
    // rows.
    topDown.height = -2;
    topDown.pixels = Rows8(4, rows, false);
    BmpSpec rle = EightBit(4, rows, colours, true);
    rle.compression = 1;
    // Count and value pairs, bottom row first: three 3s and one 1, then 0,0 ends the row; 1, 0 and
    // two 2s make the top row, and 0,1 ends the bitmap.
    rle.pixels = {3, 3, 1, 1, 0, 0, 1, 1, 1, 0, 2, 2, 0, 1};
    BmpSpec four = EightBit(4, rows, colours, true);
    four.bitCount = 4;
    // Two pixels a byte, high half first: 0x33 0x31 is the bottom row 3,3,3,1 and 0x10 0x22 the
    // top row 1,0,2,2, each filled up to four bytes.
    four.pixels = {0x33, 0x31, 0, 0, 0x10, 0x22, 0, 0};
    // The 12-byte header has no field for a colour count, so the file must carry the full table of
    // 256.
    BmpSpec core = EightBit(4, rows, Distinct(256), false);
    core.headerSize = 12;
    for (const BmpSpec* s : {&topDown, &rle, &four}) {
        ASSERT_TRUE(ImportBitmapFile(doc, Write("other.bmp", BuildBmp(*s))));
        EXPECT_EQ(PixelsOf(Entry(int(doc.m_bitmaps.GetSize()) - 1)), Flatten(rows));
    }
    ASSERT_TRUE(ImportBitmapFile(doc, Write("core.bmp", BuildBmp(core))));
    // Core colours 0..3 equal the library's first four, so the indices stay.
    EXPECT_EQ(PixelsOf(Entry(4)), Flatten(rows));
}

// Files too large to be read in one piece have their rows read in bands
// (uncompressed 8, 24 and 32 bits): the same pixels, both row orders, the
// last row without its filler, odd widths; a bad index or a cut file anywhere
// in the rows fails as before.
TEST_F(BmpImport, LargeFilesImportTheSamePixelsAsTheyDecode) {
    // This first import fixes a palette of 16 entries. All the later files are mapped to it, so
    // the entries can be read once, before the loop.
    const auto first = Distinct(16);
    ASSERT_TRUE(ImportBitmapFile(doc, Write("a.bmp", BuildBmp(EightBit(5, kFiveByTwo, first, true)))));
    const auto entries = EntriesOf(doc.GetLibraryPalette());
    struct Case {
        const char* name;
        int width, height, bits;
        std::size_t cut;  // bytes left off the end
    };
    // Each cut stays within the filler of the last stored row: 997 pixels of 8 bits leave 3 bytes,
    // 257 of 24 bits (771 bytes) leave 1, and a single column leaves 3. The last case also has the
    // greatest height an entry can have.
    const Case cases[] = {{"8 bit", 1001, 301, 8, 0},         {"8 bit top-down", 997, -203, 8, 3},
                          {"24 bit", 333, 1000, 24, 0},        {"24 bit top-down", 257, -531, 24, 1},
                          {"32 bit", 129, 1200, 32, 0},        {"8 bit, one column", 1, 65535, 8, 3}};
    std::uint32_t seed = 1;
    // The fixed seed gives the same files on each run. Bits 16 to 23 are used because the low bits
    // of such a generator repeat after very few steps.
    auto random = [&] { return seed = seed * 1103515245u + 12345u, std::uint8_t(seed >> 16); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t w = std::size_t(c.width), h = std::size_t(std::abs(c.height));
        // The stride is the row length rounded up to a multiple of four: 997 becomes 1000, while
        // 129 pixels of 32 bits are 516 already.
        const std::size_t rowBytes = w * std::size_t(c.bits / 8), stride = (rowBytes + 3) & ~std::size_t(3);
        // With only 37 colours most byte values are invalid indices, which the filler value and
        // the bad index below rely on.
        const std::vector<Colour> colours = c.bits == 8 ? Distinct(37, 100) : std::vector<Colour>{};
        BmpSpec s;
        s.width = c.width;
        s.height = c.height;
        s.bitCount = std::uint16_t(c.bits);
        s.colours = colours;
        s.clrUsed = std::uint32_t(colours.size());
        Bytes want;  // top row first
        // The filler is 0xEE, or 238, beyond the 37 colours. A reader that took filler for 8-bit
        // pixels would meet an invalid index instead of passing unnoticed.
        s.pixels.assign(stride * h, 0xEE);
        for (std::size_t y = 0; y < h; ++y) {
            // The loop runs over the picture from the top so that the expected pixels come out in
            // order; only the place in the file depends on the row order.
            const std::size_t stored = c.height < 0 ? y : h - 1 - y;
            for (std::size_t x = 0; x < w; ++x) {
                std::uint8_t* p = &s.pixels[stored * stride + x * std::size_t(c.bits / 8)];
                if (c.bits == 8) {
                    p[0] = std::uint8_t(random() % colours.size());
                    const Colour& k = colours[p[0]];
                    want.push_back(std::uint8_t(gdi::NearestColour(entries.data(), 16, gdi::RGB(k.red, k.green, k.blue), p[0])));
                } else {
                    // In the 32-bit case the fourth byte is random as well, yet it is left out of
                    // the expected colour, so a reader that let it influence the result would
                    // fail.
                    for (int b = 0; b < c.bits / 8; ++b) p[b] = random();
                    want.push_back(std::uint8_t(gdi::NearestColour(entries.data(), 16, gdi::RGB(p[2], p[1], p[0]), -1)));
                }
            }
        }
        Bytes file = BuildBmp(s);
        // Keeps every case well above the size of a small file, so that a changed width or height
        // cannot quietly take the case off the path for large files.
        ASSERT_GT(file.size(), std::size_t(64) << 10);
        file.resize(file.size() - c.cut);
        ASSERT_TRUE(ImportBitmapFile(doc, Write("big.bmp", file)));
        EXPECT_EQ(PixelsOf(Entry(int(doc.m_bitmaps.GetSize()) - 1)), want);

        // Cut inside the pixels, or an index beyond the colour table near the end.
        Bytes cut = file;
        // A whole stride less than the already shortened file: the last stored row is gone
        // altogether, not just its filler.
        cut.resize(file.size() - stride);
        EXPECT_THROW(ImportBitmapFile(doc, Write("cut.bmp", cut)), CFormatException);
        if (c.bits == 8) {
            Bytes bad = file;
            // Adding the cut gives back the full length; one stride before that the last row
            // starts. For 997 pixels and a cut of 3 this is the very last byte of the file. The
            // value 37 is one past the highest valid index.
            bad[bad.size() + c.cut - stride + w - 1] = std::uint8_t(colours.size());  // the last stored pixel
            EXPECT_THROW(ImportBitmapFile(doc, Write("bad.bmp", bad)), CFormatException);
        }
    }
    // One entry from the first file and one from each case: the cut and bad files must have added
    // nothing.
    EXPECT_EQ(doc.m_bitmaps.GetSize(), 1 + int(std::size(cases)));
    ExpectNoLeaks();
}

TEST_F(BmpImport, DisplayWithoutPaletteEndsSilentlyOnlyWhenAPaletteIsNeeded) {
    const std::string path = Write("a.bmp", BuildBmp(EightBit(5, kFiveByTwo, Distinct(16), true)));
    // With no palette in the library yet, the import would have to create one, which this display
    // does not allow. The command then ends without an entry, a change or a message.
    gdi::SetPaletteDisplay(false);
    Choose({path});
    doc.OnFileImportBitmap();
    EXPECT_EQ(doc.m_bitmaps.GetSize(), 0);
    EXPECT_EQ(doc.GetLibraryPalette(), nullptr);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(m_boxes.empty());

    gdi::SetPaletteDisplay(true);
    ASSERT_TRUE(ImportBitmapFile(doc, path));
    // The library has its palette by now, so the same file imports although the display is without
    // palettes again.
    gdi::SetPaletteDisplay(false);
    EXPECT_TRUE(ImportBitmapFile(doc, path));
    EXPECT_EQ(doc.m_bitmaps.GetSize(), 2);
    ExpectNoLeaks();
}

TEST_F(BmpImport, CommandAsksForBitmapFilesAndImportsThemInOrder) {
    const std::string a = Write("a.bmp", BuildBmp(EightBit(5, kFiveByTwo, Distinct(16), true)));
    // Both files have the same colour table, so the second one's indices come through the mapping
    // unchanged and can be compared directly.
    const std::string b = Write("b.bmp", BuildBmp(EightBit(3, {{2, 1, 0}}, Distinct(16), true)));
    Choose({a, b});
    // Through the document's message map, as Ctrl+I reaches it.
    ASSERT_TRUE(doc.OnCmdMsg(ID_FILE_IMPORT_BITMAP, CN_COMMAND, nullptr));

    ASSERT_EQ(m_requests.size(), 1u);
    const FileDialogRequest& r = m_requests[0];
    EXPECT_TRUE(r.open);
    EXPECT_EQ(r.title, "Import");
    EXPECT_EQ(r.filters, (std::vector<std::pair<CString, CString>>{{"Images (*.bmp *.png)", "*.bmp;*.png"},
                                                                    {"Bitmap Files (*.bmp)", "*.bmp"},
                                                                    {"All files (*.*)", "*.*"}}));
    EXPECT_EQ(r.selectedFilter, 0);
    EXPECT_EQ(r.initialName, "*.bmp");
    EXPECT_EQ(r.defaultExtension, "bmp");
    EXPECT_TRUE(r.fileMustExist);
    EXPECT_TRUE(r.allowMultiple);
    EXPECT_FALSE(r.hideReadOnly);

    ASSERT_EQ(doc.m_bitmaps.GetSize(), 2);
    EXPECT_EQ(SizeOf(Entry(0)).cx, 5);
    EXPECT_EQ(PixelsOf(Entry(1)), (Bytes{2, 1, 0}));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(BmpImport, CancelledDialogChangesNothing) {
    // An empty answer is a cancelled dialog, as opposed to one closed with OK.
    m_answer = {};
    doc.OnFileImportBitmap();
    EXPECT_EQ(doc.m_bitmaps.GetSize(), 0);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(BmpImport, FailuresAreReportedPerFileAndTheOthersGoIn) {
    const std::string good = Write("good.bmp", BuildBmp(EightBit(5, kFiveByTwo, Distinct(16), true)));
    Bytes cut = BuildBmp(EightBit(5, kFiveByTwo, Distinct(16), true));
    // The headers take 54 bytes and the 16 colours 64, so the pixels start at 118 and a cut at 100
    // falls inside the table.
    cut.resize(100);
    const std::string bad = Write("bad.bmp", cut);
    const std::string missing = Path("missing.bmp").string();
    // The good file comes last, so it gets in only if the command carries on after both kinds of
    // failure.
    Choose({bad, missing, good});
    doc.OnFileImportBitmap();

    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0].text, bad + " has a bad format.\nThe file ends inside the colour table.");
    EXPECT_EQ(m_boxes[0].type, MB_ICONSTOP);
    EXPECT_EQ(m_boxes[1].text, missing + " was not found.");
    EXPECT_EQ(m_boxes[1].type, MB_ICONSTOP);
    EXPECT_EQ(doc.m_bitmaps.GetSize(), 1);
    ExpectNoLeaks();
}

TEST_F(BmpImport, FailedImportLeavesTheLibraryAsItWas) {
    BmpSpec s = EightBit(5, {{0, 12, 13, 1, 1}}, Distinct(13), true);  // index 13 of 13 colours
    const std::string path = Write("bad.bmp", BuildBmp(s));
    EXPECT_THROW(ImportBitmapFile(doc, path), CFormatException);
    EXPECT_EQ(doc.m_bitmaps.GetSize(), 0);
    EXPECT_EQ(doc.GetLibraryPalette(), nullptr);
    EXPECT_FALSE(doc.IsModified());
    // Checked separately because ExpectNoLeaks does not count palettes: one created for the failed
    // import must have been released again.
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Palette), m_livePalettes);
    ExpectNoLeaks();
}

TEST_F(BmpImport, FileHeldOpenElsewhereIsASharingViolation) {
    const std::string path = Write("a.bmp", BuildBmp(EightBit(5, kFiveByTwo, Distinct(16), true)));
    // Stays open until the end of the test, so the exclusive share mode is in force while the
    // command tries to read the file.
    CFile other;
    ASSERT_TRUE(other.Open(path, CFile::modeRead | CFile::shareExclusive));
    Choose({path});
    doc.OnFileImportBitmap();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "A sharing violation occurred while accessing " + path + ".");
    EXPECT_EQ(m_boxes[0].type, MB_ICONSTOP);
    EXPECT_EQ(doc.m_bitmaps.GetSize(), 0);
}

TEST_F(BmpImport, UnreadableFileIsAccessDenied) {
    // As root the import runs in a child as an unprivileged user.
    const std::string path = Write("a.bmp", BuildBmp(EightBit(5, kFiveByTwo, Distinct(16), true)));
    ::chmod(path.c_str(), 0);
    // Lets the other user pass through the folder, so that the refusal comes from the file's own
    // mode.
    std::filesystem::permissions(std::filesystem::path(path).parent_path(), std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    // The outcome is judged inside the function, since a child's copy of the document cannot be
    // seen from here. A negative result means that it could not be run, 0 that a check failed and
    // 1 that access was denied as expected.
    int result = zebtest::RunUnprivileged([&] {
        try {
            ImportBitmapFile(doc, path);
            return false;
        } catch (const CFileException& e) {
            return e.GetErrorMessage() == "Access to " + path + " was denied." && doc.m_bitmaps.GetSize() == 0;
        }
    });
    if (result < 0) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(result, 1);
}


namespace {

// A windowing system that only records what is invalidated.
struct RecordingWindow : NullWindowImpl {
    // Points into the backend's log, so the backend must outlive its windows.
    std::vector<std::pair<bool, bool>>* log;  // (whole client area, erase)
    explicit RecordingWindow(std::vector<std::pair<bool, bool>>* l) : log(l) {}
    // A null rectangle stands for the whole client area.
    void Invalidate(const gdi::RECT* rect, bool erase) override { log->push_back({rect == nullptr, erase}); }
};

// The windows it creates share one log, so an invalidation shows up whichever window it reaches.
// The remaining functions do nothing or return fixed values.
struct RecordingBackend : Backend {
    std::vector<std::pair<bool, bool>> log;
    std::vector<bool> cursor;  // each change of the wait cursor
    std::unique_ptr<WindowImpl> CreateWindowImpl(CWnd&, WindowKind, WindowImpl*, const CREATESTRUCT&) override {
        return std::make_unique<RecordingWindow>(&log);
    }
    int RunModalDialog(CDialog&, const DialogTemplate&, WindowImpl*) override { return -1; }
    void EndModalDialog(CDialog&, int) override {}
    int RunMessageLoop() override { return 0; }
    void QuitMessageLoop(int) override {}
    void ProcessPendingEvents() override {}
    void SetWaitCursor(bool on) override { cursor.push_back(on); }
    gdi::SIZE ScreenSize() const override { return {800, 600}; }
};

}  // namespace

// The document tells its views of the appended entry with the hint that
// names it, and reaches for no window itself: the views repaint on their own.
TEST_F(BmpImport, ImportTellsTheViewsAndTouchesNoWindow) {
    struct HintView : CView {
        std::vector<LPARAM> hints;
        void OnDraw(gdi::CDC*) override {}
        // Only notes the hint and invalidates nothing, so that whatever appears in the backend's
        // log cannot come from this view.
        void OnUpdate(CView*, LPARAM hint, CObject*) override { hints.push_back(hint); }
    };
    RecordingBackend backend;
    AfxSetBackend(&backend);
    {
        CWinApp app("ZEBkit");
        CWnd main;
        ASSERT_TRUE(main.CreateEx(CREATESTRUCT{}));
        // Gives the document a main window that it could find through the application; touching it
        // would be recorded.
        app.m_pMainWnd = &main;
        HintView view;
        doc.AddView(&view);
        // Drops what creating the window may have logged, leaving only the effects of the import.
        backend.log.clear();

        Choose({Write("a.bmp", BuildBmp(EightBit(5, kFiveByTwo, Distinct(16), true)))});
        doc.OnFileImportBitmap();
        EXPECT_EQ(view.hints, std::vector<LPARAM>{CZEBkitDoc::kHintEntryAdded});
        EXPECT_TRUE(backend.log.empty()) << "no window invalidated by the document";
        // The document outlives this local view, so the view must be taken off its list before it
        // is destroyed.
        doc.RemoveView(&view);
        app.m_pMainWnd = nullptr;
        main.DestroyWindow();
    }
    // The backend is a local object; the framework must not keep a pointer to it after the test.
    AfxSetBackend(nullptr);
}

// The wait cursor shows while a file is read and converted, and is gone
// again before a failure is reported.
TEST_F(BmpImport, WaitCursorShowsWhileEachFileImports) {
    RecordingBackend backend;
    AfxSetBackend(&backend);
    std::vector<bool> cursorAtMessage;
    // Notes for each message whether the wait cursor was still on at that moment. It refers to
    // local variables, so the former handler is put back at the end.
    auto previous = SetMessageBoxHandler([&](const CString&, UINT) {
        cursorAtMessage.push_back(!backend.cursor.empty() && backend.cursor.back());
        return IDOK;
    });
    // The second file has a valid signature but ends right after it, so the import starts and then
    // fails.
    Choose({Write("a.bmp", BuildBmp(EightBit(5, kFiveByTwo, Distinct(16), true))), Write("bad.bmp", Bytes{'B', 'M'})});
    doc.OnFileImportBitmap();
    // One on and off pair for each file, the failing one included, and not a single pair around
    // the whole command.
    EXPECT_EQ(backend.cursor, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(cursorAtMessage, std::vector<bool>{false});
    EXPECT_EQ(doc.m_bitmaps.GetSize(), 1);
    SetMessageBoxHandler(previous);
    AfxSetBackend(nullptr);
}
