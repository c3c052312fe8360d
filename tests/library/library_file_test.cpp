// The library file through an archive in memory: byte layouts, round trips,
// colour components, entries of other depths and the transposition.
#include <sched.h>

#include <algorithm>
#include <numeric>

#include "tests/support/library_test.h"
#include "platform/framework/Exceptions.h"

namespace {

using zebtest::Bytes;
using zebtest::FileBuilder;
using zebtest::LibraryTest;

class LibraryFileTest : public LibraryTest {
protected:
    CZEBkitDoc doc;
};

// Builds the 768 palette bytes expected from a document without a palette of its own: the 256
// halftone colours as red, green, blue, each component shifted down to six bits, so 255 becomes
// 63. The handle can be deleted before the loop because GetPaletteEntries has copied the colours
// out.
Bytes HalftoneStored() {
    gdi::HPALETTE halftone = gdi::CreateHalftonePalette(nullptr);
    gdi::PALETTEENTRY entries[256];
    gdi::GetPaletteEntries(halftone, 0, 256, entries);
    gdi::DeleteObject(halftone);
    Bytes stored;
    for (auto& e : entries) stored.insert(stored.end(), {std::uint8_t(e.peRed >> 2), std::uint8_t(e.peGreen >> 2),
                                                          std::uint8_t(e.peBlue >> 2)});
    return stored;
}

TEST_F(LibraryFileTest, EmptyLibraryWithoutPaletteWritesTheDisplayTable) {
    Bytes file = zebtest::SaveToBytes(doc);
    // 3 bytes of magic, 256 x 3 of palette and 2 of entry count make 773, which is also the offset
    // where a first entry begins.
    ASSERT_EQ(file.size(), 773u);
    Bytes expected = FileBuilder().Text("ZEB").Raw(HalftoneStored()).Word(0).bytes;
    EXPECT_EQ(file, expected);
}

TEST_F(LibraryFileTest, FourByTwoEntryIsStoredColumnByColumn) {
    // Rows a b c d / e f g h.
    doc.AddBitmap(zebtest::MakeEntry(4, 2, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}));
    Bytes file = zebtest::SaveToBytes(doc);
    // An entry adds 13 bytes of head (9 of tag, 2 of height, 2 of width) and one byte per pixel:
    // 773 + 13 + 8 = 794. Height comes before width, low byte first, so 4 wide by 2 high is 02 00
    // 04 00. The pixels follow as the columns ae, bf, cg and dh.
    ASSERT_EQ(file.size(), 794u);
    Bytes expected = FileBuilder()
                         .Text("ZEB").Raw(HalftoneStored()).Word(1)
                         .Text("zebLib100").Raw({0x02, 0x00, 0x04, 0x00})
                         .Text("aebfcgdh").bytes;
    EXPECT_EQ(file, expected);
}

// An entry wider than the writer's column buffer holds at once (more than
// 1 MiB of pixels, odd sizes) is stored exactly as the whole block transposed.
TEST_F(LibraryFileTest, LargeEntryIsStoredColumnByColumn) {
    const int width = 2501, height = 901;
    Bytes rows(std::size_t(width) * height);
    for (std::size_t k = 0; k < rows.size(); ++k) rows[k] = std::uint8_t((k * 2654435761u) >> 13);
    doc.AddBitmap(zebtest::MakeEntry(width, height, rows));
    const Bytes file = zebtest::SaveToBytes(doc);
    ASSERT_EQ(file.size(), 773u + 13u + rows.size());
    Bytes columns = rows;
    // The reference comes from the document's own TransposePixels, which takes the row count
    // first; TransposeTest checks that method against a plain loop.
    doc.TransposePixels(columns.data(), gdi::WORD(height), gdi::WORD(width));
    // Pixels start at 786 = 773 + 13. This form of std::equal reads as many bytes from file as
    // columns has, so the size assertion above must come first.
    EXPECT_TRUE(std::equal(columns.begin(), columns.end(), file.begin() + 786));
}

struct RoundTripCase {
    const char* name;
    unsigned count, width, height;
    FileBuilder::Palette palette;
};

