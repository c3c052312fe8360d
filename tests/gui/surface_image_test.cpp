// The bridge from true-colour surfaces to Qt images and back.
#include <gtest/gtest.h>

#include "platform/graphics/GdiObjects.h"
#include "platform/qt/QtSurfaceImage.h"

namespace {

// A 4 x 3 surface whose pixel (x, y) is 0x00RRGGBB with R = x, G = y, B = 0x40,
// and its unused byte set, which no image may show.
gdi::HBITMAP Numbered() {
    std::vector<gdi::BYTE> bits;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) bits.insert(bits.end(), {0x40, gdi::BYTE(y), gdi::BYTE(x), 0x99});
    return gdi::CreateBitmap(4, 3, 1, 32, bits.data());
}

TEST(SurfaceImage, AreasOfASurfaceAsOpaqueImages) {
    gdi::CBitmap surface;
    ASSERT_TRUE(surface.Attach(Numbered()));
    EXPECT_EQ(SurfaceBounds(surface), QRect(0, 0, 4, 3));
    const QImage whole = ImageOfSurface(surface);
    ASSERT_EQ(whole.size(), QSize(4, 3));
    EXPECT_EQ(whole.format(), QImage::Format_RGB32);
    EXPECT_EQ(whole.pixel(3, 2), qRgb(3, 2, 0x40));
    const QImage part = ImageOfSurface(surface, QRect(1, 1, 2, 2));
    ASSERT_EQ(part.size(), QSize(2, 2));
    EXPECT_EQ(part.pixel(0, 0), qRgb(1, 1, 0x40));
    EXPECT_EQ(part.pixel(1, 1), qRgb(2, 2, 0x40));
    // Areas that leave the surface, or are empty, give nothing.
    EXPECT_TRUE(ImageOfSurface(surface, QRect(3, 0, 2, 1)).isNull());
    EXPECT_TRUE(ImageOfSurface(surface, QRect(0, 0, 0, 1)).isNull());
}

TEST(SurfaceImage, OnlyReadable32BitBitmapsAreSurfaces) {
    gdi::CBitmap indexed;
    ASSERT_TRUE(indexed.Attach(gdi::CreateBitmap(4, 3, 1, 8, nullptr)));
    EXPECT_TRUE(SurfaceBounds(indexed).isNull());
    EXPECT_TRUE(ImageOfSurface(indexed).isNull());
    EXPECT_TRUE(SurfaceBounds(gdi::HBITMAP()).isNull());
}

TEST(SurfaceImage, ImageBackToASurface) {
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 40));
    image.setPixel(2, 1, qRgb(200, 100, 50));
    gdi::CBitmap surface;
    ASSERT_TRUE(surface.Attach(SurfaceOfImage(image)));
    const QImage back = ImageOfSurface(surface);
    EXPECT_EQ(back.pixel(0, 0), qRgb(10, 20, 30));  // alpha dropped
    EXPECT_EQ(back.pixel(2, 1), qRgb(200, 100, 50));
    const gdi::BYTE* bits = gdi::BitmapData(surface);
    EXPECT_EQ(bits[3], 0);  // the unused byte stays clear
}

}  // namespace
