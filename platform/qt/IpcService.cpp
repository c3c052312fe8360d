#include "platform/qt/IpcService.h"

#include "platform/qt/QtBusyEvents.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalServer>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;

namespace {

constexpr char kAck[] = "ACK";

// A folder of ours that nobody else may enter: not a link, our uid, no group or other bits.
bool IsPrivateFolder(const fs::path& dir) {
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

bool FitsSocketAddress(const fs::path& path) {
    return !path.empty() && path.string().size() < sizeof(sockaddr_un{}.sun_path);
}

sockaddr_un AddressOf(const fs::path& path) {
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.string().size());
    return address;
}

bool IsValidUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        std::uint32_t min = 0, cp = 0;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { extra = 1; min = 0x80; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; min = 0x800; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; min = 0x10000; cp = c & 0x07; }
        else return false;
        if (i + extra >= s.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// Whether a process of ours answers on the socket (a live instance).
bool SomeoneListens(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const sockaddr_un address = AddressOf(path);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

bool SameUserPeer(int fd) {
    ucred credentials {};
    socklen_t length = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == ::getuid();
}

}  // namespace

namespace ipc {

fs::path RuntimeFolder(bool create, const fs::path& tmpBase) {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/' && IsPrivateFolder(runtime))
        return runtime;
    const fs::path own = tmpBase / ("zebkit-" + std::to_string(::getuid()));
    if (create && ::mkdir(own.c_str(), 0700) == 0) ::chmod(own.c_str(), 0700);  // whatever the umask
    // An existing folder of that name is used only when it is ours and private.
    return IsPrivateFolder(own) ? own : fs::path();
}

fs::path SocketPath(const std::string& serviceName, bool create, const fs::path& tmpBase) {
    const fs::path folder = RuntimeFolder(create, tmpBase);
    if (folder.empty() || serviceName.empty() || serviceName.find('/') != std::string::npos) return {};
    return folder / serviceName;
}

bool SendDdeCommand(const std::string& command, const std::string& serviceName, int timeoutMs) {
    const fs::path path = SocketPath(serviceName, false);
    if (!FitsSocketAddress(path) || command.size() > kMaxRequest) return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) return false;

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto remainingMs = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return int(std::max<long long>(0, left.count()));
    };
    const sockaddr_un address = AddressOf(path);
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    for (std::size_t sent = 0; ok && sent < command.size();) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, remainingMs()) <= 0) { ok = false; break; }
        const ssize_t n = ::send(fd, command.data() + sent, command.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) ok = false;
        else sent += std::size_t(n);
    }
    ok = ok && ::shutdown(fd, SHUT_WR) == 0;
    std::string answer;
    while (ok && answer.size() < sizeof kAck) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, remainingMs()) <= 0) break;
        char buffer[8];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) break;
        answer.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return ok && answer == kAck;
}

}  // namespace ipc

// Hands accepted sockets to the service as plain descriptors: the protocol
// needs to see the client's half-close, which QLocalSocket reports as a
// disconnect, closing our side before the answer could be sent.
class IpcService::Server : public QLocalServer {
public:
    explicit Server(IpcService& owner) : m_owner(owner) {}

protected:
    void incomingConnection(quintptr socketDescriptor) override { m_owner.Accept(int(socketDescriptor)); }

private:
    IpcService& m_owner;
};

// One client's request, read as it arrives.
class IpcService::Connection : public QObject {
public:
    Connection(IpcService& owner, int fd, int timeoutMs)
        : QObject(&owner), m_owner(owner), m_fd(fd), m_notifier(fd, QSocketNotifier::Read, this) {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, this, [this] { Read(); });
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { m_owner.Finished(this, nullptr); });
        m_timer.start(timeoutMs);
    }
    ~Connection() override { Close(); }

    void Close() {
        m_timer.stop();
        m_notifier.setEnabled(false);
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

    // Nothing read and nothing waiting to be read: an idle client.
    bool HasSentNothing() const {
        int waiting = 0;
        return m_request.empty() && m_fd >= 0 && ::ioctl(m_fd, FIONREAD, &waiting) == 0 && waiting == 0;
    }

    // Best effort: the answer is three bytes on a fresh socket, so it fits in
    // the socket's buffer unless the client is misbehaving.
    void Acknowledge() { ::send(m_fd, kAck, sizeof kAck - 1, MSG_NOSIGNAL | MSG_DONTWAIT); }

private:
    void Read() {
        char buffer[1024];
        while (m_fd >= 0) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n < 0) return m_owner.Finished(this, nullptr);
            if (n == 0) return m_owner.Finished(this, &m_request);
            if (m_request.size() + std::size_t(n) > ipc::kMaxRequest) return m_owner.Finished(this, nullptr);
            m_request.append(buffer, std::size_t(n));
        }
    }

    IpcService& m_owner;
    int m_fd;
    QSocketNotifier m_notifier;
    QTimer m_timer;
    std::string m_request;
};

