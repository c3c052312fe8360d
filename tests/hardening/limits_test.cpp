// Limits: a hostile file makes the program take little more memory than the
// file's own size, the largest library the format can hold loads, draws and
// saves, and one beyond it is refused on save.
#include "library/DisplayContext.h"
#include "tests/hardening/child_process.h"
#include "tests/hardening/heap_meter.h"
#include "tests/support/library_test.h"
#include "tests/support/sanitizer.h"

namespace {

using zebtest::Bytes;
using zebtest::FileBuilder;

// An entry costs its device bitmap, its objects and a slot in the list; a
// file spends at least 14 bytes on an entry of one pixel.
constexpr std::size_t kBytesPerFileByte = 16;
constexpr std::size_t kFixedBytes = 256 * 1024;

// Files whose counts and sizes promise far more than they hold.
std::vector<std::pair<const char*, Bytes>> HostileFiles() {
    std::vector<std::pair<const char*, Bytes>> files;
    files.emplace_back("65535 entries, none there", FileBuilder().Header().Word(65535).bytes);
    files.emplace_back("one entry of 65535 x 65535, 1000 pixels there",
                       FileBuilder().Header().Word(1).EntryHead(65535, 65535).Raw(Bytes(1000, 7)).bytes);
    FileBuilder many;
    many.Header().Word(65535);
    for (int i = 0; i < 2000; ++i) many.Entry(1, 1, {std::uint8_t(i)});
    many.EntryHead(65535, 65535);
    files.emplace_back("2000 small entries, then a huge one", many.bytes);
    FileBuilder squares;
    squares.Header().Word(300);
    for (int i = 0; i < 40; ++i) squares.Entry(16, 16, Bytes(256, std::uint8_t(i)));
    files.emplace_back("300 entries of 16 x 16 announced, 40 there", squares.bytes);
    return files;
}

using LimitsTest = zebtest::LibraryDocTest;

TEST_F(LimitsTest, HostileFileTakesNoMoreMemoryThanItsSize) {
    for (const auto& [what, bytes] : HostileFiles()) {
        SCOPED_TRACE(what);
        const std::string path = Path("hostile.zeb").string();
        zebtest::WriteFile(path, bytes);
        m_messages.clear();
        std::size_t peak;
        {
            zebtest::heap::Meter meter;
            EXPECT_FALSE(m_doc.OnOpenDocument(path));
            peak = meter.Peak();
        }
        EXPECT_LE(peak, kBytesPerFileByte * bytes.size() + kFixedBytes);
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0].rfind("Unexpected file format.\nThe file ends inside ", 0), 0u) << m_messages[0];
        EXPECT_EQ(m_doc.m_bitmaps.GetSize(), 0);
    }
}

// The same files under a real address-space limit, in a child: a load that
// tried to allocate what the sizes announce would run out of memory ("Out of
// memory.") instead of refusing the file. Address sanitizer builds reserve
// terabytes of shadow memory, so there the meter above stands alone.
TEST_F(LimitsTest, HostileFileLoadsUnderAnAddressSpaceLimit) {
    if (zebtest::kSanitizerShadowMemory) GTEST_SKIP() << "address space limits do not apply under a sanitizer";
    const auto files = HostileFiles();
    const std::string report = zebtest::child::Run([&](zebtest::child::Report& r) {
        // Room for the largest file and a margin.
        zebtest::child::LimitAddressSpace(r, 64 * 1024 * 1024);
        for (const auto& [what, bytes] : files) {
            const std::string path = Path("hostile.zeb").string();
            zebtest::WriteFile(path, bytes);
            m_messages.clear();
            r.Expect(!m_doc.OnOpenDocument(path), std::string(what) + ": loaded");
            r.Expect(m_messages.size() == 1 &&
                         m_messages[0].rfind("Unexpected file format.\nThe file ends inside ", 0) == 0,
                     std::string(what) + ": " + (m_messages.empty() ? CString("no message") : m_messages[0]));
        }
    });
    EXPECT_EQ(report, "");
}

// A loaded library takes about its file's size, whatever its entries' shape:
// rows of one pixel are not stored at two bytes, and what the load stages
// its pixels in stays small beside them.
TEST_F(LimitsTest, LoadedLibraryTakesLittleMoreThanItsFile) {
    struct Shape {
        unsigned count, width, height;
    };
    for (const Shape& shape : {Shape{200, 1, 60000}, Shape{200, 60000, 1}, Shape{200, 255, 257}}) {
        SCOPED_TRACE(std::to_string(shape.count) + " x " + std::to_string(shape.width) + "x" + std::to_string(shape.height));
        FileBuilder builder;
        builder.Header().Word(shape.count);
        for (unsigned n = 0; n < shape.count; ++n)
            builder.Entry(shape.width, shape.height, FileBuilder::PatternColumns(shape.width, shape.height, int(n)));
        const std::string path = Path("shape.zeb").string();
        zebtest::WriteFile(path, builder.bytes);
        std::size_t peak;
        {
            zebtest::heap::Meter meter;
            ASSERT_TRUE(m_doc.OnOpenDocument(path));
            peak = meter.Peak();
        }
        EXPECT_LE(double(peak), 1.3 * double(builder.bytes.size()));
        m_doc.DeleteContents();
    }
}

