// The editor with a scripted user, for tests of whole runs: the real
// application object and Qt run (as app/main.cpp), plus a script that works
// the real menus with QTest's key and mouse events once the main window is
// up. The script is named by ZEB_DRIVE; the command line is the editor's.
//
//   exit-keys   Alt+F opens the File menu, X chooses Exit
//   exit-mouse  a click opens the File menu, a click on Exit
//   ctrl-te     Ctrl and the key of N as a Russian layout gives it (Cyrillic
//               te, X key code 57); the run ends with status 0 once that
//               made a new library, 5 when it did not
//
// The run must then end by itself; one that has not after 30 s ends with status 3.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/ZEBkitApp.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/WinApp.h"
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtBusyEvents.h"
#include "platform/qt/QtWindows.h"

namespace {

std::string g_script;

void Fail(const char* why) {
    std::fprintf(stderr, "zebkit_driver: %s\n", why);
    std::_Exit(4);
}

QMenu* ShownPopup() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// Other tests' windows come and go on the same X server and may take the
// focus, so the window is activated again, and the menu asked for again,
// until the menu shows. A menu that shows late (a slow, sanitized build) is
// taken as it is, not asked for again: keys sent into an open menu could
// choose one of its items.
QMenu* OpenMenu(QMainWindow* window, const std::function<void()>& ask) {
    const QPointer<QMainWindow> alive(window);  // events are handled while we wait
    auto stillThere = [&alive] {
        if (!alive) Fail("the window went away before its menu opened");
    };
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (QMenu* late = ShownPopup()) return late;
        stillThere();
        window->raise();
        window->activateWindow();
        const bool active = QTest::qWaitForWindowActive(window, 1000);
        if (QMenu* late = ShownPopup()) return late;
        stillThere();
        if (!active) continue;
        ask();
        if (QTest::qWaitFor([] { return ShownPopup() != nullptr; }, 3000)) return ShownPopup();
    }
    Fail("the menu did not open");
    return nullptr;
}

QAction* ActionFor(QMenu* menu, UINT id) {
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->data().toUInt() == id) return a;
    Fail("no such menu item");
    return nullptr;
}

void Drive() {
    CWnd* main = AfxGetMainWnd();
    auto* window = main ? qobject_cast<QMainWindow*>(WidgetOf(main->GetImpl())) : nullptr;
    if (!window) Fail("no main window");
    QMenuBar* bar = window->menuBar();
    QAction* file = bar->actions().value(0);
    if (!file) Fail("no File menu");

    if (g_script == "exit-keys") {
        QMenu* popup = OpenMenu(window, [window] {
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
            QTest::keyClick(focus, Qt::Key_F, Qt::AltModifier);
        });
        QTest::keyClick(popup, Qt::Key_X);
    } else if (g_script == "exit-mouse") {
        const QPoint at = bar->actionGeometry(file).center();
        QMenu* popup = OpenMenu(window, [bar, at] {
            QTest::mouseMove(bar, at);
            QTest::mouseClick(bar, Qt::LeftButton, {}, at);
        });
        const QPoint exitAt = popup->actionGeometry(ActionFor(popup, ID_APP_EXIT)).center();
        QTest::mouseMove(popup, exitAt);
        QTest::mouseClick(popup, Qt::LeftButton, {}, exitAt);
    } else if (g_script == "ctrl-te") {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window, 5000)) Fail("the window did not become active");
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QKeyEvent press(QEvent::KeyPress, 0x0422, Qt::ControlModifier, 57, 0x6d4, 0x4, QStringLiteral("\u0442"));
        QApplication::sendEvent(focus, &press);
        QKeyEvent release(QEvent::KeyRelease, 0x0422, Qt::ControlModifier, 57, 0x6d4, 0x4, QStringLiteral("\u0442"));
        QApplication::sendEvent(focus, &release);
        QCoreApplication::sendPostedEvents();
        std::_Exit(window->windowTitle().startsWith("Untitled") ? 0 : 5);
    } else {
        Fail("unknown script");
    }
}

void StartScript() {
    // Once the start is over, a load of the library on the command line included.
    PostWhenIdle(qApp, [] { Drive(); });
    QTimer::singleShot(30000, [] { std::_Exit(3); });
}

}  // namespace

int main(int argc, char** argv) {
    if (AfxGetApp() != &theApp) return 1;
    if (const char* script = std::getenv("ZEB_DRIVE")) g_script = script;
    qAddPreRoutine(StartScript);
    return RunQtApplication(argc, argv);
}
