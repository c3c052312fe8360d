// The commands of the strip view beyond the standard edit commands.
#pragma once

#include "platform/graphics/Types.h"

// View > Zoom In (Ctrl++, Ctrl+=), Zoom Out (Ctrl+-), Actual Size (Ctrl+0).
inline constexpr UINT ID_VIEW_ZOOM_IN = 32850;
inline constexpr UINT ID_VIEW_ZOOM_OUT = 32851;
inline constexpr UINT ID_VIEW_ZOOM_ACTUAL = 32852;
// Edit > Select All (Ctrl+A), the framework's standard number.
inline constexpr UINT ID_EDIT_SELECT_ALL = 57642;
// Edit > Duplicate (Ctrl+D).
inline constexpr UINT ID_EDIT_DUPLICATE = 32853;
// File > Export Entries...
inline constexpr UINT ID_FILE_EXPORT_ENTRIES = 32854;
// The status bar's pane that shows the zoom.
inline constexpr UINT ID_INDICATOR_ZOOM = 32855;
