// Imports that fail part way, through the import command: the cause is shown
// once with the stop icon and names no file, nothing is imported, the
// modified flag stays, and no graphics object is left behind.
#include <cerrno>

#include "tests/hardening/fault_injection.h"
#include "tests/support/library_test.h"
#include "tests/support/bmp_builder.h"

namespace {

using zebtest::Bytes;

class ImportFailureTest : public zebtest::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        zebtest::BmpSpec spec;
        spec.width = 5;
        spec.height = 2;
        for (int k = 0; k < 256; ++k) spec.colours.push_back({std::uint8_t(k), std::uint8_t(255 - k), 7});
        spec.pixels = {0, 1, 2, 3, 4, 0, 0, 0, 5, 6, 7, 8, 9, 0, 0, 0};
        m_file = zebtest::BuildBmp(spec);
        m_path = Path("a.bmp").string();
        zebtest::WriteFile(m_path, m_file);
        m_previousDialog = SetFileDialogHandler([this](const FileDialogRequest&) {
            return FileDialogResult{true, {m_path}};
        });
        SetMessageBoxHandler([this](const CString& text, UINT type) {
            m_boxes.emplace_back(text, type);
            return IDOK;
        });
    }
    void TearDown() override {
        SetFileDialogHandler(m_previousDialog);
        m_doc.DeleteContents();
        LibraryTest::TearDown();
    }
    void ExpectNothingImported() {
        EXPECT_EQ(m_doc.m_bitmaps.GetSize(), 0);
        EXPECT_FALSE(m_doc.IsModified());
        EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), m_liveBitmaps);
        EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::DC), m_liveDCs);
    }

    CZEBkitDoc m_doc;
    Bytes m_file;
    std::string m_path;
    FileDialogHandler m_previousDialog;
    std::vector<std::pair<CString, UINT>> m_boxes;
};

using Boxes = std::vector<std::pair<CString, UINT>>;

TEST_F(ImportFailureTest, WholeFileImports) {
    m_doc.OnFileImportBitmap();
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(m_doc.m_bitmaps.GetSize(), 1);
}

// The device fails after so many bytes: a file error naming the file.
TEST_F(ImportFailureTest, ReadErrorImportsNothing) {
    for (std::size_t allowed : {std::size_t(0), std::size_t(14), std::size_t(54), m_file.size() - 1}) {
        SCOPED_TRACE(::testing::Message() << allowed << " bytes delivered");
        m_boxes.clear();
        {
            zebtest::fault::Armed failing(zebtest::fault::Call::Read, m_dir.string(), allowed, EIO);
            m_doc.OnFileImportBitmap();
            EXPECT_EQ(zebtest::fault::Failures(), 1u);
        }
        EXPECT_EQ(m_boxes, (Boxes{{"A hardware I/O error was reported while accessing " + m_path + ".", MB_ICONSTOP}}));
        ExpectNothingImported();
        EXPECT_EQ(m_doc.GetLibraryPalette(), nullptr);
    }
}

// Cut short, the file is refused as a bad format, until only the last
// row's filler is missing, which the reader does without.
TEST_F(ImportFailureTest, TruncatedFileImportsNothing) {
    for (std::size_t length = 0; length < m_file.size(); ++length) {
        SCOPED_TRACE(::testing::Message() << length << " of " << m_file.size() << " bytes");
        m_boxes.clear();
        zebtest::WriteFile(m_path, Bytes(m_file.begin(), m_file.begin() + std::ptrdiff_t(length)));
        m_doc.OnFileImportBitmap();
        if (length >= m_file.size() - 3) {
            EXPECT_TRUE(m_boxes.empty());
            EXPECT_EQ(m_doc.m_bitmaps.GetSize(), 1);
            m_doc.DeleteContents();
            m_doc.SetModifiedFlag(FALSE);
            continue;
        }
        // 54 bytes of headers, 1024 of colours, then the pixels.
        const char* reason = length < 54     ? "The file ends inside its header."
                             : length < 1078 ? "The file ends inside the colour table."
                                             : "The file ends inside the pixel data.";
        EXPECT_EQ(m_boxes, (Boxes{{m_path + " has a bad format.\n" + reason, MB_ICONSTOP}}));
        ExpectNothingImported();
        EXPECT_EQ(m_doc.GetLibraryPalette(), nullptr);
        if (HasFailure()) break;
    }
}

}  // namespace
