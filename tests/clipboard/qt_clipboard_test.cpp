// The Qt clipboard backend on the offscreen platform: the two forms it
// publishes, other programs' images in their own colours, and sizes it
// refuses.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "tests/support/fake_clipboard.h"
#include "platform/desktop/PngWriter.h"
#include "platform/graphics/FullRange.h"
#include "platform/qt/QtClipboard.h"

using namespace zebtest;

namespace {

// Checks the Qt clipboard backend from both sides. Some tests hand bitmaps over through the
// program's own clipboard calls and read the mime data the system clipboard then offers; others
// put foreign mime data there and read it back between OpenClipboard and CloseClipboard. Expected
// pixels come from the support helpers, where equal arguments to MakeBitmap, FormOf and Expected
// stand for the same picture. The system clipboard and the display are shared by the whole
// process, so the fixture clears both around each test.
QClipboard* System() { return QGuiApplication::clipboard(); }

// The buffer writes straight into `bytes`, so the result is the encoded file itself. Tests compare
// it byte for byte, sometimes with a second encoding of the same image, so the encoder has to give
// the same bytes each time.
QByteArray Encoded(const QImage& image, const char* format = "PNG") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Another program puts these formats on the clipboard.
void OfferForeign(const std::vector<std::pair<QString, QByteArray>>& formats) {
    // setMimeData takes ownership of the object, so it is not deleted here.
    auto* mime = new QMimeData;
    for (const auto& [type, bytes] : formats) mime->setData(type, bytes);
    System()->setMimeData(mime);
}

// The QByteArray constructor copies the data, so `v` may be a temporary, as in Bytes(FormOf(...)).
QByteArray Bytes(const std::vector<std::uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

// The bitmap a paste would duplicate now, as a snapshot.
Snapshot ClipboardBitmap() {
    // The snapshot stays at its defaults when the clipboard cannot be opened. Take has to come
    // before CloseClipboard, because the handle belongs to the clipboard and need not outlive the
    // close.
    Snapshot s;
    if (OpenClipboard(nullptr)) {
        s = Take(GetClipboardData(CF_BITMAP));
        CloseClipboard();
    }
    return s;
}

// The bitmap passes to the clipboard on success, so callers do not delete it. A failed ASSERT
// leaves only this helper; the calling test goes on.
void Give(gdi::HBITMAP bitmap) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_TRUE(SetClipboardData(CF_BITMAP, bitmap));
    CloseClipboard();
}

class QtClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests read the system clipboard directly and mean nothing with another backend
        // installed. A fatal failure in SetUp makes gtest skip the test body.
        ASSERT_TRUE(dynamic_cast<QtClipboard*>(AfxGetClipboardBackend()));
        gdi::ResetDisplay();
        ClearClipboard();
    }
    void TearDown() override {
        ClearClipboard();
        gdi::ResetDisplay();
    }
};

TEST_F(QtClipboardTest, PublishesTheExactFormAndAPngInTheColoursOfTheCopy) {
    Give(MakeBitmap(9, 4, 8, 2));
    const QMimeData* mime = System()->mimeData();
    ASSERT_TRUE(mime);
    ASSERT_TRUE(mime->hasFormat(transfer::kMimeType));
    ASSERT_TRUE(mime->hasFormat("image/png"));
    const QByteArray exact = mime->data(transfer::kMimeType);
    // Decoding makes a new bitmap that belongs to the test, hence the DeleteObject below.
    gdi::HBITMAP decoded = transfer::DecodeBitmap(
        std::span(reinterpret_cast<const std::uint8_t*>(exact.constData()), std::size_t(exact.size())));
    EXPECT_EQ(Take(decoded), Expected(9, 4, 8, 2));
    gdi::DeleteObject(decoded);

    // The display's colours change after the copy; the PNG keeps those of the
    // copy, at the full range as every file for other programs has them.
    const std::vector<std::uint32_t> atCopy = HalftoneColours();
    gdi::LOGPALETTE reds;
    reds.palNumEntries = 256;
    for (int i = 0; i < 256; ++i) reds.palPalEntry[i] = {gdi::BYTE(i), 0, 0, 0};
    gdi::HPALETTE palette = gdi::CreatePalette(&reds);
    gdi::HDC screen = gdi::GetDC(nullptr);
    gdi::HPALETTE old = gdi::SelectPalette(screen, palette, FALSE);
    gdi::RealizePalette(screen);
    // The palette must leave the screen's device context before DeleteObject, since a selected GDI
    // palette should not be deleted.
    gdi::SelectPalette(screen, old, FALSE);
    gdi::ReleaseDC(nullptr, screen);
    gdi::DeleteObject(palette);

    // The PNG is asked for again after the colour change, so one that is coloured only when
    // somebody reads it would fail here.
    const QImage png = QImage::fromData(System()->mimeData()->data("image/png"), "PNG");
    ASSERT_EQ(png.size(), QSize(9, 4));
    EXPECT_EQ(png.format(), QImage::Format_Indexed8);
    const Snapshot entry = Expected(9, 4, 8, 2);
    // Snapshot rows are padded to an even number of bytes, so a row of 9 indices takes 10: pixel
    // (2, 1) is bits[12].
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(png.pixel(x, y) & 0xFFFFFF, FullRangeRgb(atCopy[entry.bits[std::size_t(y) * 10 + x]]))
                << x << "," << y;
}

