/*
 * Copies pixels between 32-bit bitmaps and Qt images, one row at a time in either direction.
 * SurfaceBounds is the gate for reading: ImageOfSurface goes on only when it yields a rectangle
 * that holds the whole area, so the copy loop needs no checks of its own. Bitmap rows are stepped
 * by StorageRowBytes and image rows by scanLine, since the two may pad differently.
 */
#include "platform/qt/QtSurfaceImage.h"

#include <cstdint>
#include <cstring>

QRect SurfaceBounds(gdi::HBITMAP surface) {
    gdi::BITMAP bm{};
    if (gdi::GetObject(surface, sizeof bm, &bm) != int(sizeof bm) || bm.bmBitsPixel != 32 ||
        !gdi::BitmapData(surface))
        return QRect();
    return QRect(0, 0, bm.bmWidth, bm.bmHeight);
}

QImage ImageOfSurface(gdi::HBITMAP surface, const QRect& area) {
    const QRect bounds = SurfaceBounds(surface);
    if (bounds.isNull() || area.isEmpty() || !bounds.contains(area)) return QImage();
    gdi::BITMAP bm{};
    gdi::GetObject(surface, sizeof bm, &bm);
    const gdi::BYTE* bits = gdi::BitmapData(surface);
    QImage image(area.size(), QImage::Format_RGB32);
    if (image.isNull()) return image;
    for (int y = 0; y < area.height(); ++y) {
        // An area at left 10, top 2 starts two stored rows down and 40 bytes in.
        const gdi::BYTE* from = bits + std::size_t(area.top() + y) * std::size_t(gdi::StorageRowBytes(bm)) +
                                std::size_t(area.left()) * 4;
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, from + std::size_t(x) * 4, 4);
            // The bitmap's top byte carries no alpha, while Format_RGB32 expects 0xFF there.
            to[x] = 0xFF000000u | (pixel & 0x00FFFFFFu);
        }
    }
    return image;
}

QImage ImageOfSurface(gdi::HBITMAP surface) { return ImageOfSurface(surface, SurfaceBounds(surface)); }

gdi::HBITMAP SurfaceOfImage(const QImage& rgb32) {
    gdi::HBITMAP bitmap = gdi::CreateBitmap(rgb32.width(), rgb32.height(), 1, 32, nullptr);
    gdi::BYTE* bits = gdi::BitmapData(bitmap, true);
    if (!bits) return bitmap;
    gdi::BITMAP bm{};
    gdi::GetObject(bitmap, sizeof bm, &bm);
    for (int y = 0; y < rgb32.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
        gdi::BYTE* p = bits + std::size_t(y) * std::size_t(gdi::StorageRowBytes(bm));
        for (int x = 0; x < rgb32.width(); ++x, p += 4) {
            // Blue comes first: the bytes B, G, R, 0 read back as 0x00RRGGBB on a little-endian
            // machine.
            p[0] = gdi::BYTE(qBlue(line[x]));
            p[1] = gdi::BYTE(qGreen(line[x]));
            p[2] = gdi::BYTE(qRed(line[x]));
            p[3] = 0;
        }
    }
    return bitmap;
}
