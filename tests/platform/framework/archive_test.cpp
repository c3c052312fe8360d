#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/framework/Archive.h"
#include "platform/framework/File.h"

namespace {

// Copies by length, so zero bytes inside a std::string survive. A plain literal argument would be
// cut at its first zero.
std::vector<BYTE> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

struct ReadStringCase {
    const char* name;
    std::string input;
    UINT maxChars;
    std::vector<std::string> texts;  // successive ReadString results; "<null>" for null
    std::string rest;                // bytes that a final Read delivers
};

class ReadStringTable : public ::testing::TestWithParam<ReadStringCase> {};

// The case's texts from successive ReadString calls, then its rest from one Read.
void ExpectTexts(CArchive& ar, const ReadStringCase& c) {
    for (const std::string& expected : c.texts) {
        std::vector<char> buffer(c.maxChars + 1, 'X');
        char* got = ar.ReadString(buffer.data(), c.maxChars);
        if (expected == "<null>") {
            EXPECT_EQ(got, nullptr);
        } else {
            ASSERT_EQ(got, buffer.data());
            EXPECT_EQ(std::string(got), expected);
        }
    }
    char rest[64] = {};
    UINT n = ar.Read(rest, sizeof rest);
    EXPECT_EQ(std::string(rest, n), c.rest);
}

TEST_P(ReadStringTable, ReadsAsDocumented) {
    const ReadStringCase& c = GetParam();
    CMemFile file(Bytes(c.input));
    CArchive ar(&file, CArchive::load);
    ExpectTexts(ar, c);
}

// The same texts when the bytes are already in the archive's buffer (a
// byte read first fills it), where the text is read in place.
TEST_P(ReadStringTable, ReadsTheSameFromTheBuffer) {
    const ReadStringCase& c = GetParam();
    CMemFile file(Bytes("#" + c.input));
    CArchive ar(&file, CArchive::load);
    char first;
    ASSERT_EQ(ar.Read(&first, 1), 1u);
    ExpectTexts(ar, c);
}

INSTANTIATE_TEST_SUITE_P(
    Archive, ReadStringTable,
    ::testing::Values(
        ReadStringCase{"StopsAtMax", "ZEBabc", 3, {"ZEB"}, "abc"},
        ReadStringCase{"LineFeedConsumed", "ab\ncd", 9, {"ab"}, "cd"},
        ReadStringCase{"CarriageReturnTakesNextByte", "ab\rXcd", 9, {"ab"}, "cd"},
        ReadStringCase{"CrLfBothConsumed", "ab\r\ncd", 9, {"ab"}, "cd"},
        ReadStringCase{"CrAtEndOfFile", "ab\r", 9, {"ab", "<null>"}, ""},
        ReadStringCase{"EmptyLine", "\nz", 9, {""}, "z"},
        ReadStringCase{"EndOfFileShortText", "ab", 9, {"ab", "<null>"}, ""},
        ReadStringCase{"EmptyFileIsNull", "", 3, {"<null>"}, ""},
        ReadStringCase{"MaxReachedBeforeLineFeed", "abc\nd", 3, {"abc", ""}, "d"},
        ReadStringCase{"ZeroBytesAreText", std::string("a\0b", 3), 3, {std::string("a")}, ""},
        ReadStringCase{"CarriageReturnLastOfMax", "abc\rXd", 4, {"abc"}, "d"},
        ReadStringCase{"TagsOneAfterAnother", "zebLib100zebLib100xy", 9, {"zebLib100", "zebLib100"}, "xy"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Archive, ReadShortAtEndLeavesRestOfBuffer) {
    CMemFile file(Bytes("hello"));
    CArchive ar(&file, CArchive::load);
    char buffer[8];
    // The filling shows which bytes Read touched: 5 arrive and the last 3 must still be #.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(ar.Read(buffer, 8), 5u);
    EXPECT_EQ(std::string(buffer, 8), "hello###");
    EXPECT_EQ(ar.Read(buffer, 8), 0u);
    EXPECT_EQ(std::string(buffer, 8), "hello###");
}

TEST(Archive, WriteStringHasNoTerminatorOrLineEnd) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.WriteString("ZEB");
        ar.WriteString("zebLib100");
        BYTE count[2] = {0x2C, 0x01};
        ar.Write(count, 2);
        ar.Close();
    }
    // The explicit length covers 3 + 9 characters of text and the 2 raw bytes, with nothing
    // between or after them.
    EXPECT_EQ(file.Data(), Bytes(std::string("ZEBzebLib100\x2C\x01", 14)));
}

TEST(Archive, DestructorFlushesUnclosedStore) {
    CMemFile file;
    {
        // No Close here: leaving the scope must push the buffered bytes into the file before Data
        // is examined.
        CArchive ar(&file, CArchive::store);
        ar.Write("abc", 3);
    }
    EXPECT_EQ(file.Data(), Bytes("abc"));
}

// Mixed small and large blocks across the buffer boundary come out in order.
TEST(Archive, LargeAndSmallBlocksRoundTrip) {
    std::vector<BYTE> big(200000);
    // The pattern repeats only every 256 bytes, so a block shifted by a few bytes would not
    // compare equal.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = BYTE(i * 7 + 3);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.Write("A", 1);
        ar.Write(big.data(), UINT(big.size()));
        ar.Write("B", 1);
        ar.Write(big.data(), 70000);
        ar.Close();
    }
    ASSERT_EQ(file.Data().size(), 2 + big.size() + 70000);
    // Storing left the file position at the end, so loading needs a rewind first.
    file.Seek(0, CFile::begin);
    CArchive ar(&file, CArchive::load);
    EXPECT_EQ(ar.GetRemaining(), file.GetLength());
    char c = 0;
    ASSERT_EQ(ar.Read(&c, 1), 1u);
    EXPECT_EQ(c, 'A');
    std::vector<BYTE> back(big.size());
    ASSERT_EQ(ar.Read(back.data(), UINT(back.size())), back.size());
    EXPECT_EQ(back, big);
    ASSERT_EQ(ar.Read(&c, 1), 1u);
    EXPECT_EQ(c, 'B');
    // 1 + 200000 + 1 of the 270002 bytes have been handed out, which leaves 70000, however far the
    // archive itself has read ahead.
    EXPECT_EQ(ar.GetRemaining(), 70000u);
    std::vector<BYTE> tail(100000, 0xEE);
    EXPECT_EQ(ar.Read(tail.data(), UINT(tail.size())), 70000u);
    EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + 70000, big.begin()));
    // First byte past the 70000 delivered: a short read must leave it as it was.
    EXPECT_EQ(tail[70000], 0xEE);
    EXPECT_EQ(ar.GetRemaining(), 0u);
}

