// The clipboard between processes on a real X server (Xvfb): the editor
// and xclip, and two editor processes. scripts/run-tests starts the server
// and names it in ZEB_X_DISPLAY.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include "tests/support/fake_clipboard.h"
#include "platform/graphics/FullRange.h"
#include "tests/clipboard/cross_process.h"

using namespace zebtest;

namespace {

QProcessEnvironment XEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", qEnvironmentVariable("ZEB_X_DISPLAY"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    return env;
}

// Runs a program to its end on the X server; its standard output, or empty on failure.
QByteArray RunToEnd(const QString& program, const QStringList& args, int* exitCode = nullptr) {
    QProcess p;
    p.setProcessEnvironment(XEnvironment());
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        if (exitCode) *exitCode = -1;
        return {};
    }
    if (exitCode) *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

// A process that keeps running (and serving the clipboard) until this goes.
class Background {
public:
    // A process that ends when its input closes, or else is killed at the end.
    Background(const QString& program, const QStringList& args, bool endsWithInput = true)
        : m_endsWithInput(endsWithInput) {
        m_process.setProcessEnvironment(XEnvironment());
        m_process.start(program, args);
        m_process.waitForStarted(10000);
    }
    ~Background() {
        m_process.closeWriteChannel();
        if (!m_endsWithInput || !m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Waits for a line of standard output that reads `line`.
    bool WaitForLine(const QByteArray& line, int ms = 20000) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            if (m_process.canReadLine() && m_process.readLine().trimmed() == line) return true;
            if (m_process.state() != QProcess::Running) return false;
            m_process.waitForReadyRead(200);
        }
        return false;
    }
    QProcess& Process() { return m_process; }

private:
    bool m_endsWithInput;
    QProcess m_process;
};

QString Self() { return QCoreApplication::applicationFilePath(); }

class CrossProcess : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("ZEB_X_DISPLAY")) {
            GTEST_SKIP() << "ZEB_X_DISPLAY is not set: the cross-process clipboard tests need the X server "
                            "that scripts/run-tests starts";
        }
        if (QStandardPaths::findExecutable("xclip").isEmpty()) {
            GTEST_SKIP() << "xclip is not installed";
        }
        ASSERT_TRUE(m_dir.isValid());
        // One X clipboard for all: tests run in parallel processes take turns.
        const QString display = qEnvironmentVariable("ZEB_X_DISPLAY").remove(':');
        m_turn = std::make_unique<QLockFile>(QDir::temp().filePath("zeb-clipboard-" + display + ".lock"));
        m_turn->setStaleLockTime(0);
        ASSERT_TRUE(m_turn->tryLock(120000)) << "another test kept the X clipboard";
    }
    // The entry the paste helper wrote, with the colours of its library; an
    // empty snapshot when there is none.
    struct Pasted {
        Snapshot entry;
        transfer::Colours colours{};
        // The colour pixel (x, y) is shown and saved in.
        std::uint32_t ColourAt(int x, int y) const {
            return colours[entry.bits[std::size_t(y) * std::size_t(transfer::DeviceRowBytes(entry.width, 8)) + std::size_t(x)]];
        }
    };
    // What the paste helper run in `mode` wrote; empty when it failed.
    QByteArray RunPaste(const QString& mode, const QString& palette) {
        const QString path = m_dir.filePath("pasted.bin");
        QFile::remove(path);
        int code = -1;
        RunToEnd(Self(), {kHelperFlag, mode, path, palette}, &code);
        EXPECT_EQ(code, 0) << "the paste helper failed";
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    static std::span<const std::uint8_t> Span(const QByteArray& bytes) {
        return std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    }
    Pasted Paste(const QString& palette = "none") {
        const QByteArray bytes = RunPaste("paste", palette);
        auto b = transfer::Decode(Span(bytes));
        if (!b || !b->colours) return {};
        return {Snapshot{b->width, b->height, b->planes, b->bitsPixel, b->bits}, *b->colours};
    }
    // Every entry the paste-entries helper wrote, and the colours of its library.
    struct PastedList {
        std::vector<Snapshot> entries;
        transfer::Colours colours{};
    };
    PastedList PasteEntries(const QString& palette) {
        const QByteArray bytes = RunPaste("paste-entries", palette);
        std::string reason;
        auto list = transfer::DecodeEntries(Span(bytes), reason);
        if (!list) return {};
        PastedList pasted{{}, list->colours};
        for (const transfer::EntryRows& e : list->entries)
            pasted.entries.push_back({e.width, e.height, 1, 8, std::vector<std::uint8_t>(e.rows.begin(), e.rows.end())});
        return pasted;
    }
    std::unique_ptr<Background> StartCopyEntries(const QString& palette, const QStringList& sizes) {
        auto copy = std::make_unique<Background>(Self(), QStringList{kHelperFlag, "copy-entries", palette} + sizes);
        EXPECT_TRUE(copy->WaitForLine("ready")) << copy->Process().readAllStandardError().toStdString();
        return copy;
    }
    std::unique_ptr<Background> StartCopy(int depth, int w, int h, int seed, const QString& palette = "none") {
        auto copy = std::make_unique<Background>(
            Self(), QStringList{kHelperFlag, "copy", QString::number(depth), QString::number(w), QString::number(h),
                                QString::number(seed), palette});
        EXPECT_TRUE(copy->WaitForLine("ready")) << copy->Process().readAllStandardError().toStdString();
        return copy;
    }
    QTemporaryDir m_dir;
    std::unique_ptr<QLockFile> m_turn;  // released after the test's processes are gone
};

