// The Latin letter or digit of a key on an X keyboard, for accelerators under
// a layout whose letters are not Latin (Ctrl+N on a Russian layout gives a
// Cyrillic key symbol). Other Qt programs match shortcuts the same way.
#pragma once

#include "platform/graphics/Types.h"

// 'A'..'Z' or '0'..'9' for the X key code: the first Latin symbol any group
// of the keyboard's layouts has on that key, else the key's symbol on a US
// layout; 0 for a key without one (or off the xcb platform).
UINT LatinKeyOfX11Keycode(unsigned keycode);
