#include "platform/qt/QtPrinting.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cstring>

#include "platform/framework/Document.h"
#include "platform/framework/Exceptions.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/ScrollView.h"
#include "platform/framework/View.h"
#include "platform/graphics/GdiObjects.h"
#include "platform/qt/QtString.h"

namespace {
constexpr double kViewDpi = 96.0;  // one view pixel on paper
}

QImage RenderViewImage(CView& view, int maxWidth, int maxHeight) {
    SIZE extent{0, 0};
    if (auto* scroll = dynamic_cast<CScrollView*>(&view)) {
        extent = scroll->GetTotalSize();
    } else {
        RECT client{};
        view.GetClientRect(&client);
        extent = SIZE{client.right - client.left, client.bottom - client.top};
    }
    const int width = std::min<int>(extent.cx, maxWidth), height = std::min<int>(extent.cy, maxHeight);
    if (width <= 0 || height <= 0) return {};

    gdi::CBitmap surface;
    if (!surface.Attach(gdi::CreateBitmap(width, height, 1, 32, nullptr))) return {};
    gdi::CDC dc;
    if (!dc.CreateCompatibleDC(nullptr)) return {};
    gdi::HGDIOBJ previous = dc.SelectObject(&surface);
    const RECT all{0, 0, width, height};
    dc.FillSolidRect(&all, gdi::COLOR_WINDOW_RGB);
    try {
        // No scroll offset: the strip is printed from its left end.
        view.OnDraw(&dc);
    } catch (const CException& e) {
        AfxReportException(e);
    }
    dc.SelectObject(previous);

    gdi::BITMAP info{};
    gdi::GetObject(surface.GetSafeHandle(), sizeof info, &info);
    const gdi::BYTE* bits = gdi::BitmapData(surface.GetSafeHandle());
    if (!bits || info.bmWidthBytes < width * 4) return {};
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            gdi::DWORD pixel;
            std::memcpy(&pixel, bits + std::size_t(y) * std::size_t(info.bmWidthBytes) + std::size_t(x) * 4, 4);
            image.setPixel(x, y, 0xFF000000u | (pixel & 0x00FFFFFFu));
        }
    return image;
}

bool PrintViewOnPrinter(CView& view, const QString& printerName) {
    QPrinter printer(QPrinter::HighResolution);
    if (printerName.endsWith(".pdf", Qt::CaseInsensitive)) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printerName);
    } else {
        const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
        if (info.isNull()) return false;
        printer.setPrinterName(info.printerName());
    }
    if (CDocument* doc = view.GetDocument()) printer.setDocName(Q(doc->GetTitle()));
    if (!printer.isValid()) return false;

    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const double scale = printer.resolution() / kViewDpi;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QImage image = RenderViewImage(view, int(page.width() / scale), int(page.height() / scale));
    if (!image.isNull()) {
        // Whole view pixels: no smoothing or lossy compression between neighbouring colours.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setRenderHint(QPainter::LosslessImageRendering, true);  // no JPEG artefacts in a PDF
        painter.drawImage(QRectF(0, 0, image.width() * scale, image.height() * scale), image);
    }
    return painter.end();
}
