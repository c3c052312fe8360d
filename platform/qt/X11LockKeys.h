// The lock keys (Caps, Num, Scroll Lock) as an X server's keyboard shows them
// on its indicators. The status bar's CAP, NUM and SCRL panes read them
// through QtBackend::SetLockKeyProbe.
#pragma once

#include <memory>

#include "platform/graphics/Types.h"

class X11LockKeys {
public:
    // A connection of its own to the display (null: $DISPLAY); null when no
    // X server answers or it has no keyboard extension.
    static std::unique_ptr<X11LockKeys> Open(const char* displayName = nullptr);
    ~X11LockKeys();
    X11LockKeys(const X11LockKeys&) = delete;
    X11LockKeys& operator=(const X11LockKeys&) = delete;

    // VK_CAPITAL, VK_NUMLOCK, VK_SCROLL; false for other keys.
    bool IsToggled(UINT vk) const;

private:
    explicit X11LockKeys(void* display) : m_display(display) {}
    void* m_display;  // Display*, kept out of this header (X11 macros clash with Qt)
};

// On the xcb platform, gives the installed Qt backend a probe on the X
// keyboard; elsewhere (offscreen, Wayland without X) the panes stay blank.
void InstallX11LockKeyProbe();
