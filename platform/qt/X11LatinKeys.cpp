/*
 * Turns an X key code into the letter or digit an accelerator can match, whatever layout is
 * active. LatinKeyOfX11Keycode first searches the server's keymap through LatinOfKeysym, then
 * falls back to the fixed rows of UsLayoutKey. Both give upper-case ASCII, and 0 means no match at
 * each stage, which is what ends or continues the search.
 */
#include "platform/qt/X11LatinKeys.h"

#include <QGuiApplication>

// Xlib's macros (None, Bool, Status...) would clash with Qt: included last.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// Folds both cases to the capital, as virtual-key codes for letters are capitals: XK_c gives 'C'.
UINT LatinOfKeysym(KeySym sym) {
    if (sym >= XK_a && sym <= XK_z) return UINT('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z) return UINT('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9) return UINT('0' + (sym - XK_0));
    return 0;
}

// The main block of a US keyboard by X key code (evdev and xfree86 agree on these).
UINT UsLayoutKey(unsigned keycode) {
    // Each string lists its row from left to right, so key code 57 is bottom[5], 'N'.
    static const char digits[] = "1234567890";      // 10..19
    static const char top[] = "QWERTYUIOP";         // 24..33
    static const char home[] = "ASDFGHJKL";         // 38..46
    static const char bottom[] = "ZXCVBNM";         // 52..58
    if (keycode >= 10 && keycode <= 19) return UINT(digits[keycode - 10]);
    if (keycode >= 24 && keycode <= 33) return UINT(top[keycode - 24]);
    if (keycode >= 38 && keycode <= 46) return UINT(home[keycode - 38]);
    if (keycode >= 52 && keycode <= 58) return UINT(bottom[keycode - 52]);
    return 0;
}

}  // namespace

UINT LatinKeyOfX11Keycode(unsigned keycode) {
    if (keycode == 0 || QGuiApplication::platformName() != QLatin1String("xcb")) return 0;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    // KeyCode holds eight bits: without this bound, 300 would be read as key 44.
    if (display && keycode <= 255) {
        // Read fresh: the layout may have changed since the last key (setxkbmap).
        if (XkbDescPtr keyboard = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd)) {
            UINT found = 0;
            const auto code = KeyCode(keycode);
            if (code >= keyboard->min_key_code && code <= keyboard->max_key_code) {
                const int groups = XkbKeyNumGroups(keyboard, code);
                // Goes through all groups, not just the active one, so a Latin group is found even
                // while a Cyrillic one is in use.
                for (int group = 0; group < groups && found == 0; ++group)
                    for (int level = 0; level < XkbKeyGroupWidth(keyboard, code, group) && found == 0; ++level)
                        found = LatinOfKeysym(XkbKeySymEntry(keyboard, code, level, group));
            }
            XkbFreeKeyboard(keyboard, 0, True);
            if (found != 0) return found;
        }
    }
    return UsLayoutKey(keycode);
}
