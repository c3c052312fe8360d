// The desktop's files of resources/desktop, embedded at build time exactly as
// a system-wide installation installs them.
#pragma once

#include <string_view>

namespace desktop_files {
extern const std::string_view kDesktopEntry;  // zebkit.desktop
extern const std::string_view kMimeType;      // zebkit.xml
extern const std::string_view kThumbnailer;   // zebkit.thumbnailer
}  // namespace desktop_files
