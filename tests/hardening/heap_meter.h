// The most bytes taken with operator new that were live at once while a
// meter ran. The test program replaces the global operator new and delete to
// count them; everything the library allocates goes through them.
#pragma once

#include <cstddef>

namespace zebtest::heap {

class Meter {
public:
    Meter();
    ~Meter();
    Meter(const Meter&) = delete;
    Meter& operator=(const Meter&) = delete;
    std::size_t Peak() const;
};

}  // namespace zebtest::heap
