// The program's execute-request service (the local stand-in for DDE, topic
// "system"): a local socket named after the program file in the user's
// runtime folder, reachable only by the same user.
//
// One request per connection: the client sends the command text (UTF-8, at
// most kMaxRequest bytes) and shuts down its sending side; the service answers
// "ACK" and then runs the command from the event loop. Oversized, empty or
// malformed requests (not UTF-8, or refused by the request filter), and
// connections idle past the timeout, are closed without an answer. At most kMaxConnections are kept at once, so a flood
// cannot use up the descriptors; when they are all taken, a new connection
// still gets served: the oldest one that has sent nothing (else the oldest of
// all) is closed to make room. If listening ever stops (accept failing, say),
// the service listens again. Nothing here blocks the event loop.
#pragma once

#include <QObject>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>
#include <string>

namespace ipc {

constexpr const char* kTopic = "system";
constexpr std::size_t kMaxRequest = 4096;
constexpr std::size_t kMaxConnections = 8;
constexpr int kRelistenMs = 500;

// $XDG_RUNTIME_DIR when it is a folder of ours with mode 0700; otherwise
// tmpBase/zebkit-<uid>, made 0700 when create is set. Empty when neither is
// safe to use (for instance a folder of that name owned by another user).
std::filesystem::path RuntimeFolder(bool create, const std::filesystem::path& tmpBase = "/tmp");

// RuntimeFolder / serviceName; empty when there is no safe folder.
std::filesystem::path SocketPath(const std::string& serviceName, bool create,
                                 const std::filesystem::path& tmpBase = "/tmp");

// Sends one command to a running service and waits up to timeoutMs for its
// answer. TRUE when the service acknowledged the request. Blocks the caller:
// for a second instance and for tests, never for the service's own thread.
bool SendDdeCommand(const std::string& command, const std::string& serviceName = "zebkit",
                    int timeoutMs = 5000);

}  // namespace ipc

class IpcService : public QObject {
public:
    using ExecuteHandler = std::function<void(const std::string& command)>;
    using ModalCheck = std::function<bool()>;

    // execute runs each acknowledged request, unless isModalDialogOpen answers
    // true at that moment; then the request is dropped.
    IpcService(std::string serviceName, ExecuteHandler execute, ModalCheck isModalDialogOpen,
               QObject* parent = nullptr);
    ~IpcService() override;

    // FALSE when there is no safe runtime folder, the path is too long, or
    // another live instance already serves the name. A socket left behind by
    // an instance that ended without closing it is replaced.
    bool Start(const std::filesystem::path& tmpBase = "/tmp");
    void Stop();
    bool IsListening() const;
    std::filesystem::path GetSocketPath() const { return m_socketPath; }

    // How long one connection may take to deliver its request.
    void SetTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    // Which texts are requests; without a filter every well-formed text is.
    void SetRequestFilter(std::function<bool(const std::string&)> isRequest) { m_isRequest = std::move(isRequest); }

private:
    class Server;
    class Connection;
    // A connection ends from inside its own notification, so it is closed at
    // once and deleted from the event loop.
    struct CloseLater {
        void operator()(Connection* connection) const;
    };
    using ConnectionPtr = std::unique_ptr<Connection, CloseLater>;
    bool Listen();
    void Accept(int fd);
    void Finished(Connection* connection, const std::string* request);
    void MakeRoom();

    std::string m_serviceName;
    ExecuteHandler m_execute;
    ModalCheck m_isModalDialogOpen;
    std::function<bool(const std::string&)> m_isRequest;
    std::unique_ptr<Server> m_server;
    std::vector<ConnectionPtr> m_connections;  // open ones, oldest first
    std::filesystem::path m_socketPath;
    std::filesystem::path m_tmpBase;
    QTimer m_watch;  // listens again when listening has stopped
    int m_timeoutMs = 2000;
};
