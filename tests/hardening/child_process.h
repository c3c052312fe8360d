// Runs part of a test in a forked child, for limits that must not reach the
// test program itself (file size, address space). The child answers with a
// report: empty when everything held, else what went wrong.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <functional>
#include <string>

namespace zebtest::child {

// Collects failed expectations of a child as text.
struct Report {
    std::string text;
    void Expect(bool holds, const std::string& what) {
        if (!holds) text += what + "\n";
    }
};

inline std::string Run(const std::function<void(Report&)>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(pipeFds[0]);
        Report report;
        try {
            body(report);
        } catch (...) {
            report.text += "an exception left the child\n";
        }
        const char* p = report.text.data();
        std::size_t left = report.text.size();
        while (left > 0) {
            const ssize_t n = ::write(pipeFds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) text.append(buffer, std::size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        text += "the child ended abnormally (status " + std::to_string(status) + ")\n";
    return text;
}

// Limits the child's address space to what it has mapped now plus a margin.
inline void LimitAddressSpace(Report& report, std::size_t margin) {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + rlim_t(margin);
    const rlimit as{limit, limit};
    report.Expect(::setrlimit(RLIMIT_AS, &as) == 0, "setrlimit");
}

}  // namespace zebtest::child
