// A drag out of one of the program's widgets to other programs, with Qt's drag.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/Types.h"

class QWidget;

// Offers the files (full paths) as text/uri-list and png, when not empty, as
// image/png, for a copy only, with the image as the drag's picture. Returns
// when the drag is over: true when a target took the copy.
bool DragFilesOut(QWidget* source, const std::vector<CString>& files, const std::vector<std::uint8_t>& png);
