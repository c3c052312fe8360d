// zebtool pack / unpack: not available in this build yet.
#include <cstdio>

#include "tools/Commands.h"

int RunPack(int, char**) {
    std::fprintf(stderr, "zebtool: pack is not available\n");
    return kExitUsage;
}

int RunUnpack(int, char**) {
    std::fprintf(stderr, "zebtool: unpack is not available\n");
    return kExitUsage;
}