class RoundTripTest : public LibraryFileTest, public ::testing::WithParamInterface<RoundTripCase> {};

// A file whose palette bytes are all below 64 comes back byte for byte.
TEST_P(RoundTripTest, LoadThenSaveIsByteIdentical) {
    const RoundTripCase& c = GetParam();
    FileBuilder builder;
    builder.Header(c.palette).Word(c.count);
    // Widths cycle through width, width + 1 and width + 2, and n goes into the pattern too, so
    // entries that were swapped or read with a neighbour's size would change the saved bytes.
    for (unsigned n = 0; n < c.count; ++n)
        builder.Entry(c.width + n % 3, c.height, FileBuilder::PatternColumns(c.width + n % 3, c.height, int(n)));
    zebtest::LoadFromBytes(doc, builder.bytes);
    ASSERT_EQ(doc.m_bitmaps.GetSize(), c.count);
    ASSERT_NE(doc.GetLibraryPalette(), nullptr);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(zebtest::SaveToBytes(doc), builder.bytes);
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::DC), m_liveDCs);
}

// Widths 1 to 5 leave every remainder modulo four, so padding at the end of a bitmap row would
// show in the saved bytes if it slipped in with the pixels.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundTripTest,
    ::testing::Values(RoundTripCase{"NoEntries", 0, 1, 1, FileBuilder::Palette::Distinct},
                      RoundTripCase{"Width1", 1, 1, 7, FileBuilder::Palette::Distinct},
                      RoundTripCase{"Width2", 1, 2, 5, FileBuilder::Palette::Distinct},
                      RoundTripCase{"Width3", 1, 3, 3, FileBuilder::Palette::Distinct},
                      RoundTripCase{"Width4", 1, 4, 2, FileBuilder::Palette::Distinct},
                      RoundTripCase{"Width5", 1, 5, 9, FileBuilder::Palette::Distinct},
                      RoundTripCase{"Width256", 1, 256, 256, FileBuilder::Palette::Distinct},
                      RoundTripCase{"Tall", 2, 3, 1000, FileBuilder::Palette::Distinct},
                      RoundTripCase{"ThreeHundredEntries", 300, 5, 4, FileBuilder::Palette::Distinct},
                      // More than the writer gathers at once: entries, and columns of one entry, on both sides.
                      RoundTripCase{"EntriesAcrossWrites", 70, 300, 257, FileBuilder::Palette::Distinct},
                      RoundTripCase{"ColumnsAcrossWrites", 3, 2301, 1999, FileBuilder::Palette::Distinct},
                      // Every colour at four indices, every index used by pixels.
                      RoundTripCase{"RepeatedColours", 3, 64, 16, FileBuilder::Palette::Grey}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShapesCase {
    const char* name;
    std::vector<std::pair<unsigned, unsigned>> sizes;  // width, height of each entry
};

class LoadedShapesTest : public LibraryFileTest, public ::testing::WithParamInterface<ShapesCase> {};

// Whatever way an entry's shape takes through the reader (small enough to go
// at once, columns shared out among threads, more bytes than one staging
// buffer holds, more entries than are made at once), its pixel (x, y) is byte
// x * H + y of its columns, and the library saves back byte for byte.
TEST_P(LoadedShapesTest, PixelsAreTheColumnsTurnedIntoRows) {
    const ShapesCase& c = GetParam();
    FileBuilder builder;
    builder.Header(FileBuilder::Palette::Distinct).Word(unsigned(c.sizes.size()));
    std::vector<Bytes> columns;
    for (std::size_t n = 0; n < c.sizes.size(); ++n) {
        const auto [width, height] = c.sizes[n];
        Bytes bytes(std::size_t(width) * height);
        for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = std::uint8_t(((k + 1) * 2654435761u + n * 40503u) >> 11);
        builder.Entry(width, height, bytes);
        columns.push_back(std::move(bytes));
    }
    zebtest::LoadFromBytes(doc, builder.bytes);
    ASSERT_EQ(std::size_t(doc.m_bitmaps.GetSize()), c.sizes.size());
    for (std::size_t n = 0; n < c.sizes.size(); ++n) {
        const auto [width, height] = c.sizes[n];
        const gdi::HBITMAP bitmap = doc.m_bitmaps[std::ptrdiff_t(n)]->GetSafeHandle();
        ASSERT_EQ(zebtest::SizeOf(bitmap).cx, gdi::LONG(width));
        ASSERT_EQ(zebtest::SizeOf(bitmap).cy, gdi::LONG(height));
        const Bytes rows = zebtest::PixelsOf(bitmap);
        std::size_t wrong = 0;
        for (std::size_t y = 0; y < height; ++y)
            for (std::size_t x = 0; x < width; ++x) wrong += rows[y * width + x] != columns[n][x * height + y];
        ASSERT_EQ(wrong, 0u) << "entry " << n << ", " << width << " x " << height;
    }
    EXPECT_EQ(zebtest::SaveToBytes(doc), builder.bytes);
}

std::vector<std::pair<unsigned, unsigned>> EveryWidthModFour() {
    std::vector<std::pair<unsigned, unsigned>> sizes;
    for (unsigned width = 1; width <= 9; ++width)
        for (unsigned height : {1u, 2u, 3u, 5u, 17u, 100u}) sizes.push_back({width, height});
    return sizes;
}

// Mostly tiny entries, a larger one now and then, more than one group of bitmaps.
std::vector<std::pair<unsigned, unsigned>> ManyMixed() {
    std::vector<std::pair<unsigned, unsigned>> sizes;
    for (unsigned n = 0; n < 5000; ++n) sizes.push_back(n % 97 == 0 ? std::pair{129u, 77u} : std::pair{3u + n % 4, 3u});
    return sizes;
}

// Entries read by the threads themselves from the file, staged ones and
// ones taken at once, by turns: the jobs change kind and group between them.
std::vector<std::pair<unsigned, unsigned>> EveryWayByTurns() {
    std::vector<std::pair<unsigned, unsigned>> sizes;
    for (unsigned n = 0; n < 60; ++n)
        for (auto size : {std::pair{200u + n, 100u}, {40u, 30u}, {2u, 2u}, {128u, 128u}, {127u, 129u}, {1u, 16384u + n}})
            sizes.push_back(size);
    return sizes;
}

// So many small entries that their bitmap objects and their room are made
// ahead on a second thread, with a larger one now and then taking the
// staging path meanwhile; more than the writer looks up on one thread.
std::vector<std::pair<unsigned, unsigned>> ManyTiny() {
    std::vector<std::pair<unsigned, unsigned>> sizes;
    for (unsigned n = 0; n < 20000; ++n) sizes.push_back(n % 1999 == 0 ? std::pair{300u, 41u} : std::pair{1u + n % 5, 1u + n % 4});
    return sizes;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LoadedShapesTest,
    ::testing::Values(ShapesCase{"EveryWidthModFour", EveryWidthModFour()},
                      ShapesCase{"OneWideOrOneTall", {{1, 60000}, {60000, 1}, {1, 65535}, {65535, 1}, {2, 30001}}},
                      ShapesCase{"OddSizes", {{257, 255}, {1021, 33}, {33, 1021}, {3, 4099}, {4099, 3}}},
                      ShapesCase{"LargerThanAStagingBuffer", {{800, 700}, {1, 1}, {801, 701}, {7, 7}, {1283, 1001}}},
                      ShapesCase{"ManyMixed", ManyMixed()},
                      ShapesCase{"ManyTiny", ManyTiny()},
                      ShapesCase{"EveryWayByTurns", EveryWayByTurns()}),
    [](const auto& info) { return std::string(info.param.name); });

// The CPUs this thread may use are narrowed to the first `count` of them
// while it lives.
class FewerCpus {
public:
    explicit FewerCpus(std::size_t count) {
        CPU_ZERO(&m_all);
        m_ok = ::sched_getaffinity(0, sizeof m_all, &m_all) == 0;
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int c = 0; c < CPU_SETSIZE && count > 0; ++c)
            if (CPU_ISSET(c, &m_all)) CPU_SET(c, &some), --count;
        m_ok = m_ok && count == 0 && ::sched_setaffinity(0, sizeof some, &some) == 0;
    }
    ~FewerCpus() { ::sched_setaffinity(0, sizeof m_all, &m_all); }
    FewerCpus(const FewerCpus&) = delete;
    FewerCpus& operator=(const FewerCpus&) = delete;
    bool ok() const { return m_ok; }

private:
    cpu_set_t m_all;
    bool m_ok = false;
};

