// What the event loop may do while long work runs on the user-interface
// thread: show and repaint the windows, nothing else.
#pragma once

#include <QObject>
#include <functional>

// Handles the window system's paint, expose and layout events now. Input,
// timers, sockets and closing stay for later (a close, a drop is refused),
// so nothing can reach the document in the middle of the work.
void ProcessPaintEventsOnly();

// Runs work from the event loop, as a posted command is; while long work
// runs it waits until that work is over.
void PostWhenIdle(QObject* context, std::function<void()> work);
