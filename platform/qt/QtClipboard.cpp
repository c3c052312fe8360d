// The clipboard backend on Qt: the two published forms, and the conversion
// of other programs' images into device bitmaps.
#include "platform/qt/QtClipboard.h"

#include "platform/graphics/FullRange.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QStringList>

#include <cstring>

#include "platform/desktop/BitmapTransfer.h"
#include "platform/qt/QtSurfaceImage.h"

namespace {

constexpr const char* kPngType = "image/png";
// An image set in memory by code of this process (no encoded bytes to check first).
constexpr const char* kInMemoryImageType = "application/x-qt-image";
// Property put on published data, by which StillOwner knows it again.
constexpr const char* kSerialProperty = "zebkitClipboardSerial";
// Longest side accepted, in pixels, for encoded and in-memory images alike.
constexpr int kMaxSide = 65535;
// 64 million true-colour pixels: far beyond any library entry, and a bound on
// what a short but lying image header can make us allocate.
constexpr qint64 kMaxImageBytes = qint64(256) << 20;

// Null when there is no application or it has no GUI; the callers check for that.
QClipboard* systemClipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

// The first serial is 1, which leaves 0 free to mean that nothing of ours is on the clipboard.
quint64 nextSerial() {
    static quint64 serial = 0;
    return ++serial;
}

// The encoded image types to try, best first, among those on offer.
QStringList imageTypesOnOffer(const QStringList& formats) {
    QStringList preferred{kPngType, "image/bmp", "image/x-bmp"};
    QStringList result;
    for (const QString& type : preferred)
        if (formats.contains(type)) result << type;
    // After the preferred types come the others Qt can read, in the order the offering program
    // lists them.
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QString& format : formats)
        if (!result.contains(format) && readable.contains(format.toLatin1())) result << format;
    return result;
}

gdi::HBITMAP monochromeBitmap(const QImage& rgb) {
    gdi::HBITMAP bitmap = gdi::CreateBitmap(rgb.width(), rgb.height(), 1, 1, nullptr);
    gdi::BYTE* bits = gdi::BitmapData(bitmap, true);
    if (!bits) return bitmap;
    gdi::BITMAP bm{};
    gdi::GetObject(bitmap, sizeof bm, &bm);
    const gdi::LONG stride = gdi::StorageRowBytes(bm);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        gdi::BYTE* row = bits + std::size_t(y) * std::size_t(stride);
        for (int x = 0; x < rgb.width(); ++x)
            if ((line[x] & 0xFFFFFF) != 0) row[x >> 3] |= gdi::BYTE(0x80 >> (x & 7));
    }
    return bitmap;
}

}  // namespace

QtClipboard::QtClipboard(QObject* parent) : QObject(parent) {
    if (QClipboard* clipboard = systemClipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &QtClipboard::OnDataChanged);
    AfxSetClipboardBackend(this);
}

QtClipboard::~QtClipboard() {
    // Another backend may have been registered since; that one stays.
    if (AfxGetClipboardBackend() == this) AfxSetClipboardBackend(nullptr);
}

bool QtClipboard::Open() { return systemClipboard() != nullptr; }

void QtClipboard::Clear() {
    // Reset before clearing, so the change this causes is not taken in OnDataChanged for a loss of
    // ownership.
    m_serial = 0;
    if (QClipboard* clipboard = systemClipboard()) clipboard->clear();
}

