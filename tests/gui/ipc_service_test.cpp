/*
 * Tests the service that takes command strings over a local socket and hands them to a callback,
 * along with the folder rules that decide where the socket lives. A client sends its text, closes
 * its sending side and reads "ACK", or sees the connection close with nothing. The service runs on
 * the test's own thread, so waiting has to go through PumpUntil(), which keeps its event loop
 * turning. RawClient never blocks and can share that thread; SendDdeCommand() waits for a reply,
 * so acknowledged requests go through a second copy of the test program.
 */
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/qt/IpcService.h"
#include "tests/framework/shell_TempFolder.h"

namespace fs = std::filesystem;

namespace {

void EnsureApplication() {
    // Another test may have made the application already, and Qt allows one at a time.
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and uses argv for its whole life, so these must
    // outlast the call.
    static int argc = 1;
    static char name[] = "test_gui";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);  // lives as long as the test program
    (void)app;
}

// Runs the event loop until done() or the time is up.
bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so even a limit of 0 looks once. A condition that
    // stays false turns the call into a plain wait with the service running.
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() returns at once when there is nothing to do; the short sleep keeps the
        // loop from using a full processor.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A client written with plain sockets that never blocks, so the service can
// run in the same thread.
class RawClient {
public:
    explicit RawClient(const fs::path& path) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The structure is zeroed and the last byte is left out of the copy, so the path ends with
        // a NUL even when it is cut short.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // A local connect succeeds as soon as the listener's queue has room, so this can be true
        // before the service has accepted the client.
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(m_fd); }
    bool connected() const { return m_connected; }
    void Send(const std::string& data) {
        for (std::size_t sent = 0; sent < data.size();) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE
            // would end the test program.
            const ssize_t n = ::send(m_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            // A large request goes out in pieces. When the socket buffer is full, the service must
            // read on this same thread before more fits, which is why the next branch runs the
            // event loop.
            if (n > 0) sent += std::size_t(n);
            else if (errno == EAGAIN) QCoreApplication::processEvents();
            else return;  // the service may close early on an oversized request
        }
    }
    // Closes the sending half alone: the service sees the end of the request while the answer can
    // still come back.
    void FinishSending() { ::shutdown(m_fd, SHUT_WR); }
    // What the service answered before closing; nullopt when it did not close in time.
    std::optional<std::string> Answer(int ms = 5000) {
        std::string answer;
        bool closed = false;
        PumpUntil([&] {
            char buffer[64];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n > 0) answer.append(buffer, std::size_t(n));
            // Zero means an orderly close; an error other than EAGAIN, such as a reset after
            // unread data, counts as closed too. An empty string therefore means closed without an
            // answer, and nullopt means still open.
            closed = n == 0 || (n < 0 && errno != EAGAIN);
            return closed;
        }, ms);
        return closed ? std::optional(answer) : std::nullopt;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

class IpcServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        runtime = temp.path() / "runtime";
        fs::create_directory(runtime);
        // Sets the mode outright, since the folder was created under whatever umask is in force
        // and has to be private to be used.
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        // Must come before Start(), as the socket's place is taken from this variable.
        runtimeEnv.emplace("XDG_RUNTIME_DIR", runtime.string());
        service = std::make_unique<IpcService>(
            name, [this](const std::string& c) { received.push_back(c); }, [this] { return modal; });
        ASSERT_TRUE(service->Start(temp.path()));
    }

    // Runs this test program again as a second process that sends one command.
    int SendFromOtherProcess(const std::string& command, bool expectAck) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZEB_IPC_SEND", QString::fromStdString(command));
        env.insert("ZEB_IPC_SERVICE", QString::fromStdString(name));
        env.insert("ZEB_IPC_EXPECT_ACK", expectAck ? "1" : "0");
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=IpcClientProcess.Send"});
        // Pumps events in place of waitForFinished(), which would block this thread and leave the
        // child waiting for an answer from the service.
        const bool ended = PumpUntil([&] { return process.state() == QProcess::NotRunning; }, 30000);
        EXPECT_TRUE(ended);
        // A skipped test or a filter that matches nothing would also exit with 0, so the output
        // must name one passed test.
        EXPECT_TRUE(process.readAllStandardOutput().contains("[  PASSED  ] 1 test."));
        // A crash has no meaningful exit code and is reported as -1.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Members are destroyed in reverse order: the service goes first, while the strings and flag
    // its callbacks use still exist, then the variable is restored, and the folder goes last.
    ShellTempFolder temp;
    fs::path runtime;
    std::optional<ScopedEnv> runtimeEnv;
    std::string name = "zebkit";
    std::vector<std::string> received;
    bool modal = false;
    std::unique_ptr<IpcService> service;
};

