// A second editor process for the tests that cross processes: this test
// program run again with kHelperFlag, on the X server of ZEB_X_DISPLAY.
//
//   <flag> copy <depth> <width> <height> <seed> [<palette>]
//       makes a library of one such entry (clipboard_bitmaps.h's pattern),
//       copies it, prints "ready" and serves the clipboard until its
//       standard input closes
//   <flag> paste <file> [<palette>]
//       pastes into an empty library and writes the pasted entry to <file>
//       in the private clipboard form, with the library's colours; exit code
//       0 when an entry was pasted
//   <flag> copy-entries <palette> <width>x<height>...
//       makes a library of such 8-bit entries, entry k with seed k, selects
//       all of them, copies, prints "ready" and serves as copy does
//   <flag> paste-entries <file> [<palette>]
//       pastes into an empty library and writes every pasted entry to <file>
//       in the private list form, with the library's colours
//
// <palette> is the library's palette: "none" (the default), "a" (256
// distinct colours, HelperPalette) or "b" (the same colours one slot on).
#pragma once

#include <cstdint>
#include <string>

namespace zebtest {

inline constexpr const char* kHelperFlag = "--clipboard-helper";

// Colour k (0x00RRGGBB, six bits a component) of the helper's palette "a";
// palette "b" holds it at slot k + 1 (k = 255 at slot 0).
inline std::uint32_t HelperColour(int k) {
    return std::uint32_t((k & 63) << 2) << 16 | std::uint32_t((k >> 6) * 60) << 8 | 100u;
}

int RunClipboardHelper(int argc, char** argv);

}  // namespace zebtest
