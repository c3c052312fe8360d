// A FIFO named where a library is expected, reached through the running
// editor's other routes: an execute request over its socket, and a recent-file
// entry chosen from the File menu (under the X server, keys sent by xdotool).
// Opening a FIFO nobody writes to the usual way would wait forever, taking
// the window and the socket with it; the editor refuses it at once instead.
#include <sys/stat.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/qt/IpcService.h"
#include "tests/support/programs.h"

namespace fs = std::filesystem;
using namespace zebtest;

namespace {

bool WaitFor(const std::function<bool()>& done, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class StartupFifo : public testing::Test {
protected:
    void SetUp() override {
        fifo = (home.root / "fifo.zeb").string();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        denied = "Access to " + fifo + " was denied.";
    }
    void TearDown() override {
        if (editor.state() != QProcess::NotRunning) {
            editor.kill();
            editor.waitForFinished(5000);
        }
    }
    // Starts zebkit with no file, on the offscreen platform or on an X display.
    bool StartEditor(const std::string& display = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : home.Variables())
            env.insert(QString::fromStdString(name), QString::fromStdString(value));
        env.insert("ZEBKIT_PROMPT_LOG", QString::fromStdString(Log().string()));
        if (!display.empty()) {
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.insert("DISPLAY", QString::fromStdString(display));
        }
        editor.setProcessEnvironment(env);
        editor.start(QString::fromStdString(ZebkitPath()), {});
        if (!editor.waitForStarted(10000)) return false;
        return WaitFor([&] { return fs::exists(fs::symlink_status(home.root / "run" / "zebkit")) ||
                                    editor.state() != QProcess::Running; }, 20000) &&
               editor.state() == QProcess::Running;
    }
    bool Send(const std::string& command, int timeoutMs) {
        ScopedEnv runtime("XDG_RUNTIME_DIR", (home.root / "run").string());
        return ipc::SendDdeCommand(command, "zebkit", timeoutMs);
    }
    fs::path Log() const { return home.root / "prompts.log"; }
    std::vector<std::string> Prompts() {
        std::vector<std::string> lines;
        std::istringstream in(ReadText(Log()));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The message arrives within seconds even in a slow build (a hang never
    // brings it), and the editor answers its socket right after.
    void ExpectRefusedAndStillAnswering() {
        EXPECT_TRUE(WaitFor([&] { return !Prompts().empty(); }, 15000)) << "no message: the editor hangs";
        EXPECT_EQ(Prompts(), std::vector<std::string>{denied});
        const fs::path lib = home.root / "lib.zeb";
        WriteFile(lib, LibraryBytes({{8, 8, 1}}));
        EXPECT_TRUE(Send("[open(\"" + lib.string() + "\")]", 1000)) << "the socket answers";
        EXPECT_EQ(editor.state(), QProcess::Running);
    }

    PrivateHome home;
    std::string fifo, denied;
    QProcess editor;
};

}  // namespace

TEST_F(StartupFifo, OpenRequestNamingAFifoIsRefusedAtOnce) {
    ASSERT_TRUE(StartEditor());
    ASSERT_TRUE(Send("[open(\"" + fifo + "\")]", 5000));
    ExpectRefusedAndStillAnswering();
}

// An X server of this test's own: keys typed with xdotool go to whatever
// window has the focus, and on a shared server other tests' windows take it.
class PrivateXServer {
public:
    PrivateXServer() {
        for (int n = 161; n < 200 && m_display.empty(); ++n) {
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            m_server.start("Xvfb", {QString(":%1").arg(n), "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
            if (!m_server.waitForStarted(5000)) return;
            if (WaitFor([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                                     m_server.state() != QProcess::Running; }, 10000) &&
                m_server.state() == QProcess::Running)
                m_display = ":" + std::to_string(n);
            else
                m_server.waitForFinished(1000);  // another server took the number first
        }
    }
    ~PrivateXServer() {
        m_server.terminate();  // the server removes its lock and socket files
        if (!m_server.waitForFinished(5000)) m_server.kill();
        m_server.waitForFinished(1000);
    }
    const std::string& Display() const { return m_display; }

private:
    QProcess m_server;
    std::string m_display;
};

TEST_F(StartupFifo, RecentFileEntryNamingAFifoIsRefusedAtOnce) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0 || std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool or Xvfb is not installed";
    PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "no X server could be started";
    const char* display = server.Display().c_str();
    fs::create_directories(home.Settings().parent_path());
    std::ofstream(home.Settings()) << "[Recent File List]\nFile1=" << fifo << "\n";
    ASSERT_TRUE(StartEditor(display));

    const std::string x = "DISPLAY=" + Quote(display) + " xdotool ";
    const std::string pid = std::to_string(editor.processId());
    // A search fails when a window of another test goes while it looks at
    // it; it is simply made again.
    auto search = [&](const std::string& what) {
        ProgramRun run;
        for (int attempt = 0; attempt < 20; ++attempt)
            if ((run = RunCommand(x + "search " + what, home.root)).status == 0) break;
        return run;
    };
    // The main window (the only one of this process), focused; then File, and its first recent entry.
    const ProgramRun found = search("--sync --onlyvisible --pid " + pid + " --name ZEBedit");
    ASSERT_EQ(found.status, 0) << found.err;
    const std::string window = found.out.substr(0, found.out.find('\n'));
    // The menu takes the keyboard once it shows; until then a key could go
    // elsewhere (other tests' windows come and go on this server). So File
    // is asked for until its menu is there, and the entry chosen until the
    // menu has gone.
    auto windowsShown = [&] {
        const ProgramRun listed = search("--onlyvisible --pid " + pid + " ''");
        return std::count(listed.out.begin(), listed.out.end(), '\n');
    };
    const auto closed = windowsShown();  // the window, and what xdotool lists besides it
    bool chosen = false;
    for (int attempt = 0; attempt < 40 && !chosen; ++attempt) {
        if (windowsShown() > closed) {
            ASSERT_EQ(RunCommand(x + "key 1", home.root).status, 0);
        } else {
            ASSERT_EQ(RunCommand(x + "windowfocus --sync " + window + " key alt+f", home.root).status, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        chosen = windowsShown() == closed || !Prompts().empty();
    }
    ASSERT_TRUE(chosen) << "the recent file could not be chosen from the File menu";
    ExpectRefusedAndStillAnswering();
}