struct Entry {
    int depth, w, h;
};

void PrintTo(const Entry& e, std::ostream* os) { *os << e.depth << " bits, " << e.w << "x" << e.h; }

std::string EntryName(const ::testing::TestParamInfo<Entry>& info) {
    return std::to_string(info.param.depth) + "bit_" + std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
}

class CopyToXclip : public CrossProcess, public ::testing::WithParamInterface<Entry> {};

TEST_P(CopyToXclip, GivesAPngOfTheEntrysSizeAndColours) {
    const Entry e = GetParam();
    auto editor = StartCopy(e.depth, e.w, e.h, 4);
    const QByteArray png = RunToEnd("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
    const QImage image = QImage::fromData(png, "PNG");
    ASSERT_FALSE(image.isNull()) << "no PNG on the clipboard";
    ASSERT_EQ(image.width(), e.w);
    ASSERT_EQ(image.height(), e.h);
    EXPECT_EQ(image.format(), QImage::Format_Indexed8) << "every entry holds indices: an indexed PNG";

    // The copying library has no palette: its colours are the display's
    // (halftone), six bits a component as a save keeps them. Its 1- and
    // 32-bit entry became the indices of the colours the display showed. The
    // PNG has them at the full range.
    const Snapshot entry = Expected(e.w, e.h, e.depth, 4);
    const std::vector<std::uint32_t> stored = StoredHalftoneColours();
    int wrong = 0;
    for (int y = 0; y < e.h; ++y)
        for (int x = 0; x < e.w; ++x) {
            const std::uint32_t want =
                e.depth == 8 ? stored[entry.bits[std::size_t(y) * transfer::DeviceRowBytes(e.w, 8) + x]]
                             : NearestHalftone(ColourAt(entry, x, y)) & 0xFCFCFC;
            if ((image.pixel(x, y) & 0xFFFFFF) != FullRangeRgb(want)) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, CopyToXclip, ::testing::Values(Entry{8, 13, 7}, Entry{1, 19, 5}, Entry{32, 6, 9}),
                         EntryName);

// Pasted as an import of the file is: an entry of indices at once; into a
// library without palette an indexed image keeps its indices and its colours
// become the palette, a true-colour one goes to the nearest colours of the
// halftone palette it gives.
TEST_F(CrossProcess, XclipPngPastesAsItsImport) {
    const QList<QRgb> colours{qRgb(200, 10, 30), qRgb(0, 128, 255), qRgb(17, 17, 17), qRgb(250, 240, 5),
                              qRgb(90, 200, 120)};
    for (const bool indexed : {true, false}) {
        SCOPED_TRACE(indexed ? "indexed" : "24-bit");
        // 11 x 6 pixels in five colours.
        QImage source(11, 6, indexed ? QImage::Format_Indexed8 : QImage::Format_RGB888);
        if (indexed) source.setColorTable(colours);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 11; ++x) {
                const int k = (x + 2 * y) % 5;
                if (indexed)
                    source.setPixel(x, y, uint(k));
                else
                    source.setPixelColor(x, y, QColor(colours[k]));
            }
        const QString file = m_dir.filePath("source.png");
        ASSERT_TRUE(source.save(file, "PNG"));
        ASSERT_EQ(QImage(file).format(), indexed ? QImage::Format_Indexed8 : QImage::Format_RGB32);

        // -quiet keeps xclip in the foreground, so it can be stopped at the end.
        Background xclip("xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", file}, false);
        // xclip serves once it owns the selection.
        QElapsedTimer clock;
        clock.start();
        while (!RunToEnd("xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"}).contains("image/png") &&
               clock.elapsed() < 10000) {
        }

        const Pasted pasted = Paste();
        ASSERT_EQ(pasted.entry.width, 11);
        ASSERT_EQ(pasted.entry.height, 6);
        EXPECT_EQ(pasted.entry.depth, 8) << "an entry of indices from the moment of the paste";
        const std::vector<std::uint32_t> halftone = StoredHalftoneColours();
        int wrong = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 11; ++x) {
                const std::uint32_t colour = colours[(x + 2 * y) % 5] & 0xFFFFFF;
                const std::uint32_t want = indexed ? colour & 0xFCFCFC : halftone[std::size_t(NearestSlot(halftone, colour))];
                if (pasted.ColourAt(x, y) != want) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

class EditorToEditor : public CrossProcess, public ::testing::WithParamInterface<Entry> {};

// Into a library without palette the copy's colours come along as its palette,
// with the same pixel values.
TEST_P(EditorToEditor, PasteKeepsPixelValuesAndColours) {
    const Entry e = GetParam();
    auto editor = StartCopy(e.depth, e.w, e.h, 11);
    const Pasted pasted = Paste();
    ASSERT_EQ(pasted.entry.width, e.w);
    ASSERT_EQ(pasted.entry.depth, 8);
    const Snapshot entry = Expected(e.w, e.h, e.depth, 11);
    const std::vector<std::uint32_t> stored = StoredHalftoneColours();
    int wrong = 0;
    for (int y = 0; y < e.h; ++y)
        for (int x = 0; x < e.w; ++x) {
            // The colour the copying editor showed.
            const std::uint32_t shown = e.depth == 8 ? stored[entry.bits[std::size_t(y) * transfer::DeviceRowBytes(e.w, 8) + x]]
                                                     : NearestHalftone(ColourAt(entry, x, y)) & 0xFCFCFC;
            if (pasted.ColourAt(x, y) != shown) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    if (e.depth == 8) {
        EXPECT_EQ(pasted.entry.bits, entry.bits) << "the same pixel values";
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, EditorToEditor, ::testing::Values(Entry{8, 9, 4}, Entry{1, 33, 3}, Entry{32, 5, 5}),
                         EntryName);

// Between libraries of different palettes a paste keeps the colours, not the
// pixel values; between libraries of the same colours, the pixel values.
TEST_F(CrossProcess, PasteKeepsColoursBetweenPalettes) {
    struct Case {
        const char* copyPalette;
        const char* pastePalette;
        int shift;  // the pasted pixel value is the copied one plus this
    };
    for (const Case c : {Case{"a", "b", 1}, Case{"b", "b", 0}, Case{"b", "none", 0}}) {
        SCOPED_TRACE(std::string(c.copyPalette) + " into " + c.pastePalette);
        auto editor = StartCopy(8, 9, 4, 6, c.copyPalette);
        const Pasted pasted = Paste(c.pastePalette);
        const Snapshot entry = Expected(9, 4, 8, 6);
        ASSERT_EQ(pasted.entry.width, 9);
        int wrong = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 9; ++x) {
                const std::size_t at = std::size_t(y) * 10 + std::size_t(x);
                const int copied = entry.bits[at];
                const int k = std::string(c.copyPalette) == "a" ? copied : (copied + 255) % 256;
                if (pasted.ColourAt(x, y) != HelperColour(k) || pasted.entry.bits[at] != (copied + c.shift) % 256) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Several entries copied in one editor: another editor pastes all of them in
// their order, keeping the colours between different palettes (and the
// pixel values between the same), into a library without palette the
// copy's colours and values.
TEST_F(CrossProcess, SeveralEntriesKeepTheirColoursBetweenPalettes) {
    struct Case {
        const char* copyPalette;
        const char* pastePalette;
        int shift;  // the pasted pixel value is the copied one plus this
    };
    const std::vector<gdi::SIZE> sizes{{9, 4}, {1, 1}, {6, 7}};
    for (const Case c : {Case{"a", "b", 1}, Case{"b", "b", 0}, Case{"a", "none", 0}}) {
        SCOPED_TRACE(std::string(c.copyPalette) + " into " + c.pastePalette);
        auto editor = StartCopyEntries(c.copyPalette, {"9x4", "1x1", "6x7"});
        const PastedList pasted = PasteEntries(c.pastePalette);
        ASSERT_EQ(pasted.entries.size(), sizes.size());
        for (std::size_t k = 0; k < sizes.size(); ++k) {
            const Snapshot copied = Expected(int(sizes[k].cx), int(sizes[k].cy), 8, int(k));
            const Snapshot& entry = pasted.entries[k];
            ASSERT_EQ(entry.width, copied.width) << k;
            ASSERT_EQ(entry.height, copied.height) << k;
            int wrong = 0;
            for (int y = 0; y < entry.height; ++y)
                for (int x = 0; x < entry.width; ++x) {
                    const std::size_t at = std::size_t(y) * std::size_t(transfer::DeviceRowBytes(entry.width, 8)) + std::size_t(x);
                    const int value = copied.bits[at];
                    const int slot = std::string(c.copyPalette) == "a" ? value : (value + 255) % 256;
                    if (pasted.colours[entry.bits[at]] != HelperColour(slot) || entry.bits[at] != (value + c.shift) % 256)
                        ++wrong;
                }
            EXPECT_EQ(wrong, 0) << "entry " << k;
        }
    }
}

// Other programs get the first entry as PNG; editors that read one entry
// get it in the single form, exactly as a copy of it alone gives it.
TEST_F(CrossProcess, SeveralEntriesOfferTheFirstToProgramsThatTakeOne) {
    auto editor = StartCopyEntries("a", {"7x3", "4x4"});
    const QByteArray targets = RunToEnd("xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"});
    EXPECT_TRUE(targets.contains(transfer::kEntriesMimeType)) << targets.toStdString();

    const QImage png = QImage::fromData(RunToEnd("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"}), "PNG");
    ASSERT_EQ(png.size(), QSize(7, 3));
    const Snapshot first = Expected(7, 3, 8, 0);
    int wrong = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            if ((png.pixel(x, y) & 0xFFFFFF) != FullRangeRgb(HelperColour(first.bits[std::size_t(y) * 8 + std::size_t(x)])))
                ++wrong;
    EXPECT_EQ(wrong, 0);

    const QByteArray single = RunToEnd("xclip", {"-selection", "clipboard", "-t", transfer::kMimeType, "-o"});
    const auto b = transfer::Decode(Span(single));
    ASSERT_TRUE(b);
    EXPECT_EQ((Snapshot{b->width, b->height, b->planes, b->bitsPixel, b->bits}), first);
    ASSERT_TRUE(b->colours);
    EXPECT_EQ((*b->colours)[5], HelperColour(5));
}

}  // namespace
