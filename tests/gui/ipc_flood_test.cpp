// The execute-request service under a flood of connections held open, served
// by a second process whose open-file limit is lowered to 64: it never stops
// listening, and a request sent while the flood is held is carried out within
// a second. Without a bound on the connections it keeps, the server runs out
// of descriptors, its accept fails and it stops listening.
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
#include <fstream>
#include <thread>

#include "platform/qt/IpcService.h"
#include "tests/framework/shell_TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kService = "zebflood";
constexpr const char* kRequest = "[open(\"a.zeb\")]";
constexpr int kFloodSize = 900;  // far past the server's limit, within ours

bool Wait(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int Connect(const fs::path& socket) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    ::close(fd);  // the backlog is full for now
    return -1;
}

}  // namespace

TEST(IpcFlood, ServiceWithFewDescriptorsKeepsListeningAndAnswering) {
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

    // Every connection is accepted in turn (a full backlog only delays one),
    // and all stay open on this side.
    std::vector<int> flood;
    QElapsedTimer timer;
    timer.start();
    while (int(flood.size()) < kFloodSize && timer.elapsed() < 10000) {
        const int fd = Connect(socket);
        if (fd >= 0) flood.push_back(fd);
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(int(flood.size()), kFloodSize);

    timer.restart();
    EXPECT_TRUE(ipc::SendDdeCommand(kRequest, kService, 1000)) << "answered at the first try";
    EXPECT_TRUE(Wait([&] { return fs::exists(runtime / "carried-out"); }, 1000));
    EXPECT_LT(timer.elapsed(), 1000);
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
    const fs::path marker = fs::path(qgetenv("XDG_RUNTIME_DIR").toStdString()) / "carried-out";
    std::vector<std::string> received;
    IpcService service(kService, [&](const std::string& c) {
        received.push_back(c);
        if (c == kRequest) std::ofstream{marker};
        if (c == "[quit]") app.quit();
    }, [] { return false; });
    ASSERT_TRUE(service.Start());
    bool stoppedListening = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { stoppedListening = stoppedListening || !service.IsListening(); });
    watch.start(2);
    QTimer::singleShot(60000, &app, [&] { app.quit(); });
    app.exec();
    EXPECT_FALSE(stoppedListening);
    EXPECT_EQ(received, (std::vector<std::string>{kRequest, "[quit]"}));
}
