// Entries pasted from other programs keep their depth: they are drawn in
// the nearest colours of the colour table (inverted when selected), the
// same colours a save writes for them.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>

#include "ClipboardSupport.h"
#include "platform/framework/CommandIds.h"
#include "tests/gui/editor_fixture.h"

using namespace clip_test;
using editor_test::Strip;
using editor_test::Surface;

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

TEST_F(OtherDepths, PastedEntriesAreDrawnInTheColoursASaveWritesAndInvertedWhenSelected) {
    const QImage image = OfferTrueColour();
    Strip strip({});
    Paste(strip);
    ASSERT_EQ(strip.doc.m_bitmaps.GetSize(), 1);
    ASSERT_EQ(Take(*strip.doc.m_bitmaps[0]).depth, 32);

    // A monochrome one next to it.
    QImage mono(4, 2, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(0);
    mono.setPixel(1, 0, 1);
    QGuiApplication::clipboard()->setImage(mono);
    Paste(strip);
    ASSERT_EQ(strip.doc.m_bitmaps.GetSize(), 2);
    ASSERT_EQ(Take(*strip.doc.m_bitmaps[1]).depth, 1);

    for (int selected : {-1, 0, 1}) {
        SCOPED_TRACE(selected);
        strip.view.m_nSelected = selected;
        const Surface s(strip.view.PaintSurface(RECT{0, 0, 100, 40}));
        const gdi::DWORD flip0 = selected == 0 ? 0xFFFFFF : 0, flip1 = selected == 1 ? 0xFFFFFF : 0;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(s.At(10 + x, 10 + y), NearestHalftone(image.pixel(x, y) & 0xFFFFFF) ^ flip0);
        EXPECT_EQ(s.At(26, 10), 0u ^ flip1);  // the second entry starts at 10 + 6 + 10
        EXPECT_EQ(s.At(27, 10), 0xFFFFFFu ^ flip1);
        EXPECT_EQ(s.At(29, 11), 0u ^ flip1);
    }
}

TEST_F(OtherDepths, SavedInTheNearestColoursOfThePaletteWritten) {
    const QImage image = OfferTrueColour();
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("pasted.zeb").toStdString();
    {
        Strip strip({});
        Paste(strip);
        ASSERT_EQ(strip.doc.m_bitmaps.GetSize(), 1);
        ASSERT_TRUE(strip.doc.OnSaveDocument(path));
    }

    // With no library palette the display's table (halftone) is written.
    const std::vector<std::uint32_t> halftone = HalftoneColours();
    gdi::PALETTEENTRY entries[256];
    for (int i = 0; i < 256; ++i)
        entries[i] = {gdi::BYTE(halftone[i] >> 16), gdi::BYTE(halftone[i] >> 8), gdi::BYTE(halftone[i]), 0};

    gdi::ResetDisplay();
    CZEBkitDoc loaded;
    ASSERT_TRUE(loaded.OnOpenDocument(path));
    ASSERT_EQ(loaded.m_bitmaps.GetSize(), 1);
    const Snapshot s = Take(*loaded.m_bitmaps[0]);
    ASSERT_EQ(s.depth, 8);
    ASSERT_EQ(s.width, 6);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) {
            const QRgb c = image.pixel(x, y);
            const int nearest = gdi::NearestColour(entries, 256, gdi::RGB(qRed(c), qGreen(c), qBlue(c)), -1);
            EXPECT_EQ(s.bits[std::size_t(y) * 6 + x], nearest) << x << "," << y;
        }
}

}  // namespace