// These depths need no palette to be compared. At one bit a pixel, 21 pixels fill two bytes and
// five bits of a third, so a row that ends inside a byte is covered too.
TEST_F(QtClipboardTest, ImagesOfOneAndThirtyTwoBitsAreTheirOwnColours) {
    for (int depth : {1, 32}) {
        gdi::HBITMAP b = MakeBitmap(21, 3, depth, 1);
        const QImage image = ImageFromBitmap(b);
        const Snapshot s = Take(b);
        ASSERT_EQ(image.size(), QSize(21, 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 21; ++x) ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, ColourAt(s, x, y)) << depth;
        gdi::DeleteObject(b);
    }
}

TEST_F(QtClipboardTest, OwnBitmapIsReadBackWithoutCopying) {
    gdi::HBITMAP b = MakeBitmap(4, 4, 32);
    Give(b);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Compares handles, not pixels: the clipboard gives back the very object it was given. It
    // still owns it, so the test must not delete it.
    EXPECT_EQ(GetClipboardData(CF_BITMAP), b);
    CloseClipboard();
}

TEST_F(QtClipboardTest, AnotherProgramTakingTheClipboardDestroysOurBitmap) {
    Give(MakeBitmap(4, 4, 8));
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    // Counted after Give, so it includes the one bitmap the clipboard owns. No events are
    // processed between setText and the next count, so the bitmap must be gone by the time setText
    // returns.
    const std::size_t before = gdi::LiveObjectCount(gdi::ObjectKind::Bitmap);
    System()->setText("words");
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), before - 1) << "destroyed when the change is announced";
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP)) << "text is no bitmap";
}

// The file's bytes of another program's image, as a paste would read them now.
QByteArray ClipboardImageFile() {
    QByteArray bytes;
    if (OpenClipboard(nullptr)) {
        // The span does not own its bytes, so they are copied while the clipboard is still open.
        const std::span<const std::uint8_t> file = GetClipboardImageFile();
        bytes = QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
        EXPECT_FALSE(GetClipboardData(CF_BITMAP)) << "a file, no bitmap";
        CloseClipboard();
    }
    return bytes;
}

// PNG and BMP images go to the program's own readers, as the file's bytes.
TEST_F(QtClipboardTest, ForeignPngAndBmpComeAsTheirFiles) {
    QImage source(5, 2, QImage::Format_Indexed8);
    source.setColorTable({qRgb(10, 20, 30), qRgb(255, 0, 128), qRgb(1, 2, 3)});
    source.fill(1);
    for (const auto& [type, bytes] : {std::pair<QString, QByteArray>{"image/png", Encoded(source)},
                                      {"image/bmp", Encoded(source, "BMP")}}) {
        SCOPED_TRACE(type.toStdString());
        OfferForeign({{type, bytes}});
        // CF_BITMAP counts as available although GetClipboardData gives null for it, as
        // ClipboardImageFile checks; a paste has to ask for the file as well.
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
        EXPECT_EQ(ClipboardImageFile(), bytes);
    }
}