struct SkipCase {
    const char* name;
    std::size_t readFirst;   // bytes read before the skip
    std::size_t skip;
    std::size_t skipped;     // of them, what the file still had
};

class SkipTable : public ::testing::TestWithParam<SkipCase> {};

// A skip answers where the skipped bytes lie, and the next read goes on
// after them, whether they were buffered, partly buffered or past the end.
TEST_P(SkipTable, PassesOverBytesAndAnswersWhereTheyAre) {
    const SkipCase& c = GetParam();
    std::vector<BYTE> bytes(300000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = BYTE(i * 131 + i / 251);
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    std::vector<BYTE> first(c.readFirst);
    ASSERT_EQ(ar.Read(first.data(), UINT(first.size())), first.size());
    EXPECT_EQ(ar.Skip(c.skip), c.readFirst);
    EXPECT_EQ(ar.GetRemaining(), bytes.size() - c.readFirst - c.skipped);
    std::vector<BYTE> next(10);
    const std::size_t expected = std::min<std::size_t>(10, bytes.size() - c.readFirst - c.skipped);
    ASSERT_EQ(ar.Read(next.data(), 10), expected);
    EXPECT_TRUE(std::equal(next.begin(), next.begin() + std::ptrdiff_t(expected), bytes.begin() + std::ptrdiff_t(c.readFirst + c.skipped)));
    std::vector<BYTE> there(c.skipped);
    ASSERT_EQ(file.ReadAt(c.readFirst, there.data(), UINT(there.size())), there.size());
    EXPECT_TRUE(std::equal(there.begin(), there.end(), bytes.begin() + std::ptrdiff_t(c.readFirst)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkipTable,
    ::testing::Values(SkipCase{"WithinTheBuffer", 13, 100, 100},
                      SkipCase{"PastTheBuffer", 13, 100000, 100000},
                      SkipCase{"BeforeAnyRead", 0, 70000, 70000},
                      SkipCase{"AfterADirectRead", 20000, 5, 5},
                      SkipCase{"PastTheEnd", 1000, 400000, 299000},
                      SkipCase{"ToTheEnd", 299990, 10, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes that differ from their neighbours and from those a buffer away.
std::vector<BYTE> Numbered(std::size_t count) {
    std::vector<BYTE> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = BYTE(i * 7 + i / 253);
    return bytes;
}

// Skips one after the other, each followed by a small read, as a reader
// passing over large entries does.
TEST(Archive, SkipsBetweenSmallReadsKeepTheirPlaces) {
    const std::vector<BYTE> bytes = Numbered(200000);
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    std::size_t at = 0;
    for (std::size_t step : {3u, 40000u, 1u, 17u, 65536u, 5u, 9000u}) {
        BYTE head[13];
        ASSERT_EQ(ar.Read(head, 13), 13u);
        EXPECT_EQ(head[0], bytes[at]);
        at += 13;
        EXPECT_EQ(ar.Skip(step), at);
        at += step;
    }
    EXPECT_EQ(ar.GetRemaining(), bytes.size() - at);
}

// Records of every size read in place, mixed with reads, skips and the
// remaining count: the bytes are the file's in order wherever a record
// crosses a filling of the buffer, and a record the file cannot finish
// leaves its bytes for Read.
TEST(Archive, PeekedRecordsAreTheFilesBytesInOrder) {
    const std::vector<BYTE> bytes = Numbered(300000);
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    std::size_t at = 0;
    for (UINT k = 0; at + 2 * CArchive::kMaxPeek < bytes.size(); ++k) {
        const UINT size = 1 + (k * 977) % CArchive::kMaxPeek;
        const BYTE* record = ar.Peek(size);
        ASSERT_NE(record, nullptr) << "at " << at;
        ASSERT_TRUE(std::equal(record, record + size, bytes.begin() + std::ptrdiff_t(at))) << "at " << at;
        ar.Take(size);
        at += size;
        if (k % 7 == 3) {
            BYTE two[2];
            ASSERT_EQ(ar.Read(two, 2), 2u);
            EXPECT_EQ(two[1], bytes[at + 1]);
            at += 2;
        }
        if (k % 11 == 5) {
            EXPECT_EQ(ar.Skip(20000), at);
            at += 20000;
        }
        ASSERT_EQ(ar.GetRemaining(), bytes.size() - at);
    }
    const std::size_t left = bytes.size() - at;
    EXPECT_EQ(ar.Peek(UINT(left + 1)), nullptr);
    std::vector<BYTE> rest(left + 1);
    ASSERT_EQ(ar.Read(rest.data(), UINT(rest.size())), left);
    EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + std::ptrdiff_t(left), bytes.begin() + std::ptrdiff_t(at)));
    EXPECT_EQ(ar.Peek(1), nullptr);
}

TEST(Archive, WrongDirectionIsAnArchiveError) {
    CMemFile file;
    CArchive store(&file, CArchive::store);
    char c;
    EXPECT_THROW(store.Read(&c, 1), CArchiveException);
    EXPECT_THROW(store.Peek(1), CArchiveException);
    CArchive load(&file, CArchive::load);
    EXPECT_THROW(load.Write("x", 1), CArchiveException);
}

}  // namespace
