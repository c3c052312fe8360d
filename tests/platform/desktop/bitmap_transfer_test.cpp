// The private clipboard form: exact round trips of every depth, and
// malformed forms refused before anything is allocated.
#include <gtest/gtest.h>

#include "tests/support/clipboard_bitmaps.h"
#include "tests/support/case_name.h"

using namespace zebtest;

namespace {

// Width and height in pixels and depth in bits per pixel. The round trip uses depths 1, 8 and 32.
struct Shape {
    int w, h, depth;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Shape.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.w << "x" << s.h << "x" << s.depth; }

class TransferRoundTrip : public ::testing::TestWithParam<Shape> {};

// Encodes a bitmap, decodes the form into a second one and compares that with the expected
// picture, which is built from the same size, depth and last argument as the original.
TEST_P(TransferRoundTrip, BitmapComesBackExactly) {
    const Shape s = GetParam();
    gdi::HBITMAP original = MakeBitmap(s.w, s.h, s.depth, 3);
    ASSERT_TRUE(original);
    std::vector<std::uint8_t> form = transfer::EncodeBitmap(original);
    // The form is a header of 24 bytes and then the rows with their padding. For 7 x 5 at 8 bits a
    // row takes 8 bytes, so the form has 24 + 8 * 5 = 64.
    ASSERT_EQ(form.size(), 24 + std::size_t(transfer::DeviceRowBytes(s.w, s.depth)) * s.h);

    gdi::HBITMAP copy = transfer::DecodeBitmap(form);
    ASSERT_TRUE(copy);
    EXPECT_EQ(Take(copy), Expected(s.w, s.h, s.depth, 3));
    // Decoding makes a bitmap of its own, so the copy and the original are deleted separately.
    gdi::DeleteObject(copy);
    gdi::DeleteObject(original);
}

// The odd widths 1, 3, 7 and 17 sit beside the even 16, so rows with and without padding are
// covered at 8 bits. 65535 is the greatest width a form may have; the malformed cases below refuse
// anything past it.
INSTANTIATE_TEST_SUITE_P(Depths, TransferRoundTrip,
                         ::testing::Values(Shape{1, 1, 1}, Shape{17, 3, 1}, Shape{1, 1, 8}, Shape{7, 5, 8},
                                           Shape{16, 2, 8}, Shape{3, 4, 32}, Shape{65535, 1, 8}),
                         [](const auto& info) {
                             // The suffix must be unique within the suite. Shape{17, 3, 1} becomes
                             // 17x3_1bit.
                             const Shape& s = info.param;
                             return std::to_string(s.w) + "x" + std::to_string(s.h) + "_" + std::to_string(s.depth) + "bit";
                         });

TEST(Transfer, HeaderLayoutIsLittleEndian) {
    transfer::TransferBitmap b;
    // The two bytes of 0x0102 differ, so a swapped order would show in the header. The value is
    // even, so at 8 bits a row needs no padding and widthBytes equals the width.
    b.width = 0x0102;
    b.height = 1;
    b.bitsPixel = 8;
    b.widthBytes = 0x0102;
    b.bits.assign(0x0102, 0xAB);
    std::vector<std::uint8_t> form = transfer::Encode(b);
    ASSERT_EQ(form.size(), 24u + 0x0102);
    const std::vector<std::uint8_t> header(form.begin(), form.begin() + 24);
    // Signature at 0, version at 4, planes at 6, bits per pixel at 8 and a reserved field at 10,
    // the last four of two bytes each. Then width at 12, height at 16 and row length at 20, of
    // four bytes each.
    const std::vector<std::uint8_t> expected{'Z', 'B', 'M', 'P', 1, 0, 1, 0, 8, 0, 0, 0,
                                             0x02, 0x01, 0, 0, 1, 0, 0, 0, 0x02, 0x01, 0, 0};
    EXPECT_EQ(header, expected);
}

// A valid 3 x 2, 8-bit form (rows of 4 bytes) to spoil one field at a time.
std::vector<std::uint8_t> ValidForm() {
    // Three pixels and one padding byte make a row of 4, so the whole form has 24 + 2 * 4 = 32
    // bytes. The offsets in the Spoil table rely on this layout.
    return {'Z', 'B', 'M', 'P', 1, 0, 1, 0, 8, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0,
            1, 2, 3, 0, 4, 5, 6, 0};
}

// The control for the malformed cases: as the unspoilt form decodes, a refusal there comes from
// the one change made to it.
TEST(Transfer, ValidFormDecodes) {
    auto b = transfer::Decode(ValidForm());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->width, 3);
    EXPECT_EQ(b->height, 2);
    EXPECT_EQ(b->bitsPixel, 8);
    // The padding byte at the end of each row is kept in the bits, not stripped.
    EXPECT_EQ(b->bits, (std::vector<std::uint8_t>{1, 2, 3, 0, 4, 5, 6, 0}));
}

