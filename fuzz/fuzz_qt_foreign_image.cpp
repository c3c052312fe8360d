// Another program's clipboard image (PNG, BMP or anything Qt reads) on raw
// bytes, through the conversion paste uses. What comes out is a device
// bitmap of 1 or 32 bits no wider or taller than 65535, or nothing.
#include <QByteArray>
#include <QtGlobal>

#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "platform/qt/QtClipboard.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The image readers complain about every broken file; that is the point here.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t live = gdi::LiveObjectCount(gdi::ObjectKind::Bitmap);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    gdi::HBITMAP bitmap = BitmapFromImageData(bytes);
    if (!bitmap) {
        FUZZ_CHECK(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap) == live);
        return 0;
    }
    gdi::BITMAP bm{};
    FUZZ_CHECK(gdi::GetObject(bitmap, sizeof bm, &bm) == int(sizeof bm));
    FUZZ_CHECK(bm.bmWidth >= 1 && bm.bmWidth <= 65535 && bm.bmHeight >= 1 && bm.bmHeight <= 65535);
    FUZZ_CHECK(bm.bmBitsPixel == 1 || bm.bmBitsPixel == 32);
    FUZZ_CHECK(std::int64_t(bm.bmWidth) * bm.bmHeight <= (std::int64_t(64) << 20));
    gdi::DeleteObject(bitmap);
    FUZZ_CHECK(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap) == live);
    return 0;
}