TEST_F(IpcServiceTest, SocketIsPrivateAndNamedAfterTheProgram) {
    EXPECT_EQ(service->GetSocketPath(), runtime / "zebkit");
    struct stat st {};
    ASSERT_EQ(::lstat((runtime / "zebkit").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // The mask 077 covers the group and other bits, so no other user has access to the socket
    // file.
    EXPECT_EQ(st.st_mode & 077, 0u);
    service->Stop();
    EXPECT_FALSE(fs::exists(fs::symlink_status(runtime / "zebkit")));
}

TEST_F(IpcServiceTest, SecondProcessRequestsAreAcknowledgedThenRun) {
    const std::string open = R"([open("/home/me/a b.zeb")])";
    const std::string printTo = R"([printto("/x.zeb","Printer","drv","lp0")])";
    EXPECT_EQ(SendFromOtherProcess(open, true), 0);
    EXPECT_EQ(SendFromOtherProcess(printTo, true), 0);
    // The acknowledgement is sent before the command runs, so the child may have ended while its
    // command is still to come.
    ASSERT_TRUE(PumpUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received, (std::vector<std::string>{open, printTo}));
}

TEST_F(IpcServiceTest, RequestsWhileAModalDialogIsOpenAreDropped) {
    modal = true;
    EXPECT_EQ(SendFromOtherProcess(R"([open("/a.zeb")])", true), 0) << "acknowledged before it is looked at";
    // Allows time for a wrongly kept request to show itself before the list is checked.
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(received.empty());
    modal = false;
    EXPECT_EQ(SendFromOtherProcess(R"([open("/b.zeb")])", true), 0);
    ASSERT_TRUE(PumpUntil([&] { return !received.empty(); }));
    // The first request is absent even after the dialog flag is cleared, so it was dropped and not
    // put off.
    EXPECT_EQ(received, std::vector<std::string>{R"([open("/b.zeb")])"});
}

TEST_F(IpcServiceTest, BadRequestsAreClosedWithoutAnswer) {
    // The last entry needs its length of 14 spelled out; without it the string would end at the
    // NUL after 9 characters and be a different case.
    const struct { const char* what; std::string data; } cases[] = {
        {"oversized", std::string(ipc::kMaxRequest + 1, 'x')},
        {"empty", ""},
        {"invalid UTF-8", "[open(\"/a\xff.zeb\")]"},
        {"truncated UTF-8", "[open(\"/a\xc3"},
        {"NUL inside", std::string("[open(\"/a\0b\")]", 14)},
    };
    for (const auto& c : cases) {
        RawClient client(service->GetSocketPath());
        ASSERT_TRUE(client.connected());
        client.Send(c.data);
        client.FinishSending();
        EXPECT_EQ(client.Answer(), std::optional<std::string>("")) << c.what;
    }
    RawClient largest(service->GetSocketPath());
    // Exactly the limit, one byte less than the oversized case, so the two together fix the
    // boundary.
    largest.Send(std::string(ipc::kMaxRequest, 'y'));
    largest.FinishSending();
    EXPECT_EQ(largest.Answer(), std::optional<std::string>("ACK")) << "the largest request still passes";
    ASSERT_TRUE(PumpUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], std::string(ipc::kMaxRequest, 'y'));
    // Waits a little longer so that a refused request that still ran late would raise the count
    // above 1.
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(IpcServiceTest, AStalledClientTimesOutWithoutHoldingUpOthers) {
    // Far below the 5000 ms that Answer() waits, so the close seen there comes from the service's
    // timeout.
    service->SetTimeout(300);
    RawClient stalled(service->GetSocketPath());
    stalled.Send("[open(\"/never-finished");
    RawClient prompt(service->GetSocketPath());
    prompt.Send(R"([open("/prompt.zeb")])");
    prompt.FinishSending();
    // The stalled client connected first and is still open, so this answer shows that clients are
    // not served strictly in turn.
    EXPECT_EQ(prompt.Answer(), std::optional<std::string>("ACK"));
    EXPECT_EQ(stalled.Answer(), std::optional<std::string>("")) << "closed by the timeout";
    ASSERT_TRUE(PumpUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<std::string>{R"([open("/prompt.zeb")])"});
}

// Every place taken by a client that sends nothing: a new request is still
// carried out within a second, long before those time out. The oldest idle
// connection makes room; a client part way through its request is kept.
TEST_F(IpcServiceTest, RequestIsServedAtOnceWhileIdleClientsTakeEveryPlace) {
    std::vector<std::unique_ptr<RawClient>> held;
    for (std::size_t i = 0; i < ipc::kMaxConnections; ++i) {
        held.push_back(std::make_unique<RawClient>(service->GetSocketPath()));
        ASSERT_TRUE(held.back()->connected());
        // The very first client has sent part of a request, which makes it the oldest connection
        // but not an idle one.
        if (i == 0) held.back()->Send("[open(\"/slow");
    }
    PumpUntil([] { return false; }, 200);  // all accepted and held
    // Answer(0) serves as a quick look: nullopt says that the service has not closed this
    // connection.
    for (auto& client : held) ASSERT_EQ(client->Answer(0), std::nullopt) << "still open";

    QElapsedTimer timer;
    timer.start();
    RawClient request(service->GetSocketPath());
    request.Send(R"([open("/wanted.zeb")])");
    request.FinishSending();
    EXPECT_EQ(request.Answer(1000), std::optional<std::string>("ACK"));
    EXPECT_TRUE(PumpUntil([&] { return !received.empty(); }, 1000));
    // The two waits above may take up to a second apiece; this bounds them together.
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(received, std::vector<std::string>{R"([open("/wanted.zeb")])"});

    EXPECT_EQ(held[0]->Answer(0), std::nullopt) << "part way through its request";
    // Client 0 is older but has begun its request, so the place is taken from client 1, and the
    // rest must stay open.
    EXPECT_EQ(held[1]->Answer(0), std::optional<std::string>("")) << "the oldest idle one made room";
    for (std::size_t i = 2; i < held.size(); ++i) EXPECT_EQ(held[i]->Answer(0), std::nullopt) << i;
}

TEST_F(IpcServiceTest, OneLiveInstancePerNameButStaleSocketsAreReplaced) {
    // Empty callbacks will do, as no request is sent to this instance.
    IpcService second(name, {}, {});
    EXPECT_FALSE(second.Start(temp.path())) << "the first instance still serves";
    EXPECT_TRUE(service->IsListening());

    service->Stop();
    // What a crashed run leaves: a bound socket file nobody listens on.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (runtime / name).c_str(), sizeof address.sun_path - 1);
    // bind() creates the socket file, and closing the descriptor does not remove it. No listen()
    // is called, so Start() must tell this leftover from the live socket that made it fail above.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    EXPECT_TRUE(second.Start(temp.path()));
    EXPECT_TRUE(second.IsListening());
}

TEST_F(IpcServiceTest, ClientWithoutServiceFailsAtOnce) {
    service->Stop();
    // Calling this on the test's own thread works here because there is no service that would need
    // the event loop to answer.
    EXPECT_FALSE(ipc::SendDdeCommand(R"([open("/a.zeb")])", name, 2000));
    // A slash cannot be part of a file name, so this name does not denote a socket in the runtime
    // folder.
    EXPECT_FALSE(ipc::SendDdeCommand(R"([open("/a.zeb")])", "no/such", 2000));
}

TEST(IpcRuntimeFolder, OnlyPrivateFoldersOfOursAreUsed) {
    ShellTempFolder temp;
    const fs::path base = temp.path();
    // The fallback name carries the user id, such as zebkit-1000 for user 1000, so users who share
    // the base folder do not collide.
    const fs::path own = base / ("zebkit-" + std::to_string(::getuid()));
    const fs::path runtime = base / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    {
        ScopedEnv env("XDG_RUNTIME_DIR", runtime.string());
        EXPECT_EQ(ipc::RuntimeFolder(true, base), runtime);
        EXPECT_EQ(ipc::SocketPath("zebkit", true, base), runtime / "zebkit");
    }
    fs::permissions(runtime, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::replace);
    // Three reasons to pass over the variable: a folder that the group can read, a relative path,
    // and no value. They must lead to the same fallback folder.
    for (std::optional<std::string> value : {std::optional<std::string>(runtime.string()),
                                             std::optional<std::string>("relative"), std::optional<std::string>()}) {
        ScopedEnv env("XDG_RUNTIME_DIR", value);
        // This has to run before the creating call, while the fallback folder does not exist yet.
        EXPECT_EQ(ipc::RuntimeFolder(false, base), fs::path()) << "not created when only looking";
        // With the umask cleared, the 0700 checked below must come from the code under test and
        // not from the tester's settings.
        const mode_t old = ::umask(0);
        EXPECT_EQ(ipc::RuntimeFolder(true, base), own);
        ::umask(old);
        struct stat st {};
        ASSERT_EQ(::stat(own.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // Removes the folder so that the next value again starts without one.
        fs::remove(own);
    }
    ScopedEnv env("XDG_RUNTIME_DIR", std::nullopt);
    fs::create_directory(own);
    fs::permissions(own, fs::perms::all, fs::perm_options::replace);
    EXPECT_EQ(ipc::RuntimeFolder(true, base), fs::path()) << "an open folder is not trusted";
    fs::remove(own);
    fs::create_directory(runtime / "elsewhere");
    // The link's target is private and ours, so a refusal can come only from the link itself.
    fs::permissions(runtime / "elsewhere", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directory_symlink(runtime / "elsewhere", own);
    EXPECT_EQ(ipc::RuntimeFolder(true, base), fs::path()) << "a link is not trusted";
    fs::remove(own);
    // Giving a folder to another user takes root's rights, so this case is left out for ordinary
    // users.
    if (::getuid() == 0) {
        fs::create_directory(own);
        fs::permissions(own, fs::perms::owner_all, fs::perm_options::replace);
        ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
        EXPECT_EQ(ipc::RuntimeFolder(true, base), fs::path()) << "another user's folder is refused";
    }
}

// Not a test of its own: the body of the second process started above.
TEST(IpcClientProcess, Send) {
    const char* command = std::getenv("ZEB_IPC_SEND");
    if (!command) GTEST_SKIP() << "runs only as the helper process of IpcServiceTest";
    const bool acknowledged = ipc::SendDdeCommand(command, std::getenv("ZEB_IPC_SERVICE"), 10000);
    // A mismatch fails this test and makes the process exit with a nonzero code, which is what
    // SendFromOtherProcess() returns to the test in the first process.
    EXPECT_EQ(acknowledged, std::string(std::getenv("ZEB_IPC_EXPECT_ACK")) == "1");
}

}  // namespace