// One change to ValidForm. Values of 0 and up are written as a byte at the offset; the two
// negative values change the length instead and cannot be mistaken for a byte. Appending ignores
// the offset.
struct Spoil {
    const char* what;
    std::size_t offset;  // byte to change, or the new length when truncating
    int value;           // -1: cut the form to `offset` bytes; -2: append a byte
};

void PrintTo(const Spoil& s, std::ostream* os) { *os << s.what; }

class TransferMalformed : public ::testing::TestWithParam<Spoil> {};

// Both ways in must refuse the form: Decode, which yields the plain structure, and DecodeBitmap,
// which would make a GDI bitmap.
TEST_P(TransferMalformed, IsRefused) {
    const Spoil s = GetParam();
    std::vector<std::uint8_t> form = ValidForm();
    if (s.value == -1)
        form.resize(s.offset);
    else if (s.value == -2)
        form.push_back(0);
    else
        form[s.offset] = std::uint8_t(s.value);
    // Counted before either decoder runs, so an equal count afterwards shows that a refused form
    // left no bitmap behind.
    const std::size_t before = gdi::LiveObjectCount(gdi::ObjectKind::Bitmap);
    EXPECT_FALSE(transfer::Decode(form)) << s.what;
    EXPECT_FALSE(transfer::DecodeBitmap(form)) << s.what;
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), before);
}

// Multi-byte fields are spoilt through one of their bytes. Offset 14 is the third byte of the
// width, so 1 there gives 65536 + 3 = 65539. Offset 17 turns the height into 0xFF02 = 65282, which
// is within the limit but needs 65282 * 4 = 261128 bytes where 8 are present, so the size check
// must catch it. A row length of 6 is even and long enough for 3 pixels, yet is refused because it
// must be exactly 4.
INSTANTIATE_TEST_SUITE_P(
    Fields, TransferMalformed,
    ::testing::Values(Spoil{"empty", 0, -1}, Spoil{"header cut short", 23, -1}, Spoil{"last row byte missing", 31, -1},
                      Spoil{"trailing byte", 0, -2}, Spoil{"signature", 0, 'X'}, Spoil{"version 2", 4, 2},
                      Spoil{"two planes", 6, 2}, Spoil{"4 bits per pixel", 8, 4}, Spoil{"24 bits per pixel", 8, 24},
                      Spoil{"reserved not 0", 10, 1}, Spoil{"width 0", 12, 0}, Spoil{"height 0", 16, 0},
                      Spoil{"row length too short", 20, 3}, Spoil{"row length too long", 20, 6},
                      Spoil{"width past 65535", 14, 1}, Spoil{"height past 65535", 18, 1},
                      Spoil{"tall, few bytes", 17, 0xFF},
                      Spoil{"huge height, few bytes", 19, 0x7F}),
    [](const auto& info) { return zebtest::CaseName(info.param.what); });

// Encoding reports a refusal as an empty form, since a valid one has at least its header.
TEST(Transfer, EncodeRefusesWhatIsNoDeviceBitmap) {
    transfer::TransferBitmap b;
    b.width = 4;
    b.height = 1;
    b.bitsPixel = 8;
    b.widthBytes = 4;
    b.bits.assign(3, 0);  // a row too short
    EXPECT_TRUE(transfer::Encode(b).empty());
    // The bits are made whole again first, so that the missing byte cannot be what causes the next
    // refusal.
    b.bits.assign(4, 0);
    b.bitsPixel = 24;
    EXPECT_TRUE(transfer::Encode(b).empty());
    // A number that was not obtained from any creating call stands in for a handle. It must give
    // an empty form as well.
    EXPECT_TRUE(transfer::EncodeBitmap(gdi::HBITMAP(0xFFFFFFF0u)).empty());
}

}  // namespace