bool QtClipboard::Publish(std::span<const gdi::HBITMAP> bitmaps, const ClipboardColours* colours) {
    QClipboard* clipboard = systemClipboard();
    if (!clipboard || bitmaps.empty()) return false;
    // The first bitmap in both single forms; with several, the list of all of
    // them beside, for the editors that read it.
    std::vector<std::uint8_t> exact = transfer::EncodeBitmap(bitmaps.front(), colours);
    QImage image = ImageFromBitmap(bitmaps.front(), colours);
    if (exact.empty() || image.isNull()) return false;
    std::vector<std::uint8_t> list;
    if (bitmaps.size() > 1) {
        if (!colours) return false;
        list = transfer::EncodeEntryBitmaps(bitmaps, *colours);
        if (list.empty()) return false;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return false;

    auto* mime = new QMimeData;
    mime->setData(transfer::kMimeType, QByteArray(reinterpret_cast<const char*>(exact.data()), qsizetype(exact.size())));
    if (!list.empty())
        mime->setData(transfer::kEntriesMimeType,
                      QByteArray(reinterpret_cast<const char*>(list.data()), qsizetype(list.size())));
    mime->setData(kPngType, png);
    // Set before the clipboard announces the change, so the announcement finds us the owner.
    m_serial = nextSerial();
    mime->setProperty(kSerialProperty, m_serial);
    clipboard->setMimeData(mime);
    return true;
}

bool QtClipboard::StillOwner() const {
    QClipboard* clipboard = systemClipboard();
    if (!clipboard || m_serial == 0) return false;
    const QMimeData* mime = clipboard->mimeData();
    // Data from elsewhere lacks the property, which then reads as 0 and cannot match a serial in
    // use.
    return mime && mime->property(kSerialProperty).toULongLong() == m_serial;
}

bool QtClipboard::OffersForeignBitmap() const {
    QClipboard* clipboard = systemClipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (!mime) return false;
    const QStringList formats = mime->formats();
    return formats.contains(transfer::kEntriesMimeType) || formats.contains(transfer::kMimeType) ||
           !imageTypesOnOffer(formats).isEmpty() ||
           formats.contains(kInMemoryImageType);
}

ForeignClipboardData QtClipboard::FetchForeignData() {
    QClipboard* clipboard = systemClipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    ForeignClipboardData data;
    if (!mime) return data;
    const QStringList formats = mime->formats();
    // Several entries of another editor: all of them or, when their data is
    // malformed, none, with the reason.
    if (formats.contains(transfer::kEntriesMimeType)) {
        const QByteArray list = mime->data(transfer::kEntriesMimeType);
        transfer::Colours colours;
        data.bitmaps = transfer::DecodeEntryBitmaps(
            std::span(reinterpret_cast<const std::uint8_t*>(list.constData()), std::size_t(list.size())), colours,
            data.refusal);
        if (!data.bitmaps.empty()) data.colours = colours;
        return data;
    }
    if (formats.contains(transfer::kMimeType)) {
        QByteArray exact = mime->data(transfer::kMimeType);
        if (gdi::HBITMAP bitmap = transfer::DecodeBitmap(
                std::span(reinterpret_cast<const std::uint8_t*>(exact.constData()), std::size_t(exact.size())),
                &data.colours)) {
            data.bitmaps.push_back(bitmap);
            return data;
        }
    }
    // PNG and BMP files go to the program's own readers, which an import uses too.
    const QStringList encoded = imageTypesOnOffer(formats);
    for (const QString& type : encoded) {
        if (type != kPngType && !type.contains("bmp")) continue;
        const QByteArray bytes = mime->data(type);
        if (bytes.isEmpty()) continue;
        data.imageFile.assign(bytes.begin(), bytes.end());
        return data;
    }
    gdi::HBITMAP bitmap;
    for (const QString& type : encoded)
        if ((bitmap = BitmapFromImageData(mime->data(type)))) break;
    // Only when there are no encoded bytes: Qt would decode those unchecked.
    if (!bitmap && encoded.isEmpty() && formats.contains(kInMemoryImageType))
        bitmap = BitmapFromImage(qvariant_cast<QImage>(mime->imageData()));
    if (bitmap) data.bitmaps.push_back(bitmap);
    return data;
}

void QtClipboard::OnDataChanged() {
    if (m_serial != 0 && !StillOwner()) {
        // Cleared before the call, so the loss is reported once for each Publish, however many
        // changes follow.
        m_serial = 0;
        AfxClipboardOwnershipLost();
    }
}

void InstallQtClipboard() {
    QCoreApplication* app = QCoreApplication::instance();
    // One instance per application: a second call finds the first as the application's direct
    // child and does nothing. The application deletes it.
    if (!app || app->findChild<QtClipboard*>(QString(), Qt::FindDirectChildrenOnly)) return;
    new QtClipboard(app);
}

QImage ImageFromBitmap(gdi::HBITMAP bitmap, const ClipboardColours* colours) {
    gdi::BITMAP bm;
    if (gdi::GetObject(bitmap, sizeof(bm), &bm) != int(sizeof(bm))) return QImage();
    const gdi::BYTE* bits = gdi::BitmapData(bitmap);
    if (!bits) return QImage();
    const int width = bm.bmWidth, height = bm.bmHeight;
    const std::size_t stride = std::size_t(gdi::StorageRowBytes(bm));
    QImage image;
    switch (bm.bmBitsPixel) {
        case 8: {
            image = QImage(width, height, QImage::Format_Indexed8);
            if (image.isNull()) return image;
            // Without colours of their own, the pixel values mean what the display shows now.
            // Other programs get them at the full range, as every export does.
            const std::uint32_t* table = colours ? colours->data() : gdi::DisplayTable();
            QList<QRgb> rgb(256);
            for (int i = 0; i < 256; ++i) rgb[i] = 0xFF000000u | FullRangeRgb(table[i]);
            image.setColorTable(rgb);
            for (int y = 0; y < height; ++y)
                std::memcpy(image.scanLine(y), bits + std::size_t(y) * stride, std::size_t(width));
            break;
        }
        case 1: {
            // Both are most significant bit first; 1 is white.
            image = QImage(width, height, QImage::Format_Mono);
            if (image.isNull()) return image;
            image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
            for (int y = 0; y < height; ++y)
                std::memcpy(image.scanLine(y), bits + std::size_t(y) * stride, std::size_t(width + 7) / 8);
            break;
        }
        case 32: image = ImageOfSurface(bitmap); break;
        default: return QImage();
    }
    return image;
}

gdi::HBITMAP BitmapFromImageData(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly)) return gdi::HBITMAP();
    QImageReader reader(&buffer);
    // Goes by the bytes themselves, since the type name on the clipboard need not match them.
    reader.setDecideFormatFromContent(true);
    // The header's size decides before a single pixel is decoded.
    const QSize size = reader.size();
    // Also refuses data whose header gives no readable size.
    if (!size.isValid() || size.width() < 1 || size.height() < 1 || size.width() > kMaxSide ||
        size.height() > kMaxSide)
        return gdi::HBITMAP();
    // Four bytes a pixel, in 64 bits so the product cannot overflow. 8000 x 8000 needs 256,000,000
    // bytes and passes the limit of 268,435,456; 10000 x 10000 needs 400,000,000 and is refused.
    if (qint64(size.width()) * size.height() * 4 > kMaxImageBytes) return gdi::HBITMAP();
    // The same bound in megabytes, 256, for what the reader allocates while decoding.
    reader.setAllocationLimit(int(kMaxImageBytes >> 20));
    QImage image;
    if (!reader.read(&image)) return gdi::HBITMAP();
    return BitmapFromImage(image);
}

