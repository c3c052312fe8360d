#include "app/SecondPressFilter.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

#include <cstdlib>

#include "platform/framework/Wnd.h"
#include "platform/qt/QtWindows.h"

namespace {

// The same test Qt makes when it turns a press into a double-click: the left
// button again, within the double-click time and distance of the last press
// that was not itself part of a double-click.
class SecondPressFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress) return QObject::eventFilter(watched, event);
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton) {
            m_armed = false;
            return false;
        }
        const QStyleHints* hints = QGuiApplication::styleHints();
        const QPoint at = press->globalPosition().toPoint();
        const bool second = m_armed && press->timestamp() - m_time < ulong(hints->mouseDoubleClickInterval()) &&
                            std::abs(at.x() - m_at.x()) <= hints->mouseDoubleClickDistance() &&
                            std::abs(at.y() - m_at.y()) <= hints->mouseDoubleClickDistance();
        if (second) {
            m_armed = false;  // a third press is an ordinary one again
            return true;
        }
        m_armed = true;
        m_time = press->timestamp();
        m_at = at;
        return false;
    }

private:
    bool m_armed = false;
    ulong m_time = 0;
    QPoint m_at;
};

}  // namespace

void HoldBackSecondPresses(CWnd* view) {
    if (!view) return;
    QWidget* widget = WidgetOf(view->GetImpl());
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) widget = area->viewport();
    if (!widget) return;
    widget->installEventFilter(new SecondPressFilter(widget));  // deleted with the widget
}