// The list of several entries.
namespace {

// "ZBML", version 1, the count, colour k = (k, 255 - k, 7) as B G R 0, then the entries' bytes.
std::vector<std::uint8_t> List(int count, const std::vector<std::uint8_t>& entries) {
    // The count is stored low byte first, so 2 becomes 2, 0 and 65535 becomes 0xFF, 0xFF. It is
    // not checked against the entries, which lets the malformed cases build lists whose count and
    // data disagree.
    std::vector<std::uint8_t> form{'Z', 'B', 'M', 'L', 1, 0, std::uint8_t(count), std::uint8_t(count >> 8)};
    // 256 colours of 4 bytes fill 1024 bytes, so the entries start at 8 + 1024 = 1032.
    for (int k = 0; k < 256; ++k) form.insert(form.end(), {std::uint8_t(k), std::uint8_t(255 - k), 7, 0});
    form.insert(form.end(), entries.begin(), entries.end());
    return form;
}

// Two entries: 3 x 2 (rows of 4 bytes), then 1 x 1 (a row of 2).
const std::vector<std::uint8_t> kTwoEntries{3, 0, 2, 0, 1, 2, 3, 0, 4, 5, 6, 0,  //
                                            1, 0, 1, 0, 9, 0};

// Decodes a list of two entries of different sizes, checks the fields, and encodes the result
// again. Equal bytes at the end show that padding and colours survive too.
TEST(TransferList, TwoEntriesDecodeAndEncodeToTheSameBytes) {
    const std::vector<std::uint8_t> form = List(2, kTwoEntries);
    std::string reason;
    const auto list = transfer::DecodeEntries(form, reason);
    ASSERT_TRUE(list) << reason;
    ASSERT_EQ(list->entries.size(), 2u);
    EXPECT_EQ(list->entries[0].width, 3);
    EXPECT_EQ(list->entries[0].height, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(list->entries[0].rows.begin(), list->entries[0].rows.end()),
              (std::vector<std::uint8_t>{1, 2, 3, 0, 4, 5, 6, 0}));
    EXPECT_EQ(list->entries[1].width, 1);
    EXPECT_EQ(list->entries[1].rows[0], 9);
    EXPECT_EQ(list->colours[0], 0x07FF00u) << "B G R 0";
    // Colour 200 is stored as 200, 55, 7, 0, that is C8 37 07 00, and read low byte first this is
    // 0x0737C8.
    EXPECT_EQ(list->colours[200], 0x0737C8u);
    EXPECT_EQ(transfer::EncodeEntries(*list), form);
}

TEST(TransferList, BitmapsComeBackExactlyWithTheirColours) {
    const std::vector<gdi::HBITMAP> originals{MakeBitmap(7, 5, 8, 1), MakeBitmap(1, 1, 8, 2), MakeBitmap(16, 3, 8, 3)};
    transfer::Colours colours;
    // Gives the colours differing channels and leaves the top byte 0, as the list demands of the
    // fourth byte. For k = 100 the product is 0x64C92C and the mask makes it 0x64C82C.
    for (std::size_t k = 0; k < colours.size(); ++k) colours[k] = std::uint32_t(k * 0x010203) & 0xFCFCFC;
    const std::vector<std::uint8_t> form = transfer::EncodeEntryBitmaps(originals, colours);
    // After the head and the colours, each entry has 4 bytes for width and height and then its
    // padded rows: width 7 takes 8 bytes a row, width 1 takes 2 and width 16 takes 16. The total
    // is 1134.
    ASSERT_EQ(form.size(), 8 + 1024 + (4 + 8 * 5) + (4 + 2) + (4 + 16 * 3));

    // Taken while the originals are alive, so the three copies must raise it by exactly 3.
    const std::size_t live = gdi::LiveObjectCount(gdi::ObjectKind::Bitmap);
    transfer::Colours decodedColours{};
    std::string reason;
    const std::vector<gdi::HBITMAP> copies = transfer::DecodeEntryBitmaps(form, decodedColours, reason);
    ASSERT_EQ(copies.size(), 3u) << reason;
    EXPECT_EQ(Take(copies[0]), Expected(7, 5, 8, 1));
    EXPECT_EQ(Take(copies[1]), Expected(1, 1, 8, 2));
    EXPECT_EQ(Take(copies[2]), Expected(16, 3, 8, 3));
    EXPECT_EQ(decodedColours, colours);
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), live + 3);
    for (gdi::HBITMAP b : copies) gdi::DeleteObject(b);

    // Library entries hold indices: a bitmap of another depth has no place in the list.
    gdi::HBITMAP deep = MakeBitmap(2, 2, 32);
    // One unsuitable bitmap refuses the whole list, although the first is a valid entry. An empty
    // list is refused too, matching the decoder, which rejects a count of 0.
    EXPECT_TRUE(transfer::EncodeEntryBitmaps(std::vector<gdi::HBITMAP>{originals[0], deep}, colours).empty());
    EXPECT_TRUE(transfer::EncodeEntryBitmaps({}, colours).empty());
    gdi::DeleteObject(deep);
    for (gdi::HBITMAP b : originals) gdi::DeleteObject(b);
}