gdi::HBITMAP BitmapFromImage(const QImage& image) {
    // Checked again because in-memory images come here without passing BitmapFromImageData.
    if (image.isNull() || image.width() > kMaxSide || image.height() > kMaxSide) return gdi::HBITMAP();
    // Colours laid over white, the window's own background.
    QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    if (rgb.isNull()) return gdi::HBITMAP();
    // Stays true while the blended pixels are pure black or white; a single other colour makes the
    // result a 32-bit surface.
    bool monochrome = true;
    for (int y = 0; y < rgb.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(rgb.scanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            QRgb c = line[x];
            int a = qAlpha(c);
            if (a != 255) {
                // Adding 127 rounds to nearest. Black at alpha 128 gives (0 + 255 * 127 + 127) /
                // 255 = 127; at alpha 0 any colour becomes 255.
                auto over = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
                c = qRgb(over(qRed(c)), over(qGreen(c)), over(qBlue(c)));
            }
            // Written back for the conversion below, so the loop runs to the end even after
            // monochrome has turned false.
            line[x] = c | 0xFF000000u;
            QRgb colour = c & 0xFFFFFF;
            if (colour != 0 && colour != 0xFFFFFF) monochrome = false;
        }
    }
    return monochrome ? monochromeBitmap(rgb) : SurfaceOfImage(rgb);
}