void IpcService::CloseLater::operator()(Connection* connection) const {
    connection->Close();
    connection->deleteLater();
}

IpcService::IpcService(std::string serviceName, ExecuteHandler execute, ModalCheck isModalDialogOpen, QObject* parent)
    : QObject(parent),
      m_serviceName(std::move(serviceName)),
      m_execute(std::move(execute)),
      m_isModalDialogOpen(std::move(isModalDialogOpen)) {
    QObject::connect(&m_watch, &QTimer::timeout, this, [this] {
        if (!IsListening()) Listen();
    });
}

IpcService::~IpcService() { Stop(); }

bool IpcService::Start(const fs::path& tmpBase) {
    Stop();
    m_tmpBase = tmpBase;
    if (!Listen()) return false;
    m_watch.start(ipc::kRelistenMs);
    return true;
}

bool IpcService::Listen() {
    if (m_server) m_server->close();
    m_server.reset();
    const fs::path path = ipc::SocketPath(m_serviceName, true, m_tmpBase);
    if (!FitsSocketAddress(path)) return false;
    auto server = std::make_unique<Server>(*this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = QString::fromStdString(path.string());
    // Listening with access options replaces an existing socket file, so a
    // live instance has to be found first. A socket file nobody answers on is
    // what a crashed run leaves behind.
    if (SomeoneListens(path)) return false;
    QLocalServer::removeServer(name);
    if (!server->listen(name)) return false;
    m_server = std::move(server);
    m_socketPath = path;
    return true;
}

void IpcService::Stop() {
    m_watch.stop();
    m_connections.clear();
    if (m_server) m_server->close();  // removes the socket file
    m_server.reset();
    m_socketPath.clear();
}

bool IpcService::IsListening() const { return m_server && m_server->isListening(); }

void IpcService::Accept(int fd) {
    // The folder and the socket are owner-only already; the peer check keeps
    // that true even if their modes were changed behind our back.
    if (!SameUserPeer(fd) || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        ::close(fd);
        return;
    }
    if (m_connections.size() >= ipc::kMaxConnections) MakeRoom();
    m_connections.emplace_back(new Connection(*this, fd, m_timeoutMs));
}

// The newcomer may be the one real request in a flood of idle connections;
// turning it away would keep the request waiting until they time out.
void IpcService::MakeRoom() {
    auto oldest = std::find_if(m_connections.begin(), m_connections.end(),
                               [](const ConnectionPtr& c) { return c->HasSentNothing(); });
    if (oldest == m_connections.end()) oldest = m_connections.begin();
    Finished(oldest->get(), nullptr);
}

void IpcService::Finished(Connection* connection, const std::string* request) {
    std::string command;
    const bool accepted = request && !request->empty() && request->find('\0') == std::string::npos &&
                          IsValidUtf8(*request) && (!m_isRequest || m_isRequest(*request));
    if (accepted) {
        command = *request;
        connection->Acknowledge();
    }
    std::erase_if(m_connections, [connection](const ConnectionPtr& c) { return c.get() == connection; });
    if (!accepted) return;
    // Run from the event loop, not from inside the socket notification: the
    // command may open the library and show message boxes.
    PostWhenIdle(this, [this, command] {
        if (m_isModalDialogOpen && m_isModalDialogOpen()) return;
        if (m_execute) m_execute(command);
    });
}
