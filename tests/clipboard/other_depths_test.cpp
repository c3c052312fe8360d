// Images pasted from other programs become entries of indices into the
// library's colours at once: drawn in those colours (inverted when
// selected), saved as they are drawn, and unchanged when opened again.
#include <gtest/gtest.h>

#include <filesystem>

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>

#include "tests/support/fake_clipboard.h"
#include "library/ImportBitmap.h"
#include "library/LibraryColours.h"
#include "platform/framework/CommandIds.h"
#include "tests/support/private_fixture.h"
#include "tests/support/strip_view.h"

using namespace zebtest;
using zebtest::Strip;
using zebtest::Surface;

namespace {

// Another program offers a true-colour PNG of 6 x 3 pixels in many colours.
QImage OfferTrueColour() {
    QImage image(6, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) image.setPixel(x, y, qRgb(40 * x + 3, 90 * y + 7, 255 - 30 * x - 50 * y));
    auto* mime = new QMimeData;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    mime->setData("image/png", png);
    QGuiApplication::clipboard()->setMimeData(mime);
    return image;
}

class OtherDepths : public ::testing::Test {
protected:
    void SetUp() override {
        gdi::ResetDisplay();
        ClearClipboard();
    }
    void TearDown() override { ClearClipboard(); }
    static void Paste(Strip& strip) { strip.view.OnCmdMsg(ID_EDIT_PASTE, CN_COMMAND, nullptr); }
};

// The colours the library's pixel values index, 0x00RRGGBB.
std::vector<std::uint32_t> ColoursOf(CZEBkitDoc& doc) {
    const LibraryColours colours(doc);
    std::vector<std::uint32_t> packed;
    for (std::size_t k = 0; k < colours.size(); ++k) packed.push_back(colours.Packed(k));
    return packed;
}

TEST_F(OtherDepths, PastedImagesAreIndicesDrawnInTheLibrarysColoursAndInvertedWhenSelected) {
    const QImage image = OfferTrueColour();
    Strip strip({});
    Paste(strip);
    ASSERT_EQ(strip.doc.m_bitmaps.GetSize(), 1);
    ASSERT_EQ(Take(*strip.doc.m_bitmaps[0]).depth, 8) << "indices from the moment of the paste";
    // The first paste gave the library its palette, as a first import does.
    ASSERT_NE(strip.doc.GetLibraryPalette(), nullptr);
    const std::vector<std::uint32_t> palette = StoredHalftoneColours();
    EXPECT_EQ(ColoursOf(strip.doc), palette);

    // A monochrome one next to it.
    QImage mono(4, 2, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(0);
    mono.setPixel(1, 0, 1);
    QGuiApplication::clipboard()->setImage(mono);
    Paste(strip);
    ASSERT_EQ(strip.doc.m_bitmaps.GetSize(), 2);
    ASSERT_EQ(Take(*strip.doc.m_bitmaps[1]).depth, 8);
    const std::uint32_t white = palette[std::size_t(NearestSlot(palette, 0xFFFFFF))];
    EXPECT_EQ(white, 0xFCFCFCu) << "the palette's white, as it is saved";

    for (int selected : {-1, 0, 1}) {
        SCOPED_TRACE(selected);
        strip.view.m_nSelected = selected;
        const Surface s(strip.view.PaintSurface(RECT{0, 0, 100, 40}));
        const gdi::DWORD flip0 = selected == 0 ? 0xFFFFFF : 0, flip1 = selected == 1 ? 0xFFFFFF : 0;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(s.At(10 + x, 10 + y), palette[std::size_t(NearestSlot(palette, image.pixel(x, y) & 0xFFFFFF))] ^ flip0);
        EXPECT_EQ(s.At(26, 10), 0u ^ flip1);  // the second entry starts at 10 + 6 + 10
        EXPECT_EQ(s.At(27, 10), white ^ flip1);
        EXPECT_EQ(s.At(29, 11), 0u ^ flip1);
    }
}

// What the screen shows is what the file holds: the same indices and colours
// after a save and an open.
TEST_F(OtherDepths, SavedAndOpenedAgainAsTheyWereShown) {
    const QImage image = OfferTrueColour();
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("pasted.zeb").toStdString();
    Snapshot pasted;
    std::vector<std::uint32_t> shown;
    {
        Strip strip({});
        Paste(strip);
        ASSERT_EQ(strip.doc.m_bitmaps.GetSize(), 1);
        pasted = Take(*strip.doc.m_bitmaps[0]);
        shown = ColoursOf(strip.doc);
        ASSERT_TRUE(strip.doc.OnSaveDocument(path));
    }

    gdi::ResetDisplay();
    CZEBkitDoc loaded;
    ASSERT_TRUE(loaded.OnOpenDocument(path));
    ASSERT_EQ(loaded.m_bitmaps.GetSize(), 1);
    EXPECT_EQ(Take(*loaded.m_bitmaps[0]), pasted);
    EXPECT_EQ(ColoursOf(loaded), shown);
    const std::vector<std::uint32_t> palette = StoredHalftoneColours();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(pasted.bits[std::size_t(y) * 6 + x], NearestSlot(palette, image.pixel(x, y) & 0xFFFFFF)) << x << "," << y;
    loaded.DeleteContents();
}

}  // namespace

namespace {

QByteArray EncodedPng(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void OfferPng(const QByteArray& png) {
    auto* mime = new QMimeData;
    mime->setData("image/png", png);
    QGuiApplication::clipboard()->setMimeData(mime);
}

// A black and white PNG of 5 x 2: white where x + y is odd.
QImage BlackAndWhite() {
    QImage mono(5, 2, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) mono.setPixel(x, y, uint((x + y) % 2));
    return mono;
}

}  // namespace

// A pasted PNG is read and mapped as an import reads and maps the file: the
// same entry and the same palette, whatever its transparency, with or
// without a palette already there.
TEST_F(OtherDepths, PastedPngEqualsTheImportOfTheFile) {
    QTemporaryDir dir;
    QImage indexedAlpha(4, 3, QImage::Format_Indexed8);
    indexedAlpha.setColorTable({qRgba(200, 30, 40, 255), qRgba(10, 250, 90, 0), qRgba(0, 0, 255, 128)});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) indexedAlpha.setPixel(x, y, uint((x + y) % 3));
    const QString made = QDir(dir.path()).filePath("indexed-alpha.png");
    ASSERT_TRUE(indexedAlpha.save(made, "PNG"));
    const QString mono = QDir(dir.path()).filePath("mono.png");
    ASSERT_TRUE(BlackAndWhite().save(mono, "PNG"));
    const std::filesystem::path fixtures = std::filesystem::path(ZEB_SOURCE_DIR) / "tests/fixtures/png";
    auto fixture = [&](const char* name) { return zebtest::PrivateFixture(fixtures / name).string(); };
    const std::string files[] = {fixture("pil-rgba-5.png"), fixture("im-rgba16-interlaced-5.png"), fixture("pil-p4-3.png"),
                                 fixture("im-grey2-3.png"), made.toStdString(), mono.toStdString()};
    for (const bool withPalette : {false, true}) {
        for (const std::string& file : files) {
            SCOPED_TRACE(file + (withPalette ? " into a library with a palette" : " into a new library"));
            const std::string first = fixture("pil-p8-9.png");
            Strip pasted({});
            CZEBkitDoc imported;
            if (withPalette) {
                ASSERT_TRUE(ImportBitmapFile(pasted.doc, first));
                ASSERT_TRUE(ImportBitmapFile(imported, first));
            }
            QFile in(QString::fromStdString(file));
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            OfferPng(in.readAll());
            Paste(pasted);
            ASSERT_TRUE(ImportBitmapFile(imported, file));
            const int last = withPalette ? 1 : 0;
            ASSERT_EQ(pasted.doc.m_bitmaps.GetSize(), last + 1);
            EXPECT_EQ(Take(*pasted.doc.m_bitmaps[last]), Take(*imported.m_bitmaps[last]));
            EXPECT_EQ(ColoursOf(pasted.doc), ColoursOf(imported));
            imported.DeleteContents();
        }
    }
}

// A black and white image pasted into a library whose palette has no pure
// black or white is shown, saved and opened again in the nearest palette colours.
TEST_F(OtherDepths, BlackAndWhitePasteShowsWhatIsSaved) {
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("browns.zeb").toStdString();
    const std::uint32_t dark = 0x643C30, light = 0x9C9480;  // (100, 60, 48) and (156, 148, 128)
    Snapshot shown;
    {
        Strip strip({});
        gdi::LOGPALETTE browns;
        browns.palNumEntries = 3;
        browns.palPalEntry[0] = {200, 0, 0, 0};
        browns.palPalEntry[1] = {100, 60, 48, 0};
        browns.palPalEntry[2] = {156, 148, 128, 0};
        ASSERT_TRUE(strip.doc.m_palette.CreatePalette(&browns));
        OfferPng(EncodedPng(BlackAndWhite()));
        Paste(strip);
        ASSERT_EQ(strip.doc.m_bitmaps.GetSize(), 1);
        const Surface s(strip.view.PaintSurface(RECT{0, 0, 40, 20}));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x) ASSERT_EQ(s.At(10 + x, 10 + y), (x + y) % 2 ? light : dark) << x << "," << y;
        shown = Take(*strip.doc.m_bitmaps[0]);
        ASSERT_TRUE(strip.doc.OnSaveDocument(path));
    }
    Strip reopened({});
    ASSERT_TRUE(reopened.doc.OnOpenDocument(path));
    reopened.view.OnInitialUpdate();
    EXPECT_EQ(Take(*reopened.doc.m_bitmaps[0]), shown);
    const Surface s(reopened.view.PaintSurface(RECT{0, 0, 40, 20}));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(s.At(10 + x, 10 + y), (x + y) % 2 ? light : dark) << x << "," << y;
}

