/*
 * Exercises opening, sharing, reading, writing and seeking on real files, plus the in-memory file
 * and the wording of the framework's exceptions. A failed Open returns false and fills in the
 * CFileException passed to it, while the failing Write and Seek calls here are expected to throw
 * one. The tests that touch the disk each make their own TempFolder, so they share no files and
 * need no order. Locks held by this process and by a forked child stand in for other programs
 * using the same file.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/framework/File.h"
#include "tests/support/temp_folder.h"
#include "tests/support/files.h"
#include "tests/support/unprivileged.h"

namespace {

struct MessageCase {
    CFileException::Cause cause;
    const char* name;
    const char* text;
};

TEST(FileException, MessagesPerCause) {
    const MessageCase cases[] = {
        {CFileException::fileNotFound, "/tmp/a.zeb", "/tmp/a.zeb was not found."},
        {CFileException::accessDenied, "/tmp/a.zeb", "Access to /tmp/a.zeb was denied."},
        {CFileException::sharingViolation, "x", "A sharing violation occurred while accessing x."},
        {CFileException::hardIO, "", "A hardware I/O error was reported while accessing an unnamed file."},
        {CFileException::diskFull, "d", "Disk full while accessing d."},
        {CFileException::badPath, "p", "p contains an invalid path."},
        {CFileException::endOfFile, "e", "An attempt was made to access e past its end."},
        {CFileException::genericException, "g", "An unknown error occurred while accessing g."},
    };
    for (const MessageCase& c : cases)
        EXPECT_EQ(CFileException(c.cause, 0, c.name).GetErrorMessage(), c.text) << c.name;
}

TEST(FrameworkExceptions, OtherMessages) {
    EXPECT_EQ(CArchiveException(CArchiveException::endOfFile).GetErrorMessage(), "Unexpected file format.");
    // Two different archive causes give the same text, so a caller that must tell them apart needs
    // the cause and not the message.
    EXPECT_EQ(CArchiveException(CArchiveException::badSchema).GetErrorMessage(), "Unexpected file format.");
    // A generic archive failure must not be taken for a format error, even though it has the same
    // exception type.
    EXPECT_FALSE(CArchiveException(CArchiveException::genericException).IsFormatError());
    EXPECT_EQ(CFormatException().GetErrorMessage(), "an unnamed file has a bad format.");
    EXPECT_EQ(CFormatException("b.bmp").GetErrorMessage(), "b.bmp has a bad format.");
    EXPECT_EQ(CMemoryException().GetErrorMessage(), "Out of memory.");
    EXPECT_EQ(CResourceException().GetErrorMessage(), "A required resource was unavailable.");
}

TEST(FileException, ErrnoMapping) {
    EXPECT_EQ(CFileException::CauseFromErrno(ENOENT), CFileException::fileNotFound);
    EXPECT_EQ(CFileException::CauseFromErrno(EACCES), CFileException::accessDenied);
    // EWOULDBLOCK is what a non-blocking flock reports when another holder has a conflicting lock,
    // which is why it maps to a sharing violation.
    EXPECT_EQ(CFileException::CauseFromErrno(EWOULDBLOCK), CFileException::sharingViolation);
    EXPECT_EQ(CFileException::CauseFromErrno(EIO), CFileException::hardIO);
    EXPECT_EQ(CFileException::CauseFromErrno(ENOSPC), CFileException::diskFull);
    // ENOTDIR means that some part of the path before the last is not a folder;
    // OpenFailuresNameThePath provokes it with a real file.
    EXPECT_EQ(CFileException::CauseFromErrno(ENOTDIR), CFileException::badPath);
}

TEST(File, OpenFailuresNameThePath) {
    zebtest::TempFolder dir;
    CFile file;
    // The cause starts as none, so whatever is found after a failed Open was put there by Open.
    // The object is reused below, so each failure must also replace the cause of the one before.
    CFileException error(CFileException::none, 0, {});
    const std::string missing = dir.File("missing.zeb");
    EXPECT_FALSE(file.Open(missing, CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(error.GetErrorMessage(), missing + " was not found.");

    // A POSIX open of a folder for reading alone succeeds, so its result is not enough to produce
    // this refusal.
    EXPECT_FALSE(file.Open(dir.path().string(), CFile::modeRead, &error));  // a folder
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);

    // "plain" is a file, so using it as a folder in "plain/below" must give badPath and not
    // fileNotFound.
    zebtest::WriteFile(dir.File("plain"), {1});
    EXPECT_FALSE(file.Open(dir.File("plain") + "/below", CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::badPath);
}

TEST(File, PermissionDenied) {
    zebtest::TempFolder dir;
    // The folder is opened to everyone so that the other user can reach the file, leaving the
    // file's own mode of 0 to cause the refusal.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::string path = dir.File("locked.zeb");
    zebtest::WriteFile(path, {1, 2, 3});
    ::chmod(path.c_str(), 0);
    // Root is not held back by mode bits, so the open has to run as an ordinary user. The lambda's
    // answer comes back as an int: 1 when both conditions held, negative when there was no such
    // user to run as.
    int result = zebtest::RunUnprivileged([&] {
        CFile file;
        CFileException error(CFileException::none, 0, {});
        return !file.Open(path, CFile::modeRead, &error) &&
               error.GetErrorMessage() == "Access to " + path + " was denied.";
    });
    if (result < 0) GTEST_SKIP() << "no unprivileged user";
    EXPECT_EQ(result, 1);
}

TEST(File, SharingRules) {
    zebtest::TempFolder dir;
    const std::string path = dir.File("shared.zeb");
    zebtest::WriteFile(path, {1, 2, 3});
    CFile reader;
    // This must succeed before going on, because the refusal of the writer below rests on this
    // reader still holding the file.
    ASSERT_TRUE(reader.Open(path, CFile::modeRead | CFile::shareDenyWrite));
    CFile otherReader;
    EXPECT_TRUE(otherReader.Open(path, CFile::modeRead | CFile::shareDenyWrite));
    // Leaves the first reader as the one holder, so a single Close further down is enough to free
    // the file.
    otherReader.Close();

    CFile writer;
    CFileException error(CFileException::none, 0, {});
    // modeCreate empties an existing file, so the lock has to be won before the truncation; the
    // size check below fails if that order is turned round.
    EXPECT_FALSE(writer.Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(error.GetErrorMessage(), "A sharing violation occurred while accessing " + path + ".");
    // The refused create did not empty the file under the reader.
    EXPECT_EQ(zebtest::ReadFile(path).size(), 3u);

    reader.Close();
    // The same open now succeeds and empties the file. The roles are then swapped: the exclusive
    // writer keeps out a reader that only denies writing.
    EXPECT_TRUE(writer.Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive));
    EXPECT_EQ(writer.GetLength(), 0u);
    EXPECT_FALSE(reader.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
}

// A lock that another process lets go of a moment later does not refuse the
// open; one kept refuses it (SharingRules).
TEST(File, ALockHeldForAMomentIsWaitedFor) {
    zebtest::TempFolder dir;
    const std::string path = dir.File("moment.bmp");
    zebtest::WriteFile(path, {1, 2, 3});
    // The pipe tells the parent when the lock is taken. Without it the parent could open the file
    // first and pass without ever meeting a lock.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    // The child leaves through _exit, so it never returns into the test framework or runs the rest
    // of this test a second time.
    if (holder == 0) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        const char held = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        ::usleep(10000);
        ::_exit(0);  // the lock goes with the process
    }
    char held = 0;
    // Blocks until the child has reported; any answer but 'y' means the lock was not taken and the
    // test would prove nothing.
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    CFile file;
    CFileException error(CFileException::none, 0, {});
    // The child keeps its lock for at least 10 ms after reporting, so Open normally meets it and
    // has to outlast it.
    EXPECT_TRUE(file.Open(path, CFile::modeRead | CFile::shareExclusive, &error)) << error.GetErrorMessage();
    int status = 0;
    ::waitpid(holder, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(File, ReadWriteSeek) {
    zebtest::TempFolder dir;
    const std::string path = dir.File("rw.bin");
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeReadWrite));
    file.Write("abcdef", 6);
    file.Flush();
    EXPECT_EQ(file.GetLength(), 6u);
    EXPECT_EQ(file.Seek(2, CFile::begin), 2u);
    char buffer[8] = {};
    // From position 2 of 6 only 4 bytes are left, so a request for 8 is cut short and is no error.
    // The zeroed buffer supplies the terminator that the string comparison needs.
    EXPECT_EQ(file.Read(buffer, 8), 4u);
    EXPECT_STREQ(buffer, "cdef");
    EXPECT_EQ(file.GetPosition(), 6u);
    // From position 6 this would land at -94, before the start of the file.
    EXPECT_THROW(file.Seek(-100, CFile::current), CFileException);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
}

TEST(File, ReadOnlyDescriptorRefusesWrites) {
    zebtest::TempFolder dir;
    const std::string path = dir.File("ro.bin");
    zebtest::WriteFile(path, {1});
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeRead));
    // A try block is used instead of EXPECT_THROW because the exception's file name has to be
    // inspected.
    try {
        file.Write("x", 1);
        FAIL() << "write on a read-only descriptor succeeded";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_strFileName, path);
    }
}

TEST(MemFile, GrowsAndSeeks) {
    CMemFile file;
    file.Write("abc", 3);
    file.Seek(1, CFile::begin);
    // Writing 3 bytes at position 1 replaces "bc" and adds one byte at the end: the length becomes
    // 1 + 3 = 4, not 3 + 3.
    file.Write("XYZ", 3);
    EXPECT_EQ(file.GetLength(), 4u);
    EXPECT_EQ(std::string(file.Data().begin(), file.Data().end()), "aXYZ");
    file.Seek(0, CFile::begin);
    char buffer[10];
    EXPECT_EQ(file.Read(buffer, 10), 4u);
    EXPECT_THROW(file.Seek(-1, CFile::begin), CFileException);
}

}  // namespace
