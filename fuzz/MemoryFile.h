// An in-memory file (memfd) with a path, so that fuzz targets can hand their
// input to code that opens files by name without touching the disk.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"

namespace fuzz {

class MemoryFile {
public:
    MemoryFile() : m_fd(::memfd_create("zeb-fuzz", 0)), m_path("/proc/self/fd/" + std::to_string(m_fd)) {
        FUZZ_CHECK(m_fd >= 0);
    }
    ~MemoryFile() { ::close(m_fd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Replaces the contents with the bytes.
    void Set(const std::uint8_t* data, std::size_t size) {
        FUZZ_CHECK(::ftruncate(m_fd, 0) == 0);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pwrite(m_fd, data + done, size - done, off_t(done));
            FUZZ_CHECK(n > 0);
            done += std::size_t(n);
        }
    }
    const std::string& Path() const { return m_path; }

private:
    int m_fd;
    std::string m_path;
};

}  // namespace fuzz