// The palette a first import makes is the one the file keeps: pure red shows
// as #fc0000 at once, and still after a save and an open.
TEST_F(OtherDepths, FirstImportShowsTheColoursTheFileKeeps) {
    QTemporaryDir dir;
    const QString red = QDir(dir.path()).filePath("red.png");
    QImage image(2, 1, QImage::Format_Indexed8);
    image.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    image.setPixel(0, 0, 0);
    image.setPixel(1, 0, 1);
    ASSERT_TRUE(image.save(red, "PNG"));
    const std::string path = QDir(dir.path()).filePath("red.zeb").toStdString();
    {
        Strip strip({});
        ASSERT_TRUE(ImportBitmapFile(strip.doc, red.toStdString()));
        const Surface s(strip.view.PaintSurface(RECT{0, 0, 40, 20}));
        EXPECT_EQ(s.At(10, 10), 0xFC0000u);
        EXPECT_EQ(s.At(11, 10), 0x0000FCu);
        ASSERT_TRUE(strip.doc.OnSaveDocument(path));
    }
    gdi::ResetDisplay();
    Strip reopened({});
    ASSERT_TRUE(reopened.doc.OnOpenDocument(path));
    reopened.view.OnInitialUpdate();
    const Surface s(reopened.view.PaintSurface(RECT{0, 0, 40, 20}));
    EXPECT_EQ(s.At(10, 10), 0xFC0000u);
    EXPECT_EQ(s.At(11, 10), 0x0000FCu);
}
