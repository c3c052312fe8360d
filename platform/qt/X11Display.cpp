#include "platform/qt/X11Display.h"

#include <X11/Xlib.h>

bool CanOpenX11Display(const char* name) {
    Display* display = XOpenDisplay(name);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}
