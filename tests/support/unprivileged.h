// Permission checks that still mean something when the tests run as root.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace zebtest {

// Runs check as an unprivileged user when the tests run as root, else in
// place. Answers 1 when it held, 0 when not, -1 when no unprivileged user can
// be had.
inline int RunUnprivileged(const std::function<bool()>& check) {
    if (::geteuid() != 0) return check() ? 1 : 0;
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 3) return -1;
    return WEXITSTATUS(status) == 0 ? 1 : 0;
}

}  // namespace zebtest
