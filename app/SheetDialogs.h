// File > Export Sheet...: every entry of the library on one indexed PNG with
// the frame list beside it, as zebtool sheet writes them, with the
// arrangement, padding and transparent index chosen in a dialog.
#pragma once

class CWnd;
class CZEBkitDoc;

// Asks the choices, then where to write the picture (the frame list goes
// beside it, the same name ending in .json). Every failure is reported in a
// message box; a picture that cannot be made writes nothing.
void ExportSheet(CWnd& owner, CZEBkitDoc& doc);