// A malformed list with the exact sentence expected as its reason. The texts are compared whole,
// so a change of wording in the decoder must be repeated here.
struct BadList {
    const char* what;
    std::vector<std::uint8_t> form;
    const char* reason;
};

void PrintTo(const BadList& b, std::ostream* os) { *os << b.what; }

class TransferListMalformed : public ::testing::TestWithParam<BadList> {};

// DecodeEntries and DecodeEntryBitmaps must both refuse the form and give the same reason. The
// bitmap count is taken just before the call that could create any.
TEST_P(TransferListMalformed, IsRefusedWithItsReasonAndMakesNoBitmap) {
    const BadList& b = GetParam();
    std::string reason;
    EXPECT_FALSE(transfer::DecodeEntries(b.form, reason));
    EXPECT_EQ(reason, b.reason);
    const std::size_t live = gdi::LiveObjectCount(gdi::ObjectKind::Bitmap);
    transfer::Colours colours{};
    EXPECT_TRUE(transfer::DecodeEntryBitmaps(b.form, colours, reason).empty());
    EXPECT_EQ(reason, b.reason);
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), live);
}

// Takes the form by value, so kValid stays intact for the other cases.
std::vector<std::uint8_t> Spoilt(std::vector<std::uint8_t> form, std::size_t at, std::uint8_t value) {
    form[at] = value;
    return form;
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> form, std::size_t size) {
    form.resize(size);
    return form;
}

// Must be defined after kTwoEntries: within one file such objects are initialised in the order of
// their definitions.
const std::vector<std::uint8_t> kValid = List(2, kTwoEntries);
constexpr std::size_t kEntries = 8 + 1024;  // where the first entry starts

// The first entry takes 4 + 2 * 4 = 12 bytes, so the second starts at kEntries + 12 and its height
// lies 2 bytes further on. Entries are counted from 1 in the reasons, colours from 0: the fourth
// byte of colour 17 is at 8 + 68 + 3 = 79. With a count of 3 or 65535 the two sound entries are
// passed first and the third is the one reported.
INSTANTIATE_TEST_SUITE_P(
    Fields, TransferListMalformed,
    ::testing::Values(
        BadList{"empty", {}, "It is not a list of library entries."},
        BadList{"the single form", ValidForm(), "It is not a list of library entries."},
        BadList{"version 2", Spoilt(kValid, 4, 2), "Its layout version 2 is not known."},
        BadList{"no entries", List(0, {}), "It holds no entry."},
        BadList{"colour table cut short", Cut(kValid, 1000), "Its colour table is cut short."},
        BadList{"fourth colour byte", Spoilt(kValid, 8 + 4 * 17 + 3, 1), "Colour 17 has a fourth byte other than 0."},
        BadList{"count past the data", List(3, kTwoEntries), "Entry 3 of 3 is cut short."},
        BadList{"count of 65535", List(65535, kTwoEntries), "Entry 3 of 65535 is cut short."},
        BadList{"entry head cut short", Cut(kValid, kEntries + 12 + 3), "Entry 2 of 2 is cut short."},
        BadList{"width 0", Spoilt(kValid, kEntries, 0), "Entry 1 of 2 is 0 x 2 pixels."},
        BadList{"height 0", Spoilt(kValid, kEntries + 12 + 2, 0), "Entry 2 of 2 is 1 x 0 pixels."},
        BadList{"height past the data", Spoilt(kValid, kEntries + 3, 0xFF), "Entry 1 of 2 goes past the end of the data."},
        BadList{"last row byte missing", Cut(kValid, kValid.size() - 1), "Entry 2 of 2 goes past the end of the data."},
        BadList{"a byte after the last entry", List(2, [] { auto e = kTwoEntries; e.push_back(0); return e; }()),
                "Data follows the last entry."},
        BadList{"one entry fewer than the data", List(1, kTwoEntries), "Data follows the last entry."}),
    [](const auto& info) { return zebtest::CaseName(info.param.what); });

}  // namespace
