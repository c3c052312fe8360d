// How a run of the editor ends: File ▸ Exit chosen through the real menus on
// an X server, the session's signals, a display that does not answer, and
// accelerators under a keyboard layout of another script. Each run is a
// child process in a private HOME; the settings file shows that the run
// ended through the application's exit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/qt/IpcService.h"
#include "tests/support/programs.h"
#include "tests/support/x_input_turn.h"

namespace fs = std::filesystem;
using namespace zebtest;

namespace {

const char* XDisplay() {
    const char* display = std::getenv("ZEB_X_DISPLAY");
    return display && *display ? display : nullptr;
}

// A child started through the shell's exec, so its pid is the program's.
class Child {
public:
    // What the program writes to standard error goes to errors, when named.
    explicit Child(const std::string& command, const fs::path& errors = "/dev/null") {
        const std::string redirected = "exec " + command + " >/dev/null 2>" + Quote(errors.string()) + " </dev/null";
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execl("/bin/sh", "sh", "-c", redirected.c_str(), nullptr);
            ::_exit(127);
        }
    }
    ~Child() {
        if (m_pid > 0 && !m_done) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool Running() {
        if (m_done) return false;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) Finish(status);
        return !m_done;
    }
    // The exit status once the program ended within the time; -1 for a
    // signal's end (an abort), -2 for a program still running.
    int Wait(std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (Running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return m_done ? m_status : -2;
    }
    pid_t Pid() const { return m_pid; }

private:
    void Finish(int status) {
        m_done = true;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t m_pid = -1;
    bool m_done = false;
    int m_status = -2;
};

class Lifecycle : public testing::Test {
protected:
    fs::path Library(const std::string& name) {
        const fs::path path = home.root / name;
        WriteFile(path, LibraryBytes({{12, 8, 1}, {6, 14, 2}}));
        return path;
    }
    std::string Env(const std::string& platform) const {
        std::string env = home.Env() + "ZEBKIT_PROMPT_LOG=" + Quote((home.root / "prompts.log").string()) + " ";
        return platform == "offscreen" ? env : env + "QT_QPA_PLATFORM=" + platform + " ";
    }
    // The execute-request service is up once the window is.
    bool WaitUntilUp(Child& child) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(fs::symlink_status(home.root / "run" / "zebkit")))
            if (!child.Running() || std::chrono::steady_clock::now() > deadline) return false;
            else std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return true;
    }
    std::string Settings() const { return ReadText(home.Settings()); }
    // What the run said to the user and wrote to standard error, for a failure's message.
    std::string Prompts() const {
        std::error_code ec;
        std::string said = fs::exists(home.root / "prompts.log", ec) ? ReadText(home.root / "prompts.log") : "(no prompts)";
        if (fs::exists(Errors(), ec)) said += "\nstandard error:\n" + ReadText(Errors());
        return said;
    }
    fs::path Errors() const { return home.root / "stderr.log"; }

    PrivateHome home;
};

// Exit from the File menu by keys and by mouse, on the X server: the menu
// that delivered the command is still in its own event handler when the
// frame closes, so the run must end without touching it again.
TEST_F(Lifecycle, ExitFromTheMenuEndsTheRunAndWritesTheSettings) {
    const char* display = XDisplay();
    if (!display) GTEST_SKIP() << "no X server (ZEB_X_DISPLAY)";
    // The driver activates its window: typed keys meant for another test's
    // window (Ctrl+Q) would reach this one, and end it before its menu opens.
    const XInputTurn turn(display);
    const std::string driver = ZEB_BINARY_DIR "/tests/zebkit_driver";
    for (const char* script : {"exit-keys", "exit-mouse"})
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(std::string(script) + " run " + std::to_string(run));
            std::error_code ec;
            fs::remove(home.Settings(), ec);
            const fs::path lib = Library("exit.zeb");
            Child child(Env("xcb") + "DISPLAY=" + display + " ZEB_DRIVE=" + script + " " + Quote(driver) + " " +
                            Quote(lib.string()),
                        Errors());
            ASSERT_EQ(child.Wait(), 0) << Prompts();
            EXPECT_NE(Settings().find("File1=" + lib.string()), std::string::npos) << Settings();
        }
}