// A load after another was closed takes the freed room first and fresh room
// after it; both come out right however many CPUs the load may use: on one
// it makes everything itself, on two a second thread makes the objects and
// their room ahead, from three on a third one makes the room.
TEST_F(LibraryFileTest, ManyTinyEntriesLoadIntoFreedRoomAndFreshRoom) {
    auto fileOf = [](unsigned count, unsigned seed) {
        FileBuilder builder;
        builder.Header(FileBuilder::Palette::Distinct).Word(count);
        for (unsigned n = 0; n < count; ++n)
            builder.Entry(1 + n % 3, 2, FileBuilder::PatternColumns(1 + n % 3, 2, int(n + seed)));
        return builder.bytes;
    };
    const Bytes first = fileOf(12000, 1), second = fileOf(30000, 7);
    for (std::size_t cpus : {1, 2, 3}) {
        const FewerCpus narrowed(cpus);
        if (!narrowed.ok()) continue;  // a machine with fewer
        zebtest::LoadFromBytes(doc, first);
        ASSERT_EQ(doc.m_bitmaps.GetSize(), 12000) << cpus << " CPUs";
        doc.DeleteContents();
        zebtest::LoadFromBytes(doc, second);
        ASSERT_EQ(doc.m_bitmaps.GetSize(), 30000) << cpus << " CPUs";
        EXPECT_EQ(zebtest::SaveToBytes(doc), second) << cpus << " CPUs";
        doc.DeleteContents();
    }
}