// 65535 entries of one pixel each: the most the format holds.
TEST_F(LimitsTest, LargestLibraryLoadsDrawsAndSaves) {
    constexpr int kCount = 65535;
    FileBuilder builder;
    builder.Header(FileBuilder::Palette::Distinct).Word(kCount);
    for (int i = 0; i < kCount; ++i) builder.Entry(1, 1, {std::uint8_t(i * 7)});
    const std::string path = Path("full.zeb").string();
    zebtest::WriteFile(path, builder.bytes);

    {
        zebtest::heap::Meter meter;
        ASSERT_TRUE(m_doc.OnOpenDocument(path));
        EXPECT_LE(meter.Peak(), kBytesPerFileByte * builder.bytes.size() + kFixedBytes);
    }
    ASSERT_EQ(m_doc.m_bitmaps.GetSize(), kCount);
    EXPECT_TRUE(m_messages.empty());

    // Drawn in rows of 5000 on a true-colour surface, each entry shows its colour.
    constexpr int kPerRow = 5000;
    auto position = [](int i) { return gdi::POINT{10 + 11 * (i % kPerRow), 10 + 2 * (i / kPerRow)}; };
    gdi::CDC surface;
    ASSERT_TRUE(surface.CreateCompatibleDC(nullptr));
    gdi::HBITMAP pixels = gdi::CreateBitmap(10 + 11 * kPerRow, 10 + 2 * (kCount / kPerRow + 1), 1, 32, nullptr);
    ASSERT_TRUE(pixels);
    gdi::HGDIOBJ previous = surface.SelectObject(gdi::HGDIOBJ(pixels));
    {
        CForegroundPalette realised(surface, m_doc.GetLibraryPalette());
        for (int i = 0; i < kCount; ++i) {
            const gdi::POINT at = position(i);
            const gdi::POINT next = m_doc.DrawBitmap(&surface, i, at.x, at.y, FALSE);
            ASSERT_EQ(next.x, at.x + 11);
        }
    }
    gdi::PALETTEENTRY colour[256];
    ASSERT_EQ(gdi::GetPaletteEntries(m_doc.m_palette.GetSafeHandle(), 0, 256, colour), 256u);
    int wrong = 0;
    for (int i = 0; i < kCount; ++i) {
        const gdi::PALETTEENTRY& c = colour[std::uint8_t(i * 7)];
        const gdi::POINT at = position(i);
        if (gdi::GetPixel(surface, at.x, at.y) != gdi::RGB(c.peRed, c.peGreen, c.peBlue)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    surface.SelectObject(previous);
    gdi::DeleteObject(gdi::HGDIOBJ(pixels));

    const std::string copy = Path("copy.zeb").string();
    ASSERT_TRUE(m_doc.OnSaveDocument(copy));
    EXPECT_EQ(zebtest::ReadFile(copy), builder.bytes);

    // One more does not fit the 16-bit count: the save is refused, nothing written.
    ASSERT_TRUE(m_doc.AddBitmap(zebtest::MakePatternEntry(1, 1)));
    EXPECT_FALSE(m_doc.OnSaveDocument(copy));
    EXPECT_EQ(m_messages, std::vector<CString>{"Failed to save document."});
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_EQ(m_doc.m_bitmaps.GetSize(), kCount + 1);
    EXPECT_EQ(zebtest::ReadFile(copy), builder.bytes);
}

// An entry wider or taller than 65535 pixels would not fit its 16-bit field;
// none can be made, so none can enter the library.
TEST_F(LimitsTest, NoEntryBeyondTheFormatsSizes) {
    for (gdi::SIZE size : {gdi::SIZE{65536, 1}, gdi::SIZE{1, 65536}}) {
        SCOPED_TRACE(::testing::Message() << size.cx << " x " << size.cy);
        EXPECT_FALSE(m_doc.AddBitmap(gdi::CreateBitmap(size.cx, size.cy, 1, 8, nullptr)));
        EXPECT_EQ(m_doc.m_bitmaps.GetSize(), 0);
    }
    ASSERT_TRUE(m_doc.AddBitmap(gdi::CreateBitmap(65535, 1, 1, 8, nullptr)));
    ASSERT_TRUE(m_doc.AddBitmap(gdi::CreateBitmap(1, 65535, 1, 8, nullptr)));
    const std::string path = Path("tall.zeb").string();
    EXPECT_TRUE(m_doc.OnSaveDocument(path));
    EXPECT_EQ(zebtest::ReadFile(path).size(), 773u + 2 * (13 + 65535));
}

}  // namespace
