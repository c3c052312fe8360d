// Dragging out of a window: what a window offers to other programs (a file
// manager, an image editor) when the user drags something out of it.
//
//   std::vector<NamedFile> files = ...;     // each with its name and bytes
//   AfxDragOut(*this, files, files.front().bytes);
//
// The files are written into a private folder of the run first (mode 0700,
// under $XDG_RUNTIME_DIR or /tmp), offered as a list of files, and the image
// as an image; the only action offered is a copy. The folder stays until the
// next drag starts or the program ends: a drop target may read the files
// after the drop, but no later than that.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/framework/File.h"
#include "platform/framework/Wnd.h"

// Runs the drag from source until the user drops or gives up; TRUE when a
// target took a copy. image: PNG bytes, offered as image/png (none when
// empty). Throws CFileException when the files cannot be written.
BOOL AfxDragOut(CWnd& source, const std::vector<NamedFile>& files, const std::vector<std::uint8_t>& image);

// How far, in pixels along both axes together, the pointer moves with the
// button held before a press becomes a drag: the desktop's setting.
int AfxGetDragDistance();
