// A second editor process for the tests that cross processes: this test
// program run again with kHelperFlag, on the X server of ZEB_X_DISPLAY.
//
//   <flag> copy <depth> <width> <height> <seed>
//       makes a library of one such entry (clipboard_bitmaps.h's pattern),
//       copies it, prints "ready" and serves the clipboard until its
//       standard input closes
//   <flag> paste <file>
//       pastes into an empty library and writes the pasted entry to <file>
//       in the private clipboard form; exit code 0 when an entry was pasted
#pragma once

namespace zebtest {

inline constexpr const char* kHelperFlag = "--clipboard-helper";

int RunClipboardHelper(int argc, char** argv);

}  // namespace zebtest
