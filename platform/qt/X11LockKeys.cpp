/*
 * Asks the X server whether a lock key is on, over a connection that X11LockKeys owns and closes.
 * InstallX11LockKeyProbe opens it once and hands the Qt backend a callback that runs IsToggled.
 * IsToggled goes by the named indicator first, and by the locked modifiers when that gives no
 * answer.
 */
#include "platform/qt/X11LockKeys.h"

#include <QGuiApplication>

#include "platform/framework/Backend.h"
#include "platform/qt/QtBackend.h"

// Xlib's macros (None, Bool, Status...) would clash with Qt: included last.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

Display* D(void* display) { return static_cast<Display*>(display); }

const char* IndicatorName(UINT vk) {
    switch (vk) {
    case VK_CAPITAL: return "Caps Lock";
    case VK_NUMLOCK: return "Num Lock";
    case VK_SCROLL: return "Scroll Lock";
    default: return nullptr;
    }
}

}  // namespace

std::unique_ptr<X11LockKeys> X11LockKeys::Open(const char* displayName) {
    // XkbOpenDisplay reads major and minor as the version wanted and overwrites them, so they must
    // be set beforehand.
    int major = XkbMajorVersion, minor = XkbMinorVersion, event = 0, error = 0, reason = 0;
    Display* display = XkbOpenDisplay(displayName, &event, &error, &major, &minor, &reason);
    if (!display) return nullptr;
    return std::unique_ptr<X11LockKeys>(new X11LockKeys(display));
}

X11LockKeys::~X11LockKeys() {
    if (m_display) XCloseDisplay(D(m_display));
}

bool X11LockKeys::IsToggled(UINT vk) const {
    const char* name = IndicatorName(vk);
    if (!name || !m_display) return false;
    Display* display = D(m_display);
    // The indicator lights follow the locked state of the keys.
    const Atom atom = XInternAtom(display, name, True);
    // The lookup above creates no atom, so a name unknown to the server gives 0 and skips the
    // query.
    int state = 0;
    if (atom != 0 && XkbGetNamedIndicator(display, atom, nullptr, &state, nullptr, nullptr)) return state != 0;
    // A keymap without the light: the locked modifier of the key, where it has one.
    XkbStateRec keyboard{};
    if (XkbGetState(display, XkbUseCoreKbd, &keyboard) != 0) return false;
    // Scroll Lock leaves the mask at 0 and so reads as off; Num Lock's modifier depends on the
    // keymap and is looked up.
    unsigned mask = 0;
    if (vk == VK_CAPITAL) mask = LockMask;
    else if (vk == VK_NUMLOCK) mask = XkbKeysymToModifiers(display, XK_Num_Lock);
    return mask != 0 && (keyboard.locked_mods & mask) != 0;
}

void InstallX11LockKeyProbe() {
    static std::unique_ptr<X11LockKeys> keys;
    auto* backend = dynamic_cast<QtBackend*>(AfxGetBackend());
    // A call made before the backend or the Qt application exists does nothing and may be
    // repeated; after a success, further calls have no effect.
    if (!backend || keys || QGuiApplication::platformName() != "xcb") return;
    keys = X11LockKeys::Open();
    if (!keys) return;
    // The callback holds a bare pointer, which stays good because keys is never reset.
    X11LockKeys* probe = keys.get();
    backend->SetLockKeyProbe([probe](UINT vk) { return probe->IsToggled(vk); });
}
