// Loads that fail part way: the open sequence says why once, and what is left
// is an empty library without palette (the partly read one and the one open
// before are both gone) with every graphics object released.
#include <cerrno>

#include "tests/hardening/fault_injection.h"
#include "tests/support/library_test.h"

namespace {

using zebtest::Bytes;
using zebtest::FileBuilder;

class LoadFailureTest : public zebtest::LibraryDocTest {
protected:
    void SetUp() override {
        LibraryDocTest::SetUp();
        UseFile("a.zeb", zebtest::TwoEntryLibrary());
    }
    // The library that was open before the failing load.
    void OpenSomething() {
        const std::string other = Path("other.zeb").string();
        zebtest::WriteFile(other, FileBuilder().Header().Word(1).Entry(2, 2, {1, 2, 3, 4}).bytes);
        ASSERT_TRUE(m_doc.OnOpenDocument(other));
        ASSERT_EQ(m_doc.m_bitmaps.GetSize(), 1);
        m_messages.clear();
    }
    void ExpectEmptyAndReleased() {
        EXPECT_EQ(m_doc.m_bitmaps.GetSize(), 0);
        EXPECT_EQ(m_doc.GetLibraryPalette(), nullptr);
        ExpectOnlyObjectsOf(m_doc);
    }
};

TEST_F(LoadFailureTest, WholeFileLoads) {
    EXPECT_TRUE(m_doc.OnOpenDocument(m_path));
    EXPECT_EQ(m_doc.m_bitmaps.GetSize(), 2);
    EXPECT_TRUE(m_messages.empty());
}

// Cut anywhere before its last byte, the file is refused as a whole.
TEST_F(LoadFailureTest, TruncatedFileLeavesAnEmptyLibrary) {
    for (std::size_t length = 1; length < m_file.size(); ++length) {
        SCOPED_TRACE(::testing::Message() << length << " of " << m_file.size() << " bytes");
        OpenSomething();
        zebtest::WriteFile(m_path, Bytes(m_file.begin(), m_file.begin() + std::ptrdiff_t(length)));
        EXPECT_FALSE(m_doc.OnOpenDocument(m_path));
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0].rfind("Unexpected file format.\nThe file ends inside ", 0), 0u) << m_messages[0];
        ExpectEmptyAndReleased();
        if (HasFailure()) break;
    }
}

// The device fails after so many bytes: a file error naming the file.
TEST_F(LoadFailureTest, ReadErrorLeavesAnEmptyLibrary) {
    for (std::size_t allowed : {std::size_t(0), std::size_t(2), std::size_t(500), std::size_t(773),
                                std::size_t(790), m_file.size() - 1}) {
        SCOPED_TRACE(::testing::Message() << allowed << " bytes delivered");
        OpenSomething();
        {
            zebtest::fault::Armed failing(zebtest::fault::Call::Read, m_dir.string(), allowed, EIO);
            EXPECT_FALSE(m_doc.OnOpenDocument(m_path));
            EXPECT_EQ(zebtest::fault::Failures(), 1u);
        }
        EXPECT_EQ(m_messages,
                  std::vector<CString>{"A hardware I/O error was reported while accessing " + m_path + "."});
        ExpectEmptyAndReleased();
        if (HasFailure()) break;
    }
}

}  // namespace
