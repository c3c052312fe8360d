/*
 * Carries a framework application on Qt: its windows, modal dialogs, message loops and the signals
 * that end it. RunQtApplication makes the QApplication before the backend, whose constructor
 * attaches a key filter and a 250 ms idle timer only when an application already exists.
 * Accelerator keys and end signals are noted where they arrive and normally acted on from the
 * event loop. Running dialogs form a stack in which EndModalDialog looks up the one to close. Once
 * EndRun has set m_ending, RunMessageLoop returns at once.
 */
#include "platform/qt/QtBackend.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <unistd.h>

#include "platform/framework/CommandIds.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/Resources.h"
#include "platform/framework/WinApp.h"
#include "platform/qt/QtBusyEvents.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtString.h"
#include "platform/qt/QtWindows.h"
#include "platform/qt/X11LatinKeys.h"

namespace {

// Key presses for a frame's windows pass its accelerator table first.
class AcceleratorFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on the application, so it sees the events of all its objects. Returning false
    // passes the event on; an open dialog or menu therefore gets its keys untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        CWinApp* app = AfxGetApp();
        auto* frame = app ? dynamic_cast<CFrameWnd*>(app->m_pMainWnd) : nullptr;
        // Only widgets inside the main frame's own top-level window count; keys for other windows,
        // or before the frame has its impl, pass through.
        if (!widget || !frame || !frame->GetImpl() || widget->window() != WidgetOf(frame->GetImpl())) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const BYTE modifiers = AcceleratorModifiersFromQt(key->modifiers());
        UINT vk = VirtualKeyFromQt(key->key());
        // A letter of another script: the key's Latin meaning, as other programs' shortcuts take it.
        if (vk == 0 && (modifiers & (FCONTROL | FALT))) vk = LatinKeyOfX11Keycode(key->nativeScanCode());
        if (vk == 0) return false;
        const UINT command = frame->FindAccelerator(vk, modifiers);
        if (command == 0) return false;
        // Run from the event loop: the command may end the widget this key went to.
        if (!PostCommand(*frame, command)) frame->TranslateAccelerator(vk, modifiers);
        // The key is used up even though a posted command has not run yet, so the widget never
        // sees it as typing.
        return true;
    }
};

// The dialog behind a CDialog: buttons, Escape and the close box go to the
// framework, which ends the dialog with EndDialog.
class DialogWidget : public QDialog {
public:
    // Borrowed, and set to null when RunModalDialog is done; from then on the widget behaves as a
    // plain QDialog.
    CDialog* owner;
    explicit DialogWidget(CDialog* dialog, QWidget* parent) : QDialog(parent), owner(dialog) {}
    // Does not close the widget itself. EndModalDialog closes it with done(), which does not come
    // back through reject(), so there is no recursion.
    void reject() override {
        if (owner) owner->OnControlCommand(IDCANCEL);
        else QDialog::reject();
    }
    void accept() override {
        if (owner) owner->OnControlCommand(IDOK);
        else QDialog::accept();
    }
};

// A missing family keeps the application's font, and a point size of 0 or less keeps its size.
// RunModalDialog also measures this font to scale the whole layout.
QFont DialogFont(const DialogTemplate& t) {
    QFont font = QApplication::font();
    if (QFontDatabase::hasFamily(Q(t.fontName))) font.setFamily(Q(t.fontName));
    font.setStyleHint(QFont::SansSerif);
    if (t.pointSize > 0) font.setPointSize(t.pointSize);
    return font;
}

// Single ampersands go and doubled ones become one: "&File" gives "File", "Save && Close" gives
// "Save & Close". One at the very end is dropped.
CString StripMnemonics(const CString& text) {
    CString out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

// Signals that end the session (logout, a closed terminal, Ctrl+C). The
// handler only writes the number to a pipe; the event loop reads it and ends
// the run from there.
int g_signalPipe[2] = {-1, -1};

// Runs between any two instructions of the program, so it may only make async-signal-safe calls
// such as write(). errno is restored because the interrupted code may be about to read it.
extern "C" void NoteEndSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // The pipe does not block: when it is full the byte is lost, which does no harm, as the bytes
    // already waiting wake the event loop.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &number, 1);
    errno = saved;
}

// The handler has no object to work with and uses the global pipe, so only one of these may exist
// at a time.
class EndSignals {
public:
    explicit EndSignals(std::function<void()> end) : m_end(std::move(end)) {
        // Without a pipe no handler is installed and the signals keep their former effect; the
        // null m_notifier tells the destructor there is nothing to undo.
        if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
        m_notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            unsigned char buffer[16];
            // Emptied completely, or the notifier would fire again for the leftover bytes. Several
            // signals that arrived together thus make one call of m_end.
            while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
            }
            m_end();
        });
        struct sigaction action {};
        action.sa_handler = NoteEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        // Comes last, when the pipe and its notifier are ready for the first signal.
        for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &m_previous[i]);
    }
    ~EndSignals() {
        if (!m_notifier) return;
        // The former actions return first, so that no handler can write to a closed or reused
        // descriptor; the notifier goes before the descriptor it watches.
        for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &m_previous[i], nullptr);
        m_notifier.reset();
        ::close(g_signalPipe[0]);
        ::close(g_signalPipe[1]);
        g_signalPipe[0] = g_signalPipe[1] = -1;
    }
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

