// A program that takes drops, for the tests of dragging out of the editor:
// this test program run again with kDropTargetFlag, on the X server of
// ZEB_X_DISPLAY.
//
//   <flag> <folder> <x> <y>
//       shows a 300 x 300 window at (x, y) that accepts a drop of files,
//       prints "ready" once it shows, and on the drop writes into <folder>:
//       "files", the dropped files' paths, one a line; a copy of each file
//       under its own name, read while the drop is taken; "image.png", the
//       drop's image/png; "actions", the actions offered (Qt::DropActions as
//       a number). Then it prints "dropped" and ends. It ends after 60 s
//       without a drop.
#pragma once

namespace zebtest {

inline constexpr const char* kDropTargetFlag = "--drop-target";
inline constexpr int kDropTargetSide = 300;

int RunDropTarget(int argc, char** argv);

}  // namespace zebtest