TEST_F(QtClipboardTest, ForeignBlackAndWhiteImagesBecomeMonochrome) {
    QImage mono(10, 3, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    QImage rgb(10, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x) {
            mono.setPixel(x, y, uint((x + y) % 2));
            rgb.setPixel(x, y, (x * y) % 3 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        }
    // Formats other than PNG and BMP are decoded by the system's readers.
    for (const QImage& source : {mono, rgb}) {
        // PPM stores a full colour for each pixel, so neither source arrives as a one-bit image.
        // Depth 1 has to be chosen from the colours found in the pixels.
        OfferForeign({{"image/x-portable-pixmap", Encoded(source, "PPM")}});
        const Snapshot s = ClipboardBitmap();
        ASSERT_EQ(s.depth, 1);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 10; ++x) EXPECT_EQ(ColourAt(s, x, y), source.pixel(x, y) & 0xFFFFFF);
    }
}

TEST_F(QtClipboardTest, TransparencyIsLaidOverWhite) {
    QImage source(2, 1, QImage::Format_ARGB32);
    source.setPixel(0, 0, qRgba(0, 0, 0, 0));
    // Blue at alpha 128 over white: red and green become 255 * 127 / 255 = 127, or 0x7F, and blue
    // stays 255, which gives 0x7F7FFF. Alpha 0 leaves plain white.
    source.setPixel(1, 0, qRgba(0, 0, 255, 128));
    System()->setImage(source);  // in memory, no encoded bytes
    const Snapshot s = ClipboardBitmap();
    ASSERT_EQ(s.depth, 32);
    EXPECT_EQ(ColourAt(s, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(ColourAt(s, 1, 0), 0x7F7FFFu);
}

TEST_F(QtClipboardTest, PrivateFormIsPreferredAndABadOneFallsBackToTheImage) {
    QImage png(3, 3, QImage::Format_RGB32);
    png.fill(qRgb(1, 2, 3));
    // The two forms differ on purpose, 3 x 3 against 6 x 2, so the result tells which one was
    // read, though the PNG is listed first.
    OfferForeign({{"image/png", Encoded(png)}, {transfer::kMimeType, Bytes(FormOf(6, 2, 8, 5))}});
    EXPECT_EQ(ClipboardBitmap(), Expected(6, 2, 8, 5));

    std::vector<std::uint8_t> broken = FormOf(6, 2, 8, 5);
    broken.pop_back();
    OfferForeign({{"image/png", Encoded(png)}, {transfer::kMimeType, Bytes(broken)}});
    EXPECT_EQ(ClipboardImageFile(), Encoded(png));
}

// Several: the list of all beside both single forms of the first, which
// editors and programs that read one bitmap take as ever. One bitmap alone
// is offered as before, without a list.
TEST_F(QtClipboardTest, SeveralArePublishedAsTheListAndTheFirstAlone) {
    const std::vector<gdi::HBITMAP> three{MakeBitmap(9, 4, 8, 2), MakeBitmap(3, 1, 8, 5), MakeBitmap(4, 4, 8, 7)};
    ClipboardColours colours;
    // Gives each index its own red, so a wrong index shows: index 0 is 0xFF0040 and index 1 is
    // 0xFE0040.
    for (std::size_t k = 0; k < colours.size(); ++k) colours[k] = std::uint32_t(255 - k) << 16 | 0x40;
    // The expected bytes are made while the test still holds the bitmaps; once they are handed to
    // SetClipboardBitmaps it does not touch them again.
    const std::vector<std::uint8_t> single = transfer::EncodeBitmap(three[0], &colours);
    const std::vector<std::uint8_t> list = transfer::EncodeEntryBitmaps(three, colours);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_TRUE(SetClipboardBitmaps(three, &colours));
    CloseClipboard();

    const QMimeData* mime = System()->mimeData();
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->data(transfer::kMimeType), Bytes(single));
    EXPECT_EQ(mime->data(transfer::kEntriesMimeType), Bytes(list));
    const QImage png = QImage::fromData(mime->data("image/png"), "PNG");
    ASSERT_EQ(png.size(), QSize(9, 4)) << "the first entry";
    EXPECT_EQ(png.pixel(0, 0) & 0xFFFFFF, FullRangeRgb(colours[Expected(9, 4, 8, 2).bits[0]]));

    // A single bitmap after several must also take the earlier list away, or a paste would bring
    // back the old entries.
    Give(MakeBitmap(2, 2, 8));
    EXPECT_FALSE(System()->mimeData()->hasFormat(transfer::kEntriesMimeType));
}

// Another editor's list comes as all its bitmaps, before its single forms;
// a malformed one is refused with the reason, whatever else is offered.
TEST_F(QtClipboardTest, AForeignListIsPastedWholeOrRefused) {
    std::vector<gdi::HBITMAP> two{MakeBitmap(6, 2, 8, 5), MakeBitmap(1, 3, 8, 6)};
    ClipboardColours colours{};
    colours[1] = 0xFC0000;
    std::vector<std::uint8_t> list = transfer::EncodeEntryBitmaps(two, colours);
    // With the originals destroyed, what is pasted below can only come from the encoded bytes.
    for (gdi::HBITMAP b : two) gdi::DeleteObject(b);
    QImage png(3, 3, QImage::Format_RGB32);
    png.fill(qRgb(1, 2, 3));
    const QByteArray single = Bytes(FormOf(2, 2, 8, 1));
    OfferForeign({{"image/png", Encoded(png)}, {transfer::kMimeType, single}, {transfer::kEntriesMimeType, Bytes(list)}});
    ASSERT_TRUE(OpenClipboard(nullptr));
    // These handles are read before the close and not deleted here, since they belong to the
    // clipboard.
    const std::vector<gdi::HBITMAP> pasted = GetClipboardBitmaps();
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(Take(pasted[0]), Expected(6, 2, 8, 5));
    EXPECT_EQ(Take(pasted[1]), Expected(1, 3, 8, 6));
    ASSERT_TRUE(GetClipboardColours());
    EXPECT_EQ((*GetClipboardColours())[1], 0xFC0000u);
    EXPECT_EQ(GetClipboardRefusal(), "");
    CloseClipboard();

    // The missing byte is the last of the second bitmap, which is why the refusal names entry 2 of
    // 2.
    list.pop_back();
    OfferForeign({{"image/png", Encoded(png)}, {transfer::kMimeType, single}, {transfer::kEntriesMimeType, Bytes(list)}});
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP)) << "so that the paste can tell why not";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(GetClipboardBitmaps().empty());
    // Unlike a broken single form, a broken list does not fall back to the valid PNG offered
    // beside it.
    EXPECT_TRUE(GetClipboardImageFile().empty());
    EXPECT_EQ(GetClipboardRefusal(), "Entry 2 of 2 goes past the end of the data.");
    CloseClipboard();
}