TEST_F(LibraryFileTest, SavedEntriesLoadBackInOrderWithTheirPixels) {
    // Sizes run over 1 to 6 by 1 to 4, and 300 entries need both bytes of the count: 300 is
    // 0x012C, stored low byte first at 771 and 772.
    for (int n = 0; n < 300; ++n) doc.AddBitmap(zebtest::MakePatternEntry(1 + n % 6, 1 + n % 4, n));
    Bytes first = zebtest::SaveToBytes(doc);
    EXPECT_EQ(first[771], 0x2C);
    EXPECT_EQ(first[772], 0x01);

    CZEBkitDoc loaded;
    zebtest::LoadFromBytes(loaded, first);
    ASSERT_EQ(loaded.m_bitmaps.GetSize(), 300);
    for (int n = 0; n < 300; ++n)
        ASSERT_EQ(zebtest::PixelsOf(loaded.m_bitmaps[n]->GetSafeHandle()),
                  zebtest::PixelsOf(doc.m_bitmaps[n]->GetSafeHandle()))
            << "entry " << n;
    EXPECT_EQ(zebtest::SaveToBytes(loaded), first);
}

TEST_F(LibraryFileTest, ColourComponentsKeepTheirUpperSixBits) {
    // Stored 63 reads as 252, stored 0x41 as 4 (only the low six bits count).
    Bytes file = FileBuilder().Header().Word(0).bytes;
    // Offset 3 is the first byte behind the magic, so these three are red, green and blue of
    // colour 0. Reading keeps six bits and shifts them up by two: 0x41 & 0x3F is 1, which gives 4,
    // and 0xFF gives 63, then 252.
    file[3] = 63;
    file[4] = 0x41;
    file[5] = 0xFF;
    zebtest::LoadFromBytes(doc, file);
    ASSERT_NE(doc.GetLibraryPalette(), nullptr);
    EXPECT_EQ(doc.m_palette.GetEntryCount(), 256);
    gdi::PALETTEENTRY e{};
    gdi::GetPaletteEntries(doc.m_palette.GetSafeHandle(), 0, 1, &e);
    EXPECT_EQ(e.peRed, 252);
    EXPECT_EQ(e.peGreen, 4);
    EXPECT_EQ(e.peBlue, 252);
    EXPECT_EQ(e.peFlags, 0);

    // And 255 is written as 63.
    CZEBkitDoc other;
    gdi::LOGPALETTE description;
    description.palNumEntries = 1;
    // Writing shifts down by two: 255 gives 63, 0x41 (65) gives 0x10, and 3 gives 0, since the
    // lower two bits have no place in the file.
    description.palPalEntry[0] = {255, 0x41, 3, 0};
    ASSERT_TRUE(other.m_palette.CreatePalette(&description));
    Bytes saved = zebtest::SaveToBytes(other);
    EXPECT_EQ(saved[3], 63);
    EXPECT_EQ(saved[4], 0x10);
    EXPECT_EQ(saved[5], 0);
}

