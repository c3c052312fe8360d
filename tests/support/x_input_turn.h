// The X server's one keyboard and pointer, for tests that drive them
// (xdotool, XTest): a key typed for one test's window would reach another's
// when it has the focus, and a drag would press on whatever lies there. A
// test that types or moves the pointer, or keeps a window of its own that
// could take the focus meanwhile, holds its turn for as long as that lasts.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

namespace zebtest {

class XInputTurn {
public:
    // Waits for the turn on the X server named display (":N").
    explicit XInputTurn(const std::string& display) {
        std::string name = display;
        for (char& c : name)
            if (c == ':' || c == '/') c = '-';
        m_fd = ::open(("/tmp/zeb-x-input" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0) ::flock(m_fd, LOCK_EX);
    }
    ~XInputTurn() {
        if (m_fd >= 0) ::close(m_fd);  // the lock goes with the descriptor
    }
    XInputTurn(const XInputTurn&) = delete;
    XInputTurn& operator=(const XInputTurn&) = delete;

private:
    int m_fd = -1;
};

}  // namespace zebtest
