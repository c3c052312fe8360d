// A well-formed library with one entry too large to hold is refused as a lack
// of memory before its pixels are read, never as a badly formed file. The
// files are sparse: their length is real, their pixels take no disk space.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/library_test.h"
#include "tests/support/sanitizer.h"

namespace {

using zebtest::FileBuilder;
using zebtest::LibraryTest;

class HugeEntry : public LibraryTest {
protected:
    // One entry of width x height pixels, all of them there (as zeros).
    std::string MakeLibrary(unsigned width, unsigned height) {
        const auto path = Path("huge.zeb");
        const auto header = FileBuilder().Header().Word(1).EntryHead(width, height).bytes;
        zebtest::WriteFile(path, header);
        std::filesystem::resize_file(path, header.size() + std::uintmax_t(width) * height);
        return path.string();
    }
};

TEST_F(HugeEntry, LargerThanAnyDeviceBitmapIsOutOfMemory) {
    // 40000 x 40000: 1.6 GB of pixels, more than one device bitmap holds.
    const std::string path = MakeLibrary(40000, 40000);
    CZEBkitDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(path));
    EXPECT_EQ(m_messages, std::vector<CString>{"Out of memory."});
    EXPECT_EQ(doc.m_bitmaps.GetSize(), 0);
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), m_liveBitmaps);
}

TEST_F(HugeEntry, MoreThanTheMemoryAtHandIsOutOfMemory) {
    // 30000 x 30000 would fit a device bitmap; a process allowed 512 MiB of
    // address space cannot hold it.
    if (zebtest::kSanitizerShadowMemory)
        GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limit";
    const std::string path = MakeLibrary(30000, 30000);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{rlim_t(512) << 20, rlim_t(512) << 20};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
        bool ok;
        {
            CZEBkitDoc doc;
            ok = !doc.OnOpenDocument(path) && m_messages == std::vector<CString>{"Out of memory."} &&
                 doc.m_bitmaps.GetSize() == 0;
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "not refused with \"Out of memory.\" alone";
}

}  // namespace