private:
    static constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
    std::function<void()> m_end;
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous[std::size(kSignals)] {};
};

// Without a display a message box cannot be shown: its text goes to standard
// output, answered as OK (No where it asks).
int PrintedMessageBox(const CString& text, UINT type) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    // The low four bits of the type select the buttons; masking keeps icon and other flags out of
    // the comparison.
    return (type & 0x0F) == MB_YESNO || (type & 0x0F) == MB_YESNOCANCEL ? IDNO : IDOK;
}

}  // namespace

// Borrows both pointers; an entry exists only while its RunModalDialog call is running.
struct QtBackend::Modal {
    CDialog* dialog;
    DialogWidget* widget;
};

QtBackend::QtBackend() {
    if (auto* app = QCoreApplication::instance()) {
        app->installEventFilter(new AcceleratorFilter(app));  // the application owns the filter
        m_idleTimer = std::make_unique<QTimer>();
        m_idleTimer->setInterval(250);
        QObject::connect(m_idleTimer.get(), &QTimer::timeout, [] {
            if (CWinApp* a = AfxGetApp()) a->OnIdle(0);
        });
        m_idleTimer->start();
    }
}

// Defined here because destroying the members needs the complete Modal and QTimer types.
QtBackend::~QtBackend() = default;

std::unique_ptr<WindowImpl> QtBackend::CreateWindowImpl(CWnd& owner, WindowKind kind, WindowImpl* parent,
                                                        const CREATESTRUCT& cs) {
    return MakeQtWindow(owner, kind, parent, cs);
}

// Builds the controls first, then calls OnInitDialog, then blocks in exec() until EndModalDialog
// supplies the result.
int QtBackend::RunModalDialog(CDialog& dialog, const DialogTemplate& t, WindowImpl* owner) {
    auto* widget = new DialogWidget(&dialog, WidgetOf(owner));  // owned by the dialog's impl below
    dialog.SetImpl(WrapQtWidget(dialog, widget));
    widget->setWindowTitle(Q(t.caption));
    widget->setModal(true);
    const QFont font = DialogFont(t);
    widget->setFont(font);
    // Dialog units: a quarter of the average character width, an eighth of the height.
    const QFontMetrics metrics(font);
    // The 52 letters divided by 26 give twice the average width, halved with rounding: 364 pixels
    // give 14, then (14 + 1) / 2 = 7. With baseX 7, a width of 50 units is 50 * 7 / 4 = 87 pixels.
    // The lower bound of 1 keeps a font without metrics from reducing everything to zero.
    const int baseX = std::max(1, (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2);
    const int baseY = std::max(1, metrics.height());
    auto px = [&](int v) { return v * baseX / 4; };
    auto py = [&](int v) { return v * baseY / 8; };
    widget->setFixedSize(px(t.cx), py(t.cy));
    for (const DialogControl& c : t.controls) {
        const QRect r(px(c.x), py(c.y), px(c.cx), py(c.cy));
        if (c.cls == ControlClass::Button) {
            auto* button = new QPushButton(Q(c.text), widget);
            button->setGeometry(r);
            button->setDefault((c.style & 0x0F) == BS_DEFPUSHBUTTON);
            // Qt makes buttons in a dialog auto-default, which would let a focused button take
            // over Enter from the one the template marks.
            button->setAutoDefault(false);
            const UINT id = c.id;
            QObject::connect(button, &QPushButton::clicked, widget, [widget, id] {
                if (widget->owner) widget->owner->OnControlCommand(id);
            });
        } else if ((c.style & 0x0F) == SS_ICON) {
            auto* label = new QLabel(widget);
            QIcon icon = IconFromResource(AfxFindIcon(c.iconId));
            label->setPixmap(icon.pixmap(QSize(32, 32)));
            // A template rectangle smaller than the 32-pixel icon is enlarged, so the icon is not
            // cut off.
            label->setGeometry(QRect(r.topLeft(), QSize(std::max(r.width(), 32), std::max(r.height(), 32))));
        } else {
            auto* label = new QLabel(widget);
            // Keeps Qt from reading text that looks like markup as rich text.
            label->setTextFormat(Qt::PlainText);
            label->setText(Q(c.style & SS_NOPREFIX ? c.text : StripMnemonics(c.text)));
            label->setGeometry(r);
            const DWORD align = c.style & 0x0F;
            label->setAlignment((align == SS_CENTER ? Qt::AlignHCenter : align == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft) |
                                Qt::AlignTop);
        }
    }
    dialog.OnInitDialog();
    // Entered only after OnInitDialog: a dialog ended in there is not found by EndModalDialog, and
    // its result is taken from m_nModalResult below, where -1 means not ended.
    m_modals.push_back(Modal{&dialog, widget});
    // Removes the entry on every way out, an exception included. Nested dialogs finish first, so
    // the last entry is this call's own.
    struct Pop {
        std::vector<Modal>& modals;
        ~Pop() { modals.pop_back(); }
    } pop{m_modals};
    // A dialog ended by OnInitDialog is not shown at all.
    const int result = dialog.m_nModalResult != -1 ? dialog.m_nModalResult : widget->exec();
    // The widget lives on in the dialog's impl; a late click or close must no longer reach the
    // CDialog.
    widget->owner = nullptr;
    return result;
}

void QtBackend::EndModalDialog(CDialog& dialog, int result) {
    for (const Modal& m : m_modals)
        if (m.dialog == &dialog) m.widget->done(result);
}

int QtBackend::RunMessageLoop() {
    // An end signal may arrive in a dialog's loop before the main loop starts. Starting that loop
    // would clear Qt's quit state and the run would go on.
    if (m_ending) return 0;
    ++m_loopDepth;
    int code = QApplication::exec();
    --m_loopDepth;
    return code;
}

// Asking Qt to quit while no loop runs would end every later loop at once
// (dialogs included), so only a running loop is ended.
void QtBackend::QuitMessageLoop(int exitCode) {
    if (m_loopDepth > 0) QCoreApplication::exit(exitCode);
}

// Qt ends every nested loop too (dialogs answer as cancelled) and refuses
// to start new ones until the application's own loop starts again.
void QtBackend::EndRun() {
    m_ending = true;
    QCoreApplication::exit(0);
}

void QtBackend::ProcessPendingEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // processEvents() may leave deleteLater() requests waiting for an outer loop, so they are
    // carried out here, for all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void QtBackend::ProcessPaintEvents() { ProcessPaintEventsOnly(); }

// Qt stacks override cursors, so each call with true needs one with false.
void QtBackend::SetWaitCursor(bool on) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (on) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else QGuiApplication::restoreOverrideCursor();
}

