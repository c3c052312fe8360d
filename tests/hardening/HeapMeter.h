// The most bytes taken with operator new that were live at once while a
// meter ran. The test program replaces the global operator new and delete to
// count them; everything the library allocates goes through them.
#pragma once

#include <cstddef>

namespace heap {

class Meter {
public:
    Meter();
    ~Meter();
    Meter(const Meter&) = delete;
    Meter& operator=(const Meter&) = delete;
    std::size_t Peak() const;
};

// While one lives, the allocation after `allowed` more have gone through
// fails (std::bad_alloc, or null for the nothrow forms); the ones after it
// succeed again. One thread only.
class FailOnce {
public:
    explicit FailOnce(std::size_t allowed);
    ~FailOnce();
    FailOnce(const FailOnce&) = delete;
    FailOnce& operator=(const FailOnce&) = delete;
    bool Failed() const;  // whether the failure came
};

}  // namespace heap