TEST_F(LibraryFileTest, MagicAndTagsAreNotCompared) {
    Bytes good = FileBuilder().Header().Word(1).Entry(2, 2, {1, 2, 3, 4}).bytes;
    Bytes odd = good;
    // The magic at the start and the nine-byte tag at 773 are overwritten with text of the same
    // length, so that all other offsets stay put. A save does not keep them but writes its own.
    std::copy_n("XYZ", 3, odd.begin());
    std::copy_n("abcdefghi", 9, odd.begin() + 773);
    zebtest::LoadFromBytes(doc, odd);
    ASSERT_EQ(doc.m_bitmaps.GetSize(), 1);
    // The stored columns 1 2 and 3 4 come back as the rows 1 3 and 2 4.
    EXPECT_EQ(zebtest::PixelsOf(doc.m_bitmaps[0]->GetSafeHandle()), (Bytes{1, 3, 2, 4}));
    EXPECT_EQ(zebtest::SaveToBytes(doc), good);
}

// A tag is read as text: a line feed ends it, a carriage return ends it with
// the byte after, and the sizes follow there. Such files load as they always have.
TEST_F(LibraryFileTest, ATagEndsAtALineEnd) {
    const Bytes file = FileBuilder()
                           .Header().Word(3)
                           .Text("zeb\n").Raw({0x01, 0x00, 0x02, 0x00}).Raw({7, 8})
                           .Text("zebLi\rX").Raw({0x02, 0x00, 0x01, 0x00}).Raw({5, 6})
                           .Entry(2, 2, {1, 2, 3, 4}).bytes;
    zebtest::LoadFromBytes(doc, file);
    ASSERT_EQ(doc.m_bitmaps.GetSize(), 3);
    EXPECT_EQ(zebtest::PixelsOf(doc.m_bitmaps[0]->GetSafeHandle()), (Bytes{7, 8}));
    EXPECT_EQ(zebtest::PixelsOf(doc.m_bitmaps[1]->GetSafeHandle()), (Bytes{5, 6}));
    EXPECT_EQ(zebtest::PixelsOf(doc.m_bitmaps[2]->GetSafeHandle()), (Bytes{1, 3, 2, 4}));
}

// The pixels of a monochrome or true-colour entry are written as the nearest
// colours of the palette written with them.
TEST_F(LibraryFileTest, EntriesOfOtherDepthsAreWrittenAsNearestPaletteColours) {
    zebtest::LoadFromBytes(doc, FileBuilder().Header(FileBuilder::Palette::Distinct).Word(0).bytes);
    gdi::PALETTEENTRY table[256];
    gdi::GetPaletteEntries(doc.m_palette.GetSafeHandle(), 0, 256, table);

    // 1 bpp, 3 x 1: set, clear, set.
    const std::uint8_t mono[2] = {0xA0, 0x00};
    // Rows of a device bitmap are padded to 16 bits, hence two bytes for three pixels. The
    // leftmost pixel is the top bit: 0xA0 is 1010 0000.
    doc.AddBitmap(gdi::CreateBitmap(3, 1, 1, 1, mono));
    // 32 bpp, 2 x 1: exactly colour 77, then a colour close to colour 200.
    const gdi::PALETTEENTRY& c77 = table[77];
    const gdi::PALETTEENTRY& c200 = table[200];
    // A 32-bit pixel lies in memory as blue, green, red and an unused byte. Adding 1 to the blue
    // cannot wrap, because loaded components are multiples of four and reach 252 at most.
    const std::uint8_t truecolour[8] = {c77.peBlue, c77.peGreen, c77.peRed, 0,
                                        std::uint8_t(c200.peBlue + 1), c200.peGreen, c200.peRed, 0};
    doc.AddBitmap(gdi::CreateBitmap(2, 1, 1, 32, truecolour));

    Bytes file = zebtest::SaveToBytes(doc);
    const std::uint8_t white = std::uint8_t(gdi::NearestColour(table, 256, gdi::RGB(255, 255, 255), -1));
    const std::uint8_t black = std::uint8_t(gdi::NearestColour(table, 256, gdi::RGB(0, 0, 0), -1));
    Bytes expected = FileBuilder()
                         .Header(FileBuilder::Palette::Distinct).Word(2)
                         .Entry(3, 1, {white, black, white})
                         .Entry(2, 1, {77, 200}).bytes;
    EXPECT_EQ(file, expected);
}