SIZE QtBackend::ScreenSize() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    return SIZE{screen->size().width(), screen->size().height()};
}

bool QtBackend::IsKeyToggled(UINT vk) const { return m_lockKeys ? m_lockKeys(vk) : false; }

int QtBackend::DragDistance() const { return QApplication::startDragDistance(); }

QtBackend& EnsureQtBackend() {
    if (!QCoreApplication::instance()) {
        // QApplication keeps referring to argc and argv, so they must live as long as it does.
        static int argc = 1;
        static char name[] = "zebkit-test";
        static char* argv[] = {name, nullptr};
        // Never destroyed: widgets of tests may outlive any static order.
        new QApplication(argc, argv);
    }
    static QtBackend backend;
    AfxSetBackend(&backend);
    InstallQtClipboard();
    return backend;
}

int RunQtApplication(int argc, char** argv, QtRun mode) {
    // Must precede the QApplication, which picks its platform while being constructed.
    if (mode == QtRun::WithoutDisplay) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApp(argc, argv);
    int code = 1;
    {
        // This block ends before qtApp does, so the backend's timer goes while the application
        // still exists. endSignals, declared later, is destroyed before the backend its callback
        // uses.
        QtBackend backend;
        AfxSetBackend(&backend);
        InstallQtPrompts();
        if (mode == QtRun::WithoutDisplay) SetMessageBoxHandler(PrintedMessageBox);
        InstallQtClipboard();
        EndSignals endSignals([&backend] { backend.EndRun(); });
        CWinApp* app = AfxGetApp();
        if (app) {
            // QApplication has already removed the options it understands from argc and argv; the
            // program sees the rest.
            app->m_argv.assign(argv, argv + argc);
            std::error_code ec;
            auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
            app->m_pszExePath = ec ? CString(argc > 0 ? argv[0] : "") : exe.string();
            app->m_pszExeName = std::filesystem::path(app->m_pszExePath).stem().string();
            // A name already set wins, then the title resource, then the program file's name
            // without its extension.
            if (app->m_pszAppName.empty()) {
                if (!AfxLoadString(AFX_IDS_APP_TITLE, app->m_pszAppName)) app->m_pszAppName = app->m_pszExeName;
            }
            QApplication::setApplicationName(Q(app->m_pszAppName));
            if (!app->InitInstance()) {
                // A failed start still destroys a window already made, and ExitInstance supplies
                // the exit code.
                if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
                code = app->ExitInstance();
            } else {
                code = app->Run();
            }
            app->DeleteTemplates();
        }
        // Handlers and backend pointer are global and would otherwise outlast the backend, which
        // is destroyed at the end of this block.
        SetMessageBoxHandler(nullptr);
        SetFileDialogHandler(nullptr);
        AfxSetBackend(nullptr);
    }
    return code;
}
