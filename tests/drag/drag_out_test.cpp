// Selected entries dragged out of the editor with the X server's own pointer
// (xdotool drives it through XTest, as a mouse would) and dropped on a
// window of another program: what that program reads is PNG files of the
// entries' indices and palette, and the first entry as image/png.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <sys/stat.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "library/EntryFile.h"
#include "library/LibraryColours.h"
#include "platform/desktop/PngReader.h"
#include "platform/graphics/FullRange.h"
#include "tests/drag/drop_target.h"
#include "tests/support/editor_app.h"

using namespace zebtest;

namespace {

// Another program's window that takes one drop.
class DropTargetProcess {
public:
    DropTargetProcess(const QString& folder, QPoint at) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {kDropTargetFlag, folder, QString::number(at.x()), QString::number(at.y())});
    }
    ~DropTargetProcess() {
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Waits, handling this program's events, for the line `line`.
    bool WaitForLine(const QByteArray& line, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            while (m_process.canReadLine())
                if (m_process.readLine().trimmed() == line) return true;
            if (m_process.state() == QProcess::NotRunning) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            m_process.waitForReadyRead(20);
        }
        return false;
    }

private:
    QProcess m_process;
};

QByteArray ReadAll(const QString& path) {
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

png::DecodedPng Decode(const QByteArray& bytes) {
    return png::DecodePng(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
}

class DragOut : public EditorTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("ZEB_X_DISPLAY"))
            GTEST_SKIP() << "ZEB_X_DISPLAY is not set: dragging needs the X server that scripts/run-tests starts";
        if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is not installed";
        EditorTest::SetUp();
        CZEBkitDoc& doc = editor.Doc();
        // 256 colours a library file keeps exactly (six bits a component).
        gdi::LOGPALETTE palette;
        palette.palNumEntries = 256;
        for (int k = 0; k < 256; ++k)
            palette.palPalEntry[k] = {gdi::BYTE((k & 63) << 2), gdi::BYTE((k >> 6) * 84), gdi::BYTE(252 - (k & 63) * 4), 0};
        doc.m_palette.CreatePalette(&palette);
        // Entries of 30 x 20, 24 x 30, ... with pixels that differ from their neighbours.
        for (int e = 0; e < 4; ++e) {
            const int width = 30 - 6 * e, height = 20 + 10 * (e % 2), stride = (width + 1) & ~1;
            std::vector<gdi::BYTE> bits(std::size_t(stride * height));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) bits[std::size_t(y * stride + x)] = gdi::BYTE(3 * x + 11 * y + 50 * e);
            doc.AddBitmap(gdi::CreateBitmap(width, height, 1, 8, bits.data()));
        }
        doc.UpdateAllViews(nullptr);
        doc.SetModifiedFlag(FALSE);
        // Both windows side by side below where the other tests' windows show
        // (from the top left corner), so none of those can come between.
        QMainWindow* window = editor.Window();
        window->setGeometry(40, 700, 600, 260);
        window->show();
        window->raise();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 20000));
        ProcessEvents();
    }

    // The screen point of entry k's pixel (x, y).
    QPoint ScreenPointOf(int k, int x, int y) {
        const StripRect r = editor.View().GetStripLayout().GetEntryRect(k);
        const POINT scroll = editor.View().GetScrollPosition();
        return editor.Viewport()->mapToGlobal(QPoint(int(r.left) + x - scroll.x, int(r.top) + y - scroll.y));
    }

    // With `selected` selected, presses on entry k, moves with the button
    // held as a hand does, and lets go over `to`: the X server's pointer,
    // moved by xdotool. A loaded machine may miss a move, so the drag is
    // tried again, from the same selection, while the drop target has had none.
    bool DragWithThePointer(const std::vector<int>& selected, int k, QPoint to, DropTargetProcess& program) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            editor.View().SetSelection(selected);
            editor.View().Invalidate(TRUE);
            editor.Window()->raise();
            ProcessEvents();
            StartPointer(ScreenPointOf(k, 5, 5), to);
            if (program.WaitForLine("dropped", 20000)) return true;
            if (m_pointer.state() != QProcess::NotRunning && !m_pointer.waitForFinished(10000)) m_pointer.kill();
        }
        return false;
    }
    void StartPointer(QPoint from, QPoint to) {
        auto at = [](QPoint p) { return QStringList{"mousemove", QString::number(p.x()), QString::number(p.y())}; };
        QStringList script = at(from);
        script << "sleep" << "0.3" << "mousedown" << "1" << "sleep" << "0.3";
        for (int step = 1; step <= 4; ++step) script << at(from + QPoint(3 * step, step)) << "sleep" << "0.1";
        script << "sleep" << "0.5";
        for (int step = 1; step <= 6; ++step) script << at(from + (to - from) * step / 6) << "sleep" << "0.15";
        script << at(to + QPoint(4, 4)) << "sleep" << "0.6" << "mouseup" << "1";
        m_pointer.start("xdotool", script);
        m_pointer.waitForStarted(10000);
    }
    void TearDown() override {
        if (m_pointer.state() != QProcess::NotRunning && !m_pointer.waitForFinished(10000)) m_pointer.kill();
        EditorTest::TearDown();
    }

    // What the drop target read of one drop of the selected entries, checked
    // against the entries: one file each, named by its index, an indexed PNG
    // of its indices and the library's palette, the first also as image/png,
    // offered for a copy only. Answers the folder the files were in.
    QString CheckDrop(const QString& received, const std::vector<int>& entries) {
        CZEBkitDoc& doc = editor.Doc();
        const QStringList files = QString::fromUtf8(ReadAll(QDir(received).filePath("files"))).split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(files.size(), qsizetype(entries.size())) << ReadAll(QDir(received).filePath("files")).constData();
        if (files.size() != qsizetype(entries.size())) return {};
        EXPECT_EQ(ReadAll(QDir(received).filePath("actions")).toInt(), int(Qt::CopyAction));

        const std::vector<std::uint8_t> palette = FullRangePalette(LibraryColours(doc));
        for (int k = 0; k < 256; k += 51) {  // the colours given, at full range
            EXPECT_EQ(palette[std::size_t(3 * k)], FullRange(gdi::BYTE((k & 63) << 2)));
            EXPECT_EQ(palette[std::size_t(3 * k + 2)], FullRange(gdi::BYTE(252 - (k & 63) * 4)));
        }
        for (std::size_t n = 0; n < entries.size(); ++n) {
            SCOPED_TRACE(entries[n]);
            char name[16];
            std::snprintf(name, sizeof name, "%04d.png", entries[n]);
            EXPECT_EQ(QFileInfo(files[qsizetype(n)]).fileName().toStdString(), name);
            const EntryIndices want = ReadEntryIndices(doc.m_bitmaps[entries[n]]->GetSafeHandle());
            const png::DecodedPng got = Decode(ReadAll(QDir(received).filePath(name)));
            EXPECT_TRUE(got.indexed);
            EXPECT_EQ(int(got.width), want.width);
            EXPECT_EQ(int(got.height), want.height);
            EXPECT_EQ(got.indices, want.indices);
            EXPECT_EQ(got.palette, palette);
            if (n == 0) {
                const png::DecodedPng image = Decode(ReadAll(QDir(received).filePath("image.png")));
                EXPECT_EQ(image.indices, want.indices);
                EXPECT_EQ(image.palette, palette);
            }
        }
        return QFileInfo(files.front()).absolutePath();
    }

    QProcess m_pointer;
};

