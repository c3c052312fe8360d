// Qt delivers the second press of a double-click as an ordinary press and
// then the double-click itself. The strip treats a double-click's second
// press as nothing, so that press is held back from the view here.
#pragma once

class CWnd;

// Filters the presses that reach the view's window; the filter lives as long as the window.
void HoldBackSecondPresses(CWnd* view);
