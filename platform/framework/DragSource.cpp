/*
 * Writes the offered files into a private folder, then passes their paths and the image to the
 * source window's implementation, which runs the drag; the folder outlives the call in a
 * function-local static.
 */
#include "platform/framework/DragSource.h"

#include <cerrno>
#include <memory>

#include "platform/desktop/PrivateTempFolder.h"
#include "platform/framework/Backend.h"
#include "platform/framework/Exceptions.h"
#include "platform/framework/File.h"
#include "platform/framework/WaitCursor.h"

namespace {

// The folder of the last drag, kept for its drop target until the next drag
// or the end of the run.
std::unique_ptr<PrivateTempFolder>& LastDragFolder() {
    static std::unique_ptr<PrivateTempFolder> folder;
    return folder;
}

}  // namespace

BOOL AfxDragOut(CWnd& source, const std::vector<NamedFile>& files, const std::vector<std::uint8_t>& image) {
    WindowImpl* impl = source.GetImpl();
    // Returning before the reset below keeps the previous drag's folder for its drop target.
    if (!impl || files.empty()) return FALSE;
    std::unique_ptr<PrivateTempFolder>& folder = LastDragFolder();
    folder.reset();
    folder = std::make_unique<PrivateTempFolder>("zebkit-drag-");
    // A folder that could not be made has an empty path, so the exception names the base folder
    // instead.
    if (folder->Path().empty()) CFileException::ThrowErrno(folder->Error(), folder->Base().string());
    std::vector<CString> paths;
    {
        // The inner scope ends the wait cursor before the drag itself starts.
        CWaitCursor wait;
        paths = WriteNamedFiles(folder->Path(), files);
    }
    return impl->DragOut(paths, image) ? TRUE : FALSE;
}

int AfxGetDragDistance() {
    Backend* backend = AfxGetBackend();
    return backend ? backend->DragDistance() : Backend::kDefaultDragDistance;
}
