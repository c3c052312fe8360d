// Saves that fail part way: the old file stays byte for byte, the library and
// its modified flag stay as they were, the temporary file is gone, and the
// cause is reported once through the message box.
#include <sys/resource.h>

#include <csignal>
#include <cerrno>
#include <filesystem>

#include "tests/hardening/child_process.h"
#include "tests/hardening/fault_injection.h"
#include "tests/support/library_test.h"

namespace {

using zebtest::Bytes;

class SaveFailureTest : public zebtest::LibraryDocTest {
protected:
    // A saved library of two small entries, then a third, large one added
    // (so the next save needs more than 40 KB), leaving it modified.
    void SetUp() override {
        LibraryDocTest::SetUp();
        ASSERT_TRUE(m_doc.AddBitmap(zebtest::MakePatternEntry(3, 2)));
        ASSERT_TRUE(m_doc.AddBitmap(zebtest::MakePatternEntry(5, 4, 1)));
        m_path = Path("a.zeb").string();
        ASSERT_TRUE(m_doc.OnSaveDocument(m_path));
        m_old = zebtest::ReadFile(m_path);
        ASSERT_EQ(m_old.size(), 773u + 13 + 6 + 13 + 20);
        ASSERT_TRUE(m_doc.AddBitmap(zebtest::MakePatternEntry(200, 200, 2)));
        ASSERT_TRUE(m_doc.IsModified());
        m_messages.clear();
    }
    // Only the library file is in the folder (no temporary file is left).
    bool OnlyTheFile() const {
        int count = 0;
        for (const auto& item : std::filesystem::directory_iterator(m_dir)) {
            (void)item;
            ++count;
        }
        return count == 1;
    }

    Bytes m_old;
};

// The kernel's own limit on file size, as when the disk fills: the write that
// crosses it is cut short, the next fails. Set only in a child process.
TEST_F(SaveFailureTest, FileSizeLimitKeepsTheOldFile) {
    const std::string report = zebtest::child::Run([&](zebtest::child::Report& r) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16 * 1024, 16 * 1024};
        r.Expect(::setrlimit(RLIMIT_FSIZE, &limit) == 0, "setrlimit");
        r.Expect(!m_doc.OnSaveDocument(m_path), "the save succeeded");
        r.Expect(m_messages.size() == 1 && m_messages[0] == "Disk full while accessing " + m_path + ".",
                 "message: " + (m_messages.empty() ? CString("none") : m_messages[0]));
        r.Expect(m_doc.IsModified(), "modified flag cleared");
        r.Expect(m_doc.m_bitmaps.GetSize() == 3, "entries changed");
        r.Expect(zebtest::ReadFile(m_path) == m_old, "the old file changed");
        r.Expect(OnlyTheFile(), "a temporary file was left");
    });
    EXPECT_EQ(report, "");
    EXPECT_EQ(zebtest::ReadFile(m_path), m_old);
}

// Writes failing after so many bytes, with the device's errors.
TEST_F(SaveFailureTest, FailedWriteKeepsTheOldFileAndTheLibrary) {
    struct Case {
        std::size_t allowed;
        int error;
        const char* message;
    };
    const Case cases[] = {
        {0, ENOSPC, "Disk full while accessing %1."},
        {1, ENOSPC, "Disk full while accessing %1."},
        {773, ENOSPC, "Disk full while accessing %1."},
        {40000, ENOSPC, "Disk full while accessing %1."},
        {800, EIO, "A hardware I/O error was reported while accessing %1."},
        {40000, EDQUOT, "Disk full while accessing %1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.allowed << " bytes, errno " << c.error);
        m_messages.clear();
        {
            zebtest::fault::Armed failing(zebtest::fault::Call::Write, m_dir.string(), c.allowed, c.error);
            EXPECT_FALSE(m_doc.OnSaveDocument(m_path));
            EXPECT_GE(zebtest::fault::Failures(), 1u);
        }
        CString expected = c.message;
        expected.replace(expected.find("%1"), 2, m_path);
        EXPECT_EQ(m_messages, std::vector<CString>{expected});
        EXPECT_TRUE(m_doc.IsModified());
        EXPECT_EQ(m_doc.m_bitmaps.GetSize(), 3);
        EXPECT_EQ(zebtest::ReadFile(m_path), m_old);
        EXPECT_TRUE(OnlyTheFile());
    }
    // Nothing was lost on the way: the next save writes the whole library.
    m_messages.clear();
    EXPECT_TRUE(m_doc.OnSaveDocument(m_path));
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(zebtest::ReadFile(m_path).size(), m_old.size() + 13 + 200 * 200);
}

// A first save that fails leaves no file at all.
TEST_F(SaveFailureTest, FailedFirstSaveLeavesNoFile) {
    const std::string fresh = Path("new.zeb").string();
    {
        zebtest::fault::Armed failing(zebtest::fault::Call::Write, m_dir.string(), 100, ENOSPC);
        EXPECT_FALSE(m_doc.OnSaveDocument(fresh));
    }
    EXPECT_EQ(m_messages, std::vector<CString>{"Disk full while accessing " + fresh + "."});
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_TRUE(OnlyTheFile());
}

}  // namespace