// Ctrl+Q typed into the window through the X server ends the run as File >
// Exit does. Other tests' windows may take the focus meanwhile, so the
// window gets it again before each try.
TEST_F(Lifecycle, CtrlQQuits) {
    const char* display = XDisplay();
    if (!display) GTEST_SKIP() << "no X server (ZEB_X_DISPLAY)";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
    const XInputTurn turn(display);  // the keys go to whatever window has the focus
    const fs::path lib = Library("quit.zeb");
    Child child(Env("xcb") + "DISPLAY=" + display + " " + Quote(ZebkitPath()) + " " + Quote(lib.string()), Errors());
    ASSERT_TRUE(WaitUntilUp(child)) << Prompts();
    const std::string keys = "DISPLAY=" + std::string(display) +
                             " xdotool search --sync --name '^quit\\.zeb - ZEBedit $' windowfocus --sync key ctrl+q"
                             " >/dev/null 2>&1";
    for (int attempt = 0; attempt < 10 && child.Running(); ++attempt) {
        std::system(keys.c_str());
        child.Wait(std::chrono::seconds(2));
    }
    ASSERT_EQ(child.Wait(), 0) << Prompts();
    EXPECT_NE(Settings().find("File1=" + lib.string()), std::string::npos) << Settings();
}

// Logout, a closed terminal and Ctrl+C end the run through the
// application's exit: the recent-file list is written.
TEST_F(Lifecycle, SessionSignalsEndTheRunInOrder) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        std::error_code ec;
        fs::remove(home.Settings(), ec);
        const fs::path lib = Library("signal.zeb");
        Child child(Env("offscreen") + Quote(ZebkitPath()) + " " + Quote(lib.string()));
        ASSERT_TRUE(WaitUntilUp(child));
        ::kill(child.Pid(), signal);
        ASSERT_EQ(child.Wait(), 0);
        EXPECT_NE(Settings().find("File1=" + lib.string()), std::string::npos) << Settings();
    }
}

// Names differing in case are different files here: an open request for
// A.zeb while a.zeb is open opens A.zeb, and both stay on the recent list.
TEST_F(Lifecycle, OpenRequestForANameInOtherCaseOpensThatFile) {
    const fs::path lower = Library("a.zeb"), upper = Library("A.zeb");
    Child child(Env("offscreen") + Quote(ZebkitPath()) + " " + Quote(lower.string()));
    ASSERT_TRUE(WaitUntilUp(child));
    const bool sent = [&] {
        ScopedEnv runtime("XDG_RUNTIME_DIR", (home.root / "run").string());
        return ipc::SendDdeCommand("[open(\"" + upper.string() + "\")]", "zebkit", 10000);
    }();
    ASSERT_TRUE(sent);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(child.Pid(), SIGTERM);
    ASSERT_EQ(child.Wait(), 0);
    EXPECT_NE(Settings().find("File1=" + upper.string() + "\nFile2=" + lower.string()), std::string::npos)
        << Settings();
}

// A display named but not answering: one line and status 1, no abort.
// /Unregister removes files only and needs no display at all.
TEST_F(Lifecycle, UnreachableDisplayIsToldAndUnregisterNeedsNone) {
    int free = 200;
    while (free < 300 && (fs::exists("/tmp/.X11-unix/X" + std::to_string(free)) ||
                          fs::exists("/tmp/.X" + std::to_string(free) + "-lock")))
        ++free;
    const std::string noDisplay = "env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY ";
    ProgramRun run = RunCommand(home.Env() + noDisplay + "DISPLAY=:" + std::to_string(free) + " " +
                                    Quote(ZebkitPath()),
                                home.root);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zebkit: cannot open a display; run it on a desktop or under xvfb-run\n");

    fs::create_directories(home.Settings().parent_path());
    WriteFile(home.Settings(), Bytes{'[', 'x', ']', '\n'});
    run = RunCommand(home.Env() + noDisplay + "-u DISPLAY " + Quote(ZebkitPath()) + " /Unregister", home.root);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(home.Settings()));
    EXPECT_NE(run.out.find("removed"), std::string::npos) << run.out;
}

// Ctrl+N on a Russian layout: the key of N gives a Cyrillic letter (as xcb
// delivers it: the Cyrillic symbol and the key's own code) and still makes a
// new library, as on a Latin layout.
TEST_F(Lifecycle, AcceleratorsWorkUnderACyrillicLayout) {
    const char* display = XDisplay();
    if (!display) GTEST_SKIP() << "no X server (ZEB_X_DISPLAY)";
    const XInputTurn turn(display);  // the driver activates its window
    const fs::path lib = Library("layout.zeb");
    Child child(Env("xcb") + "DISPLAY=" + display + " ZEB_DRIVE=ctrl-te " + Quote(ZEB_BINARY_DIR "/tests/zebkit_driver") +
                    " " + Quote(lib.string()),
                Errors());
    EXPECT_EQ(child.Wait(), 0) << Prompts();
}

}  // namespace
