// Wheel and touchpad input of a scrolling view, read from Qt's wheel events.
#pragma once

#include "platform/framework/ScrollView.h"

class QWheelEvent;

// The movement of one wheel event as the framework's scrolling view takes it:
// the turn in 120ths of a notch, the touchpad's pixels where Qt has them, the
// modifier keys, and the desktop's lines per notch. `sideways`: the event
// came over the horizontal bar.
WheelInput WheelInputFromQt(const QWheelEvent& event, bool sideways);