struct TruncatedCase {
    const char* name;
    Bytes bytes;
};

// size must not exceed the length of bytes, or resize would add zeros instead of cutting.
Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// 794 bytes in all: count at 771, tag at 773, sizes at 782, pixels at 786. The cuts below aim at
// these parts: 772 leaves one byte of the count, 778 five of the tag, 784 the height without the
// width, and size - 3 five of the eight pixels.
const Bytes kOneEntry = FileBuilder().Header().Word(1).Entry(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}).bytes;

// 65535 entries announced, 20000 tiny ones there: the load has made many,
// and more ahead, by the time the file ends.
Bytes ManyTinyThenTheEnd() {
    FileBuilder builder;
    builder.Header().Word(65535);
    for (unsigned n = 0; n < 20000; ++n) builder.Entry(2, 2, {1, 2, 3, std::uint8_t(n)});
    return builder.Raw({0, 0}).bytes;
}

class TruncatedFileTest : public LibraryFileTest, public ::testing::WithParamInterface<TruncatedCase> {};

TEST_P(TruncatedFileTest, IsRefusedAsAFormatError) {
    try {
        zebtest::LoadFromBytes(doc, GetParam().bytes);
        FAIL() << "loaded";
    } catch (const CArchiveException& e) {
        EXPECT_TRUE(e.IsFormatError());
        EXPECT_EQ(e.GetErrorMessage(), "Unexpected file format.");
    }
    // Entries read before the failure may still belong to doc, and the counts below match the
    // start only once those are freed.
    doc.DeleteContents();  // as the open sequence does
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), m_liveBitmaps);
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::DC), m_liveDCs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TruncatedFileTest,
    ::testing::Values(
        TruncatedCase{"InsideMagic", Bytes{'Z', 'E'}},
        TruncatedCase{"InsidePalette", Cut(kOneEntry, 400)},
        TruncatedCase{"InsideCount", Cut(kOneEntry, 772)},
        TruncatedCase{"HugeCountInTinyFile", FileBuilder().Header().Word(65535).Raw({0, 0}).bytes},
        TruncatedCase{"InsideTag", Cut(kOneEntry, 778)},
        TruncatedCase{"InsideSizes", Cut(kOneEntry, 784)},
        TruncatedCase{"InsidePixels", Cut(kOneEntry, kOneEntry.size() - 3)},
        TruncatedCase{"HugeEntryInTinyFile", FileBuilder().Header().Word(1).Entry(65535, 65535, {1, 2, 3}).bytes},
        TruncatedCase{"ManyTinyThenTheEnd", ManyTinyThenTheEnd()},
        TruncatedCase{"SecondEntryMissing", Cut(FileBuilder().Header().Word(2).Entry(1, 1, {9}).bytes, 787)},
        TruncatedCase{"WidthZero", FileBuilder().Header().Word(1).Entry(0, 4, {1, 2, 3, 4}).bytes},
        TruncatedCase{"HeightZero", FileBuilder().Header().Word(1).Entry(4, 0, {1, 2, 3, 4}).bytes}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that ends sooner, or fails, by the time the pixels of its large
// entries are read at their places, after its sizes were checked.
class ShrunkFile : public CMemFile {
public:
    ShrunkFile(Bytes bytes, std::size_t readableUpTo, bool fails)
        : CMemFile(std::move(bytes)), m_readable(readableUpTo), m_fails(fails) {}
    UINT ReadAt(ULONGLONG position, void* buffer, UINT count) override {
        if (m_fails) AfxThrowFileException(CFileException::hardIO, EIO, "shrunk.zeb");
        if (position >= m_readable) return 0;
        return CMemFile::ReadAt(position, buffer, UINT(std::min<ULONGLONG>(count, m_readable - position)));
    }

private:
    std::size_t m_readable;
    bool m_fails;
};

TEST_F(LibraryFileTest, LargeEntriesThatCannotBeReadWhereTheyAreMakeNoEntry) {
    FileBuilder builder;
    builder.Header().Word(3).Entry(2, 2, {1, 2, 3, 4});
    const std::size_t second = builder.bytes.size() + 13;
    builder.Entry(300, 200, Bytes(60000, 7)).Entry(1, 1, {5});
    for (const bool fails : {false, true}) {
        ShrunkFile file(builder.bytes, second + 30000, fails);
        CArchive ar(&file, CArchive::load);
        if (fails) {
            EXPECT_THROW(doc.Serialize(ar), CFileException);
        } else {
            try {
                doc.Serialize(ar);
                FAIL() << "loaded";
            } catch (const CArchiveException& e) {
                EXPECT_TRUE(e.IsFormatError());
                EXPECT_NE(e.m_strReason.find("the pixels of entry 1 of 3"), CString::npos) << e.m_strReason;
            }
        }
        EXPECT_EQ(doc.m_bitmaps.GetSize(), 0);
        doc.DeleteContents();
        EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), m_liveBitmaps);
    }
}

