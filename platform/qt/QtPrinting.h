// Printing a view with Qt's print support: one page, on which the view's
// drawing shows its whole scroll area from the left end, one pixel of the
// view per 1/96 inch, cut off at the page's edges.
#pragma once

#include <QImage>
#include <QString>

class CView;

// The view's drawing over its scroll extent (or its client area for a plain
// view), on the window background, at most maxWidth x maxHeight pixels taken
// from the top left. Null when the extent is empty.
QImage RenderViewImage(CView& view, int maxWidth, int maxHeight);

// printer: the name of an installed printer, or a path ending in ".pdf" to
// print into that PDF file. FALSE when the job could not start.
bool PrintViewOnPrinter(CView& view, const QString& printer);
