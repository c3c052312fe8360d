/*
 * Defining read and write here puts these versions in place of the C library's for the whole test
 * program. Each call asks Targeted whether the armed failure concerns it; if so, Allowance
 * shortens its count or fails it, and what remains goes to the kernel. FailAfter sets the one
 * shared state both rely on.
 */
#include "tests/hardening/fault_injection.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Plain data only: read() may run before any constructor (the sanitizer
// runtimes read files while they start).
struct State {
    bool armed;
    zebtest::fault::Call call;
    char folder[4096];
    std::size_t folderLength;
    std::size_t allowed;
    int error;
    std::size_t failures;
};
// Static storage is zeroed before any code runs, so calls pass through until FailAfter arms it.
State state;

bool Targeted(int fd, zebtest::fault::Call call) {
    if (!state.armed || state.call != call) return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path);
    // readlink adds no terminator, hence the length check and memcmp.
    return n >= ssize_t(state.folderLength) && std::memcmp(path, state.folder, state.folderLength) == 0;
}

// The part of a call of count bytes still allowed; -1 with errno set when none is.
ssize_t Allowance(std::size_t count) {
    if (state.allowed == 0) {
        ++state.failures;
        errno = state.error;
        return -1;
    }
    // With 10 allowed, a write of 8 passes whole, the next 8 is cut to 2, and the third fails.
    const std::size_t granted = count < state.allowed ? count : state.allowed;
    state.allowed -= granted;
    return ssize_t(granted);
}

}  // namespace

namespace zebtest::fault {

void FailAfter(Call call, const std::string& folder, std::size_t allowed, int error) {
    state.armed = false;
    state.call = call;
    state.folderLength = folder.copy(state.folder, sizeof state.folder - 1);
    state.allowed = allowed;
    state.error = error;
    state.failures = 0;
    state.armed = true;
}

// The failure count survives, so Failures still answers afterwards.
void Disarm() { state.armed = false; }

std::size_t Failures() { return state.failures; }

}  // namespace zebtest::fault

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    if (Targeted(fd, zebtest::fault::Call::Read)) {
        const ssize_t granted = Allowance(count);
        if (granted < 0) return -1;
        count = std::size_t(granted);
    }
    // Calling ::read here would come straight back into this function.
    return ::syscall(SYS_read, fd, buffer, count);
}

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    if (Targeted(fd, zebtest::fault::Call::Write)) {
        const ssize_t granted = Allowance(count);
        if (granted < 0) return -1;
        count = std::size_t(granted);
    }
    return ::syscall(SYS_write, fd, buffer, count);
}
