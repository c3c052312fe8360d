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
#include "tests/gui/startup_fixture.h"

namespace fs = std::filesystem;
using namespace startup_test;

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
        env.insert("HOME", QString::fromStdString(home.root.string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((home.root / ".config").string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString(home.Data().string()));
        env.insert("XDG_DATA_DIRS", QString::fromStdString((home.root / "system").string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString((home.root / "run").string()));
        env.insert("ZEBKIT_PROMPT_LOG", QString::fromStdString(Log().string()));
        if (display.empty()) {
            env.insert("QT_QPA_PLATFORM", "offscreen");
        } else {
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
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        const std::string saved = old ? old : "";
        ::setenv("XDG_RUNTIME_DIR", (home.root / "run").c_str(), 1);
        const bool sent = ipc::SendDdeCommand(command, "zebkit", timeoutMs);
        if (old) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
        return sent;
    }
    fs::path Log() const { return home.root / "prompts.log"; }
    std::vector<std::string> Prompts() {
        std::vector<std::string> lines;
        std::istringstream in(ReadText(Log()));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The message arrives within a few seconds (a hang never brings it), and
    // the editor answers its socket right after.
    void ExpectRefusedAndStillAnswering() {
        EXPECT_TRUE(WaitFor([&] { return !Prompts().empty(); }, 5000)) << "no message: the editor hangs";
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

TEST_F(StartupFifo, RecentFileEntryNamingAFifoIsRefusedAtOnce) {
    const char* display = std::getenv("ZEB_X_DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "ZEB_X_DISPLAY names no X server";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
    fs::create_directories(home.Settings().parent_path());
    std::ofstream(home.Settings()) << "[Recent File List]\nFile1=" << fifo << "\n";
    ASSERT_TRUE(StartEditor(display));

    const std::string x = "DISPLAY=" + Quote(display) + " xdotool ";
    const std::string pid = std::to_string(editor.processId());
    // The main window (the only one of this process), focused; then File, and its first recent entry.
    const ProgramRun found = RunCommand(x + "search --sync --onlyvisible --pid " + pid + " --name ZEBedit", home.root);
    ASSERT_EQ(found.status, 0) << found.err;
    const std::string window = found.out.substr(0, found.out.find('\n'));
    // The menu takes the keyboard once it shows; until then a key could go
    // elsewhere (other tests' windows come and go on this server), so File
    // is asked for again until its menu is there.
    auto windowsShown = [&] {
        const ProgramRun listed = RunCommand(x + "search --onlyvisible --pid " + pid + " ''", home.root);
        return std::count(listed.out.begin(), listed.out.end(), '\n');
    };
    bool menuShown = false;
    for (int attempt = 0; attempt < 5 && !menuShown; ++attempt) {
        ASSERT_EQ(RunCommand(x + "windowfocus --sync " + window + " key alt+f", home.root).status, 0);
        for (int poll = 0; poll < 20 && !menuShown; ++poll) {
            menuShown = windowsShown() > 1;
            if (!menuShown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ASSERT_TRUE(menuShown) << "the File menu did not open";
    ASSERT_EQ(RunCommand(x + "key 1", home.root).status, 0);
    ExpectRefusedAndStillAnswering();
}