struct TransposeCase {
    unsigned rows, cols;
};

class TransposeTest : public LibraryFileTest, public ::testing::WithParamInterface<TransposeCase> {};

TEST_P(TransposeTest, MatchesTheDefinition) {
    const auto [rows, cols] = GetParam();
    // Five extra bytes lie behind the block to show writes past its end. With zero rows or columns
    // the block is empty and these five are all there is, so nothing may change.
    Bytes pixels(std::size_t(rows) * cols + 5);
    std::iota(pixels.begin(), pixels.end(), std::uint8_t(1));
    Bytes expected = pixels;  // the bytes behind the block stay
    // Pixel (i, j) moves from i * cols + j to j * rows + i. With 2 rows and 4 columns, f at (1, 1)
    // goes from 5 to 3, as in aebfcgdh.
    for (unsigned i = 0; i < rows; ++i)
        for (unsigned j = 0; j < cols; ++j) expected[j * rows + i] = pixels[i * cols + j];
    doc.TransposePixels(pixels.data(), gdi::WORD(rows), gdi::WORD(cols));
    EXPECT_EQ(pixels, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TransposeTest,
                         ::testing::Values(TransposeCase{2, 4}, TransposeCase{1, 9}, TransposeCase{9, 1},
                                           TransposeCase{0, 5}, TransposeCase{5, 0}, TransposeCase{8, 8},
                                           TransposeCase{17, 9}, TransposeCase{64, 64}, TransposeCase{131, 70},
                                           TransposeCase{3, 1000}, TransposeCase{100, 90},
                                           TransposeCase{200, 33}, TransposeCase{256, 256},
                                           TransposeCase{100, 100}, TransposeCase{130, 130},
                                           TransposeCase{1000, 1000}),  // shared among threads
                         [](const auto& info) {
                             return std::to_string(info.param.rows) + "x" + std::to_string(info.param.cols);
                         });

TEST_F(LibraryFileTest, TransposeExample) {
    Bytes pixels{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    doc.TransposePixels(pixels.data(), 2, 4);
    EXPECT_EQ(std::string(pixels.begin(), pixels.end()), "aebfcgdh");
}

}  // namespace
