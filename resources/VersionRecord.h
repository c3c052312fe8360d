// The program's version record: its numbers and its descriptive strings.
// The numbers are the CMake project's version, filled in at configure time.
#pragma once

#include <array>

#include "platform/graphics/Types.h"

struct VersionRecord {
    std::array<WORD, 4> fileVersion;     // major, minor, patch, build
    std::array<WORD, 4> productVersion;
    const char* version;                 // the same numbers, dotted: what --version prints
    WORD language;                       // 0x0409, US English
    WORD codePage;                       // 1200, Unicode
    const char* companyName;
    const char* fileDescription;
    const char* internalName;
    const char* legalCopyright;
    const char* legalTrademarks;
    const char* originalFilename;
    const char* productName;
};

const VersionRecord& ZebVersionRecord();
