// The private clipboard form: exact round trips of every depth, and
// malformed forms refused before anything is allocated.
#include <gtest/gtest.h>

#include "tests/support/clipboard_bitmaps.h"
#include "tests/support/case_name.h"

using namespace zebtest;

namespace {

struct Shape {
    int w, h, depth;
};

// GoogleTest finds this by the argument's type and prints 17x3x1 in messages where it would
// otherwise dump the bytes of the struct.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.w << "x" << s.h << "x" << s.depth; }

class TransferRoundTrip : public ::testing::TestWithParam<Shape> {};

// The bitmap goes to bytes and back into a second bitmap, whose contents are compared with the
// pattern. The last argument, 3, must be the same in MakeBitmap and Expected, since it selects
// that pattern.
TEST_P(TransferRoundTrip, BitmapComesBackExactly) {
    const Shape s = GetParam();
    gdi::HBITMAP original = MakeBitmap(s.w, s.h, s.depth, 3);
    ASSERT_TRUE(original);
    std::vector<std::uint8_t> form = transfer::EncodeBitmap(original);
    // The form is a 24-byte header followed by whole rows, padding included: a 3 x 4 bitmap of 32
    // bits has rows of 12 bytes, so 24 + 12 * 4 = 72.
    ASSERT_EQ(form.size(), 24 + std::size_t(transfer::DeviceRowBytes(s.w, s.depth)) * s.h);

    gdi::HBITMAP copy = transfer::DecodeBitmap(form);
    ASSERT_TRUE(copy);
    EXPECT_EQ(Take(copy), Expected(s.w, s.h, s.depth, 3));
    gdi::DeleteObject(copy);
    gdi::DeleteObject(original);
}

// The shapes sit at the edges: 17 one-bit pixels spill one bit into a third byte, 7 eight-bit
// pixels need padding, and 65535 is the greatest width the form accepts.
INSTANTIATE_TEST_SUITE_P(Depths, TransferRoundTrip,
                         ::testing::Values(Shape{1, 1, 1}, Shape{17, 3, 1}, Shape{1, 1, 8}, Shape{7, 5, 8},
                                           Shape{16, 2, 8}, Shape{3, 4, 32}, Shape{65535, 1, 8}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // differ, so the shape becomes a name like 17x3_1bit.
                             const Shape& s = info.param;
                             return std::to_string(s.w) + "x" + std::to_string(s.h) + "_" + std::to_string(s.depth) + "bit";
                         });

// Width 0x0102 has two different bytes, so a swapped order cannot pass: it must be stored as 2, 1,
// 0, 0. After the signature come version, planes, depth and a reserved zero in two bytes each,
// then width, height and row length in four.
TEST(Transfer, HeaderLayoutIsLittleEndian) {
    transfer::TransferBitmap b;
    b.width = 0x0102;
    b.height = 1;
    b.bitsPixel = 8;
    b.widthBytes = 0x0102;
    b.bits.assign(0x0102, 0xAB);
    std::vector<std::uint8_t> form = transfer::Encode(b);
    ASSERT_EQ(form.size(), 24u + 0x0102);
    const std::vector<std::uint8_t> header(form.begin(), form.begin() + 24);
    const std::vector<std::uint8_t> expected{'Z', 'B', 'M', 'P', 1, 0, 1, 0, 8, 0, 0, 0,
                                             0x02, 0x01, 0, 0, 1, 0, 0, 0, 0x02, 0x01, 0, 0};
    EXPECT_EQ(header, expected);
}

// A valid 3 x 2, 8-bit form (rows of 4 bytes) to spoil one field at a time.
std::vector<std::uint8_t> ValidForm() {
    // Each row is three pixels and a zero pad byte. With the 24-byte header the form is 32 bytes,
    // so offsets run from 0 to 31.
    return {'Z', 'B', 'M', 'P', 1, 0, 1, 0, 8, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0,
            1, 2, 3, 0, 4, 5, 6, 0};
}

// The refusal tests below start from this form, so it has to decode as it stands, or they would
// prove nothing about the field they spoil.
TEST(Transfer, ValidFormDecodes) {
    auto b = transfer::Decode(ValidForm());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->width, 3);
    EXPECT_EQ(b->height, 2);
    EXPECT_EQ(b->bitsPixel, 8);
    EXPECT_EQ(b->bits, (std::vector<std::uint8_t>{1, 2, 3, 0, 4, 5, 6, 0}));
}

struct Spoil {
    const char* what;
    std::size_t offset;  // byte to change, or the new length when truncating
    int value;           // -1: cut the form to `offset` bytes; -2: append a byte
};

void PrintTo(const Spoil& s, std::ostream* os) { *os << s.what; }

class TransferMalformed : public ::testing::TestWithParam<Spoil> {};

TEST_P(TransferMalformed, IsRefused) {
    const Spoil s = GetParam();
    std::vector<std::uint8_t> form = ValidForm();
    if (s.value == -1)
        form.resize(s.offset);
    else if (s.value == -2)
        form.push_back(0);
    else
        form[s.offset] = std::uint8_t(s.value);
    // The count is taken before either call, so a bitmap created and then left behind by a refusal
    // would raise it.
    const std::size_t before = gdi::LiveObjectCount(gdi::ObjectKind::Bitmap);
    EXPECT_FALSE(transfer::Decode(form)) << s.what;
    EXPECT_FALSE(transfer::DecodeBitmap(form)) << s.what;
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), before);
}

// Spoiling one byte of a four-byte field adds to what is there: 1 at offset 14 makes the width 3 +
// 65536 = 65539. 0xFF at offset 17 makes the height 65282, within the limit, but its rows would
// need 261128 bytes where 8 are present. 0x7F at offset 19 gives a height whose size in bytes no
// longer fits 32 bits.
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

TEST(Transfer, EncodeRefusesWhatIsNoDeviceBitmap) {
    transfer::TransferBitmap b;
    b.width = 4;
    b.height = 1;
    b.bitsPixel = 8;
    b.widthBytes = 4;
    b.bits.assign(3, 0);  // a row too short
    EXPECT_TRUE(transfer::Encode(b).empty());
    // The bits fill the row again, so a short row can no longer be the reason for the refusal that
    // follows.
    b.bits.assign(4, 0);
    b.bitsPixel = 24;
    EXPECT_TRUE(transfer::Encode(b).empty());
    // A handle that names no bitmap gives an empty form, as bad fields do.
    EXPECT_TRUE(transfer::EncodeBitmap(gdi::HBITMAP(0xFFFFFFF0u)).empty());
}

}  // namespace
