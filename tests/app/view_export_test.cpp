// File > Export Entries... in the running editor: the files it writes, their
// names, format and colours, and the question before a file is replaced.
#include <QtTest/QTest>

#include <string>

#include "library/LibraryColours.h"
#include "tests/support/editor_app.h"
#include "tests/support/files.h"

using namespace zebtest;

namespace {

class ViewExport : public EditorTest {
protected:
    std::filesystem::path Folder(const char* name) {
        const std::filesystem::path folder = editor.Folder() / name;
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        return folder;
    }
    void Export(const std::filesystem::path& chosen) {
        prompts.AnswerFile(chosen.string());
        editor.Frame().OnMenuCommand(ID_FILE_EXPORT_ENTRIES);
        ProcessEvents();
    }
    static std::uint32_t Word(const Bytes& b, std::size_t at) {
        return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
    }
};

// Two selected entries as indexed PNG files named by their index, with the
// library's colours at full range; with none selected, every entry, as BMP
// when the name chosen says so.
TEST_F(ViewExport, SelectedOrAllAsPngOrBmp) {
    editor.AddEntries(ABC());
    QTest::mouseClick(editor.Viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(editor.Viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(78, 10), 500);
    const std::filesystem::path png = Folder("png");
    Export(png / "0000.png");
    EXPECT_TRUE(std::filesystem::exists(png / "0000.png"));
    EXPECT_FALSE(std::filesystem::exists(png / "0001.png"));
    ASSERT_TRUE(std::filesystem::exists(png / "0002.png"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(png), {}), 2);
    const Bytes c = ReadFile(png / "0002.png");
    ASSERT_GT(c.size(), 33u + 8 + 768);
    EXPECT_EQ(Word(c, 16), 64u);  // IHDR width, height, depth 8, colour type 3 (indexed)
    EXPECT_EQ(Word(c, 20), 8u);
    EXPECT_EQ(c[24], 8);
    EXPECT_EQ(c[25], 3);
    // The palette: the library's colours at full range.
    const std::string text(c.begin(), c.end());
    const std::size_t plte = text.find("PLTE");
    ASSERT_NE(plte, std::string::npos);
    EXPECT_EQ(Word(c, plte - 4), 768u);
    const LibraryColours colours(editor.Doc());
    for (int i : {0, 3, 255}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c[plte + 4 + 3 * std::size_t(i)], ((colours[std::size_t(i)].red >> 2) * 255 + 31) / 63);  // 63 is 255
    }

    editor.View().ClearSelection();
    const std::filesystem::path bmp = Folder("bmp");
    Export(bmp / "whatever.bmp");
    for (const char* name : {"0000.bmp", "0001.bmp", "0002.bmp"}) {
        SCOPED_TRACE(name);
        const Bytes b = ReadFile(bmp / name);
        ASSERT_GT(b.size(), 30u);
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[28], 8);  // bits per pixel
    }
    EXPECT_FALSE(std::filesystem::exists(bmp / "whatever.bmp"));
}

// A file of the same name is replaced only when the user says Yes; No
// writes nothing at all.
TEST_F(ViewExport, AsksBeforeReplacing) {
    editor.AddEntries(ABC());
    const std::filesystem::path folder = Folder("again");
    WriteText(folder / "0001.png", "mine");
    prompts.AnswerBox(IDNO);
    Export(folder / "0000.png");
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "0001.png already exists in " + folder.string() + ".\nDo you want to replace it?");
    EXPECT_EQ(ReadText(folder / "0001.png"), "mine");
    EXPECT_FALSE(std::filesystem::exists(folder / "0000.png"));

    prompts.AnswerBox(IDYES);
    Export(folder / "0000.png");
    EXPECT_NE(ReadText(folder / "0001.png"), "mine");
    EXPECT_TRUE(std::filesystem::exists(folder / "0002.png"));
}

}  // namespace
