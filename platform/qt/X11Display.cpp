/*
 * Opens an X connection once; after a success the name is ignored, while a failure is tried
 * afresh.
 */
#include "platform/qt/X11Display.h"

#include <X11/Xlib.h>

bool CanOpenX11Display(const char* name) {
    static Display* held = nullptr;
    if (held) return true;
    held = XOpenDisplay(name);
    return held != nullptr;
}
