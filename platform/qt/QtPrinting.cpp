#include "platform/qt/QtPrinting.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

#include "platform/framework/Document.h"
#include "platform/framework/Exceptions.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/ScrollView.h"
#include "platform/framework/View.h"
#include "platform/graphics/GdiObjects.h"
#include "platform/qt/QtString.h"
#include "platform/qt/QtSurfaceImage.h"

namespace {

constexpr double kViewDpi = 96.0;  // one view pixel on paper
constexpr int kGap = 10;           // view pixels between pieces and between rows on the page
// What one piece may take while it is drawn for the page.
constexpr qint64 kMaxPieceBytes = qint64(256) << 20;

// The view's drawing on a surface of the area's size, the area's top left
// at the surface's origin; drawing outside it is clipped away.
QImage DrawnImage(CView& view, const QRect& area) {
    gdi::CSurface surface;
    if (!surface.Create(area.width(), area.height())) return {};
    {
        gdi::CSurfaceDC dc(surface, RECT{0, 0, area.width(), area.height()});
        if (!dc.IsReady()) return {};
        dc.SetViewportOrg(-area.left(), -area.top());
        dc.IntersectClipRect(area.left(), area.top(), area.left() + area.width(), area.top() + area.height());
        try {
            view.OnDraw(&dc);
        } catch (const CException& e) {
            AfxReportException(e);
        }
    }
    return ImageOfSurface(surface.GetSafeHandle());
}

// The rows at one scale; false when a piece is wider than the page or the
// rows are taller.
bool LayOutAt(const std::vector<QSize>& pieces, const QSizeF& page, double scale, std::vector<QPoint>* places) {
    const double width = page.width() / scale, height = page.height() / scale;
    places->clear();
    qint64 x = 0, y = 0, rowHeight = 0;
    for (const QSize& piece : pieces) {
        if (piece.width() > width) return false;
        if (x > 0 && x + piece.width() > width) {
            y += rowHeight + kGap;
            x = 0;
            rowHeight = 0;
        }
        places->push_back(QPoint(int(x), int(y)));
        x += piece.width() + kGap;
        rowHeight = std::max<qint64>(rowHeight, piece.height());
        if (y + rowHeight > height) return false;
    }
    return true;
}

// What the view draws: a scrolling view's whole extent, else its client area.
SIZE DrawingSize(CView& view) {
    if (auto* scroll = dynamic_cast<CScrollView*>(&view)) return scroll->GetTotalSize();
    RECT client{};
    view.GetClientRect(&client);
    return SIZE{client.right - client.left, client.bottom - client.top};
}

}  // namespace

QImage RenderViewImage(CView& view, int maxWidth, int maxHeight) {
    const SIZE extent = DrawingSize(view);
    const int width = std::min<int>(extent.cx, maxWidth), height = std::min<int>(extent.cy, maxHeight);
    if (width <= 0 || height <= 0) return {};
    // No scroll offset: the strip is printed from its left end.
    return DrawnImage(view, QRect(0, 0, width, height));
}

QImage RenderViewArea(CView& view, const QRect& area) {
    if (area.isEmpty() || qint64(area.width()) * area.height() * 4 > kMaxPieceBytes) return {};
    return DrawnImage(view, area);
}

PageLayout LayOutOnPage(const std::vector<QSize>& pieces, const QSizeF& page) {
    PageLayout layout;
    if (pieces.empty() || page.width() <= 0 || page.height() <= 0) return layout;
    if (LayOutAt(pieces, page, 1.0, &layout.places)) return layout;
    // Smaller scales only make room, so the largest that fits is found by halving.
    double fits = 0, fails = 1.0;
    while (!LayOutAt(pieces, page, fails / 2, &layout.places) && fails > 1e-9) fails /= 2;
    fits = fails / 2;
    for (int step = 0; step < 40; ++step) {
        const double middle = (fits + fails) / 2;
        if (LayOutAt(pieces, page, middle, &layout.places)) fits = middle;
        else fails = middle;
    }
    layout.scale = fits;
    LayOutAt(pieces, page, fits, &layout.places);
    return layout;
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

    // The pieces, or the whole drawing as one.
    std::vector<QRect> pieces;
    const std::vector<RECT> given = view.GetPrintPieces();
    for (const RECT& r : given)
        if (r.right > r.left && r.bottom > r.top) pieces.push_back(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    if (given.empty()) {
        const SIZE extent = DrawingSize(view);
        if (extent.cx > 0 && extent.cy > 0) pieces.push_back(QRect(0, 0, extent.cx, extent.cy));
    }

    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const double perPixel = printer.resolution() / kViewDpi;  // device pixels per view pixel
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    std::vector<QSize> sizes;
    sizes.reserve(pieces.size());
    for (const QRect& r : pieces) sizes.push_back(r.size());
    const PageLayout layout = LayOutOnPage(sizes, QSizeF(page.width() / perPixel, page.height() / perPixel));
    // Whole view pixels: no smoothing or lossy compression between neighbouring colours.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::LosslessImageRendering, true);  // no JPEG artefacts in a PDF
    const double scale = perPixel * layout.scale;
    for (std::size_t k = 0; k < layout.places.size(); ++k) {
        const QImage image = RenderViewArea(view, pieces[k]);
        if (image.isNull()) continue;
        const QPoint at = layout.places[k];
        painter.drawImage(QRectF(at.x() * scale, at.y() * scale, image.width() * scale, image.height() * scale), image);
    }
    return painter.end();
}
