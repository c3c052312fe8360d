// The editor's entry: the framework's Qt run with the one application object.
//
// ZEBKIT_EXIT_AFTER_FIRST_PAINT=1 measures start-up: once the main window has
// been painted for the first time, the program prints the milliseconds since
// main() began and closes its window the usual way.
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/ZEBkitApp.h"
#include "platform/desktop/CommandLineInfo.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/Wnd.h"
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtBusyEvents.h"
#include "platform/qt/QtWindows.h"
#include "platform/qt/X11Display.h"
#include "resources/VersionRecord.h"

namespace {

const auto g_started = std::chrono::steady_clock::now();

constexpr const char* kHelp =
    "usage: zebkit [FILE.zeb]\n"
    "       zebkit /p FILE.zeb\n"
    "       zebkit /pt FILE.zeb PRINTER DRIVER PORT\n"
    "       zebkit /Unregister\n"
    "       zebkit --help | --version\n"
    "\n"
    "ZEBedit edits libraries of small palette images.\n"
    "  FILE.zeb     open the library; when an editor of yours is running\n"
    "               already, that editor opens it (asking first about its\n"
    "               unsaved changes) and this command ends at once\n"
    "  /p           print the library on the default printer and quit\n"
    "  /pt          print the library on the named printer and quit\n"
    "  /Unregister  remove the desktop registration and the settings\n";

// Answered before anything else, so that they work without a display.
bool AnswerInformationRequest(int argc, char** argv) {
    if (argc != 2) return false;
    const std::string option = argv[1];
    if (option == "--help" || option == "-h") {
        std::fputs(kHelp, stdout);
        return true;
    }
    if (option == "--version") {
        std::printf("zebkit %s\n", ZebVersionRecord().version);
        return true;
    }
    return false;
}

// A flag the program does not know is a typing error, said on the terminal.
bool RefuseUnknownOption(int argc, char** argv) {
    CCommandLineInfo info;
    ParseCommandLine(argc, argv, info);
    if (info.m_strUnknownOption.empty()) return false;
    std::fprintf(stderr, "%s\n", info.m_strError.c_str());
    return true;
}

bool HasEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Qt would abort without a window system to talk to; say what to do instead.
// An X display is tried for real: a name with no server behind it is no display.
bool CanReachDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string name = platform ? platform : "";
    if (!name.empty() && (name.rfind("xcb", 0) != 0 || name.find(';') != std::string::npos))
        return true;  // another platform (or a list to fall back along): Qt's own choice
    if (name.empty() && HasEnv("WAYLAND_DISPLAY") && !HasEnv("DISPLAY")) return true;
    return HasEnv("DISPLAY") && CanOpenX11Display();
}

// /Unregister removes files only: it runs without a display.
bool OnlyUnregisters(int argc, char** argv) {
    CCommandLineInfo info;
    ParseCommandLine(argc, argv, info);
    return info.IsValid() && info.m_nShellCommand == CCommandLineInfo::AppUnregister;
}

class FirstPaintProbe : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_seen || event->type() != QEvent::Paint) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        CWnd* frame = AfxGetMainWnd();
        if (!widget || !frame || widget->window() != WidgetOf(frame->GetImpl()) || !widget->window()->isVisible())
            return false;
        m_seen = true;
        // The whole window is painted in this pass; the close comes after it
        // (and after a load that began with the window shown).
        PostWhenIdle(qApp, [painted = std::chrono::steady_clock::now()] {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(painted - g_started);
            std::printf("zebkit: first paint after %lld ms\n", static_cast<long long>(ms.count()));
            std::fflush(stdout);
            if (CWnd* frame = AfxGetMainWnd()) frame->SendMessage(WM_CLOSE);
        });
        return false;
    }

private:
    bool m_seen = false;
};

void InstallFirstPaintProbe() {
    static FirstPaintProbe probe;
    QCoreApplication::instance()->installEventFilter(&probe);
}

}  // namespace

int main(int argc, char** argv) {
    // theApp lives in the app library; naming it here links it into the program.
    if (AfxGetApp() != &theApp) return 1;
    if (AnswerInformationRequest(argc, argv)) return std::fflush(stdout) == 0 ? 0 : 1;
    if (RefuseUnknownOption(argc, argv)) return 1;
    if (!CanReachDisplay()) {
        if (OnlyUnregisters(argc, argv)) return RunQtApplication(argc, argv, QtRun::WithoutDisplay);
        std::fprintf(stderr, "zebkit: cannot open a display; run it on a desktop or under xvfb-run\n");
        return 1;
    }
    if (const char* probe = std::getenv("ZEBKIT_EXIT_AFTER_FIRST_PAINT"); probe && std::string(probe) == "1")
        qAddPreRoutine(InstallFirstPaintProbe);
    return RunQtApplication(argc, argv);
}