// Entries 1 and 3 selected; a press on 3 and a drag to the other program's
// window: it gets both, the library stays as it was, both stay selected.
// The drag's folder is private to the user and stays for the drop target;
// the next drag takes it away.
TEST_F(DragOut, SelectedEntriesDroppedOnAnotherProgram) {
    CZEBkitView& view = editor.View();
    const std::string order = Order(editor.Doc());
    const std::uint64_t revision = editor.Doc().GetRevision();
    const QPoint target(760, 700);

    QTemporaryDir first;
    QString firstFolder;
    {
        DropTargetProcess program(first.path(), target);
        ASSERT_TRUE(program.WaitForLine("ready", 30000));
        ASSERT_TRUE(DragWithThePointer({1, 3}, 3, target + QPoint(150, 150), program)) << "the drop target got no drop";
        firstFolder = CheckDrop(first.path(), {1, 3});
    }
    ASSERT_FALSE(firstFolder.isEmpty());
    EXPECT_EQ(Order(editor.Doc()), order);
    EXPECT_EQ(editor.Doc().GetRevision(), revision);
    EXPECT_FALSE(editor.Doc().IsModified());
    EXPECT_EQ(view.GetSelection(), (std::vector<int>{1, 3}));

    struct stat st {};
    ASSERT_EQ(::stat(firstFolder.toLocal8Bit().constData(), &st), 0) << "the files went before the drop target was done";
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(QFileInfo(firstFolder).absolutePath(), QFileInfo(qEnvironmentVariable("XDG_RUNTIME_DIR")).absoluteFilePath());

    // Nothing selected: the press on entry 0 selects it, and the drag takes it alone.
    QTemporaryDir second;
    {
        DropTargetProcess program(second.path(), target);
        ASSERT_TRUE(program.WaitForLine("ready", 30000));
        ASSERT_TRUE(DragWithThePointer({}, 0, target + QPoint(150, 150), program)) << "the drop target got no drop";
        const QString secondFolder = CheckDrop(second.path(), {0});
        EXPECT_NE(secondFolder, firstFolder);
    }
    EXPECT_FALSE(QFileInfo::exists(firstFolder));
    EXPECT_EQ(view.GetSelection(), (std::vector<int>{0}));
    EXPECT_EQ(Order(editor.Doc()), order);
}

}  // namespace
