// Resource numbers of the editor. 128 names the menu, the accelerator table,
// the application icon and the document string at once, because the document
// template loads all four by its one number. The program's own command,
// ID_FILE_IMPORT_BITMAP (32771), lives with the document in library/ZEBkitDoc.h.
#pragma once

#include "platform/graphics/Types.h"

inline constexpr UINT IDR_MAINFRAME = 128;   // menu, accelerators, icon, document string
inline constexpr UINT IDR_ZEBKITTYPE = 129;  // the document icon
inline constexpr UINT IDD_ABOUTBOX = 100;

// View > Palette: the palette window (a command of the main frame).
inline constexpr UINT ID_VIEW_PALETTE = 32772;

// File > Export Sheet...: the entries as a sprite sheet (a command of the main frame).
inline constexpr UINT ID_FILE_EXPORT_SHEET = 32773;
// File > Import Sheet...: a sprite sheet cut into entries (a command of the main frame).
inline constexpr UINT ID_FILE_IMPORT_SHEET = 32774;
// File > Import Dithering: one item per way (commands of the main frame, in this order).
inline constexpr UINT ID_FILE_DITHER_NONE = 32775;
inline constexpr UINT ID_FILE_DITHER_ORDERED = 32776;
inline constexpr UINT ID_FILE_DITHER_FLOYD_STEINBERG = 32777;