// Appends one PNG chunk: big-endian length, four type letters, data and CRC. The length counts the
// data alone, while the CRC covers type and data, so `body` joins those two first.
void PutChunk(std::vector<std::uint8_t>& file, const char* type, const std::vector<std::uint8_t>& data) {
    auto put32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) file.push_back(std::uint8_t(v >> shift));
    };
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    put32(std::uint32_t(data.size()));
    file.insert(file.end(), body.begin(), body.end());
    put32(png::Crc32(body));
}

// A PNG whose header claims the given size, with no pixel data behind it.
QByteArray PngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> header;
    // Big-endian, as PNG has its numbers: 70000 is 0x11170 and becomes 00 01 11 70.
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(std::uint8_t(v >> shift));
    // Eight bits a component, true colour, then the standard compression and filter methods and no
    // interlacing. With the two sizes this makes the 13 bytes an IHDR must have.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    std::vector<std::uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", {});
    PutChunk(file, "IEND", {});
    return Bytes(file);
}

TEST_F(QtClipboardTest, ImagesWiderOrTallerThan65535AreRefused) {
    const std::size_t before = gdi::LiveObjectCount(gdi::ObjectKind::Bitmap);
    EXPECT_FALSE(BitmapFromImageData(Encoded(QImage(65536, 1, QImage::Format_RGB32))));
    EXPECT_FALSE(BitmapFromImageData(Encoded(QImage(1, 65536, QImage::Format_Mono))));
    EXPECT_FALSE(BitmapFromImageData(PngHeaderOnly(70000, 70000)));
    // The largest width PNG allows; at three bytes a pixel, one row no longer fits in 32 bits.
    EXPECT_FALSE(BitmapFromImageData(PngHeaderOnly(0x7FFFFFFF, 1)));
    // Each side is within 65535, so it is the product that goes over: 268451840 pixels, one row
    // more than 16384 x 16384.
    EXPECT_FALSE(BitmapFromImageData(PngHeaderOnly(16384, 16385))) << "more than 256 MiB of pixels";
    EXPECT_FALSE(BitmapFromImageData(QByteArray("\x89PNG\r\n\x1a\n garbage", 17)));
    EXPECT_FALSE(BitmapFromImageData(QByteArray()));
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), before);

    // The largest width still accepted, which pins the limit from the other side. The bitmap
    // returned belongs to the caller.
    QImage widest(65535, 1, QImage::Format_RGB32);
    widest.fill(qRgb(9, 8, 7));
    gdi::HBITMAP b = BitmapFromImageData(Encoded(widest));
    ASSERT_TRUE(b);
    EXPECT_EQ(Take(b).width, 65535);
    gdi::DeleteObject(b);

    OfferForeign({{"image/png", PngHeaderOnly(70000, 2)}});
    EXPECT_FALSE(ClipboardBitmap().width) << "nothing to paste";
}

}  // namespace
