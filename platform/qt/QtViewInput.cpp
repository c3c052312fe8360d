/*
 * Copies one Qt wheel event into the framework's WheelInput, leaving the pointer position,
 * wheel.at, for the caller to fill in.
 */
#include "platform/qt/QtViewInput.h"

#include <QApplication>
#include <QWheelEvent>

WheelInput WheelInputFromQt(const QWheelEvent& event, bool sideways) {
    WheelInput wheel;
    const QPoint turn = event.angleDelta();
    const QPoint pixels = event.pixelDelta();
    wheel.turn = POINT{turn.x(), turn.y()};
    wheel.pixels = POINT{pixels.x(), pixels.y()};
    if (event.modifiers() & Qt::ShiftModifier) wheel.flags |= MK_SHIFT;
    if (event.modifiers() & Qt::ControlModifier) wheel.flags |= MK_CONTROL;
    // Read for each event, so a changed desktop setting counts at once.
    wheel.linesPerNotch = QApplication::wheelScrollLines();
    wheel.sideways = sideways;
    return wheel;
}
