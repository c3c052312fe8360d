// Whether an X server answers on a display, asked before Qt is started:
// Qt's xcb platform aborts the program when it cannot connect.
#pragma once

// null: $DISPLAY. The connection that answered stays open for the rest of
// the run: closing the only client would make a bare X server (Xvfb) reset,
// and refuse Qt's own connection while it does.
bool CanOpenX11Display(const char* name = nullptr);
