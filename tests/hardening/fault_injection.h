// Failures of the file layer on demand. The test program carries its own
// read() and write(), which pass every call through to the kernel except,
// while armed, those on files under a chosen folder: there, after a given
// number of bytes, the call fails with a given errno. This reaches the
// framework's own file code unchanged (it calls ::read and ::write).
#pragma once

#include <cstddef>
#include <string>

namespace zebtest::fault {

enum class Call { Read, Write };

// Arms the failure: calls of this kind on regular files whose path begins
// with folder deliver `allowed` bytes in total, then fail with `error`.
void FailAfter(Call call, const std::string& folder, std::size_t allowed, int error);
void Disarm();
// How many calls failed since the last FailAfter.
std::size_t Failures();

// Disarms when it goes out of scope.
struct Armed {
    Armed(Call call, const std::string& folder, std::size_t allowed, int error) {
        FailAfter(call, folder, allowed, error);
    }
    ~Armed() { Disarm(); }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
};

}  // namespace zebtest::fault
