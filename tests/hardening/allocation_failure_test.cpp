// Memory running out at any single allocation of a load, a save or an import:
// the operation either goes through whole or is refused with "Out of memory."
// alone, and leaves the library, the files on disk and the graphics objects
// as a failure of that operation always leaves them. Each case fails the
// first allocation, then the second, and so on until one runs through.
#include <filesystem>
#include <new>

#include "library/ImportBitmap.h"
#include "tests/hardening/heap_meter.h"
#include "tests/support/library_test.h"
#include "tests/support/bmp_builder.h"

namespace {

using zebtest::Bytes;
using zebtest::FileBuilder;

// More allocations than any of these operations makes.
constexpr std::size_t kMaxAllocations = 20000;

class AllocationFailureTest : public zebtest::LibraryDocTest {
protected:
    void SetUp() override {
        LibraryDocTest::SetUp();
        UseFile("a.zeb", zebtest::TwoEntryLibrary(FileBuilder::Palette::Distinct));
    }
    std::vector<Bytes> Entries() const {
        std::vector<Bytes> pixels;
        for (int i = 0; i < m_doc.m_bitmaps.GetSize(); ++i)
            pixels.push_back(zebtest::PixelsOf(m_doc.m_bitmaps[i]->GetSafeHandle()));
        return pixels;
    }
    bool OnlyTheFile() const {
        return std::distance(std::filesystem::directory_iterator(m_dir), std::filesystem::directory_iterator()) == 1;
    }
    void ExpectReleased() {
        ExpectOnlyObjectsOf(m_doc);
    }

    // Runs operation with its first allocation failing, then its second, and
    // so on until it runs through, each time after prepare and before check
    // (given what operation answered).
    template <class Prepare, class Operation, class Check>
    void FailEachAllocation(Prepare prepare, Operation operation, Check check) {
        for (std::size_t n = 0;; ++n) {
            ASSERT_LT(n, kMaxAllocations);
            SCOPED_TRACE(::testing::Message() << "allocation " << n << " fails");
            prepare();
            BOOL result = FALSE;
            bool failed = true;
            try {
                zebtest::heap::FailOnce failure(n);
                result = operation();
                failed = failure.Failed();
            } catch (const std::bad_alloc&) {
                ADD_FAILURE() << "std::bad_alloc got through";
            }
            check(result);
            ExpectReleased();
            if (!failed || HasFailure()) return;
        }
    }
};

const std::vector<CString> kOutOfMemory{"Out of memory."};

TEST_F(AllocationFailureTest, LoadGoesThroughOrLeavesAnEmptyLibrary) {
    ASSERT_TRUE(m_doc.OnOpenDocument(m_path));
    const std::vector<Bytes> loaded = Entries();
    m_doc.DeleteContents();
    FailEachAllocation([&] { m_messages.clear(); }, [&] { return m_doc.OnOpenDocument(m_path); },
                       [&](BOOL opened) {
                           if (opened) {
                               EXPECT_TRUE(m_messages.empty());
                               EXPECT_EQ(Entries(), loaded);
                               EXPECT_FALSE(m_doc.IsModified());
                           } else {
                               EXPECT_EQ(m_messages, kOutOfMemory);
                               EXPECT_EQ(m_doc.m_bitmaps.GetSize(), 0);
                               EXPECT_EQ(m_doc.GetLibraryPalette(), nullptr);
                           }
                       });
}

TEST_F(AllocationFailureTest, SaveGoesThroughOrKeepsTheOldFile) {
    ASSERT_TRUE(m_doc.OnOpenDocument(m_path));
    ASSERT_TRUE(m_doc.AddBitmap(zebtest::MakePatternEntry(7, 3, 2)));
    const std::string saved = Path("saved.zeb").string();
    ASSERT_TRUE(m_doc.OnSaveDocument(saved));
    const Bytes expected = zebtest::ReadFile(saved);
    std::filesystem::remove(saved);
    ASSERT_EQ(expected.size(), m_file.size() + 13 + 7 * 3);
    auto prepare = [&] {
        m_messages.clear();
        zebtest::WriteFile(m_path, m_file);
        m_doc.SetModifiedFlag(TRUE);
    };
    FailEachAllocation(prepare, [&] { return m_doc.OnSaveDocument(m_path); }, [&](BOOL written) {
        if (written) {
            EXPECT_TRUE(m_messages.empty());
            EXPECT_EQ(zebtest::ReadFile(m_path), expected);
            EXPECT_FALSE(m_doc.IsModified());
        } else {
            EXPECT_EQ(m_messages, kOutOfMemory);
            EXPECT_EQ(zebtest::ReadFile(m_path), m_file);
            EXPECT_TRUE(m_doc.IsModified());
        }
        EXPECT_EQ(m_doc.m_bitmaps.GetSize(), 3);
        EXPECT_TRUE(OnlyTheFile());
    });
}

// The import as the command and a drop run it: the failure is shown in one
// box with the exclamation icon, system modal.
TEST_F(AllocationFailureTest, ImportGoesThroughOrAddsNothing) {
    zebtest::BmpSpec spec;
    spec.width = 5;
    spec.height = 2;
    for (int k = 0; k < 256; ++k) spec.colours.push_back({std::uint8_t(k), std::uint8_t(255 - k), 7});
    spec.pixels = {0, 1, 2, 3, 4, 0, 0, 0, 5, 6, 7, 8, 9, 0, 0, 0};
    const std::string bmp = Path("b.bmp").string();
    zebtest::WriteFile(bmp, zebtest::BuildBmp(spec));
    std::vector<std::pair<CString, UINT>> boxes;
    SetMessageBoxHandler([&](const CString& text, UINT type) {
        boxes.emplace_back(text, type);
        return IDOK;
    });
    ASSERT_TRUE(m_doc.OnOpenDocument(m_path));
    const std::vector<Bytes> before = Entries();
    ASSERT_TRUE(ImportBitmapFileReported(m_doc, bmp));
    ASSERT_TRUE(boxes.empty());
    const std::vector<Bytes> after = Entries();
    auto prepare = [&] {
        ASSERT_TRUE(m_doc.OnOpenDocument(m_path));
        boxes.clear();
    };
    FailEachAllocation(prepare, [&] { return BOOL(ImportBitmapFileReported(m_doc, bmp)); }, [&](BOOL imported) {
        EXPECT_TRUE(imported);  // the next file of the same import would still go in
        if (boxes.empty()) {
            EXPECT_EQ(Entries(), after);
            EXPECT_TRUE(m_doc.IsModified());
        } else {
            // The device bitmap's creation answers a null handle however it
            // fails, and the import takes that for a picture it cannot show.
            const std::vector<std::pair<CString, UINT>> outOfMemory{
                {"Out of memory.", MB_ICONEXCLAMATION | MB_SYSTEMMODAL}};
            const std::vector<std::pair<CString, UINT>> noDeviceBitmap{{bmp + " has a bad format.", MB_ICONSTOP}};
            EXPECT_TRUE(boxes == outOfMemory || boxes == noDeviceBitmap) << boxes.front().first;
            EXPECT_EQ(Entries(), before);
            EXPECT_FALSE(m_doc.IsModified());
        }
    });
}

}  // namespace
