// The execute-request service under a flood of connections held open, served
// by a second process whose open-file limit is lowered to 64: it keeps
// answering, and its socket stays.
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/qt/IpcService.h"
#include "tests/framework/shell_TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kService = "zebflood";

bool Wait(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

TEST(IpcFlood, ServiceWithFewDescriptorsKeepsAnswering) {
    ShellTempFolder temp;
    const fs::path runtime = temp.path() / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.string());

    QProcess server;
    QProcessEnvironment serverEnv = QProcessEnvironment::systemEnvironment();
    serverEnv.insert("ZEB_IPC_FLOOD_SERVE", "1");
    serverEnv.insert("QT_QPA_PLATFORM", "offscreen");
    server.setProcessEnvironment(serverEnv);
    server.start(QString::fromStdString(fs::read_symlink("/proc/self/exe").string()), {"--gtest_filter=IpcFloodServer.Serve"});
    ASSERT_TRUE(server.waitForStarted());
    const fs::path socket = runtime / kService;
    ASSERT_TRUE(Wait([&] { return fs::exists(socket); }, 10000));

    std::vector<int> flood;
    for (int i = 0; i < 900; ++i) {  // far past the server's limit, within ours
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);  // some find the backlog full
        flood.push_back(fd);
    }
    // Still held open: the service closes what it cannot serve, and answers
    // again once the idle connections it holds have timed out.
    bool answered = false;
    for (int attempt = 0; attempt < 50 && !answered; ++attempt) {
        answered = ipc::SendDdeCommand("[open(\"a.zeb\")]", kService, 1000);
        if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(answered) << server.readAllStandardOutput().toStdString();
    for (int fd : flood) ::close(fd);
    EXPECT_TRUE(fs::exists(socket));
    EXPECT_TRUE(ipc::SendDdeCommand("[quit]", kService, 5000));
    ASSERT_TRUE(server.waitForFinished(20000));
    const QByteArray out = server.readAllStandardOutput();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test.")) << out.toStdString();
}

// The serving side, run only as the second process of the test above.
TEST(IpcFloodServer, Serve) {
    if (qEnvironmentVariableIsEmpty("ZEB_IPC_FLOOD_SERVE")) GTEST_SKIP() << "runs only as the server of IpcFlood";
    rlimit limit{64, 64};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    int argc = 1;
    char name[] = "test_gui";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    std::vector<std::string> received;
    IpcService service(kService, [&](const std::string& c) {
        received.push_back(c);
        if (c == "[quit]") app.quit();
    }, [] { return false; });
    ASSERT_TRUE(service.Start());
    QTimer::singleShot(60000, &app, [&] { app.quit(); });
    app.exec();
    EXPECT_TRUE(service.IsListening());
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back(), "[quit]");
}
