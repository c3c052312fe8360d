// Printing a view with Qt's print support, on one page: the view's pieces
// (for the strip, its entries) are laid out in rows across the page, each
// whole, one view pixel per 1/96 inch when they fit, scaled down evenly to
// fit the page when they do not.
#pragma once

#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <vector>

class CView;

// The view's drawing over its scroll extent (or its client area for a plain
// view), on the window background, at most maxWidth x maxHeight pixels taken
// from the top left. Null when the extent is empty.
QImage RenderViewImage(CView& view, int maxWidth, int maxHeight);

// The view's drawing of one area, in drawing coordinates, on the window
// background. Null when the area is empty or too large to hold.
QImage RenderViewArea(CView& view, const QRect& area);

// Where each piece goes on a page of the given size (in view pixels), and the
// scale (at most 1) at which all of them fit: rows from the top left, a gap
// between pieces and between rows, a new row when the next piece would
// cross the right edge. `places` are unscaled positions; multiply by scale.
struct PageLayout {
    double scale = 1.0;
    std::vector<QPoint> places;
};
PageLayout LayOutOnPage(const std::vector<QSize>& pieces, const QSizeF& page);

// printer: the name of an installed printer, or a path ending in ".pdf" to
// print into that PDF file. FALSE when the job could not start.
bool PrintViewOnPrinter(CView& view, const QString& printer);
