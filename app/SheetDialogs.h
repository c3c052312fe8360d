// File > Export Sheet...: every entry of the library on one indexed PNG with
// the frame list beside it, as zebtool sheet writes them, with the
// arrangement, padding and transparent index chosen in a dialog.
// File > Import Sheet...: a PNG or bitmap picture cut into cells that are
// appended as entries, as zebtool slice cuts it, with the grid chosen in a
// dialog that shows the cut.
#pragma once

#include <string>

#include "platform/qt/QtSheetDialogs.h"

class CWnd;
class CZEBkitDoc;

// Asks the choices, then where to write the picture (the frame list goes
// beside it, the same name ending in .json). Every failure is reported in a
// message box; a picture that cannot be made writes nothing.
void ExportSheet(CWnd& owner, CZEBkitDoc& doc);

// Asks for the picture, reads it as an import would (the first import gives
// the library its palette, later ones map onto it, with the import
// dithering), then asks for the grid; OK appends the cells in one undo
// step. Every failure is reported in a message box and changes nothing.
void ImportSheet(CWnd& owner, CZEBkitDoc& doc);

class SheetSlicer;

// What the import dialog shows for the fields: the cells, and "N entries"
// or why there are none (a grid that fits no cell, a library that has no
// room for them). room: how many more entries the library takes.
SheetImportPreview PreviewSheetImport(const SheetSlicer& sheet, const SheetImportFields& fields, int room);
