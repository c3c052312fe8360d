// Whether an X server answers on a display, asked before Qt is started:
// Qt's xcb platform aborts the program when it cannot connect.
#pragma once

// null: $DISPLAY.
bool CanOpenX11Display(const char* name = nullptr);
