#include "platform/qt/QtBusyEvents.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>

#include "platform/framework/Progress.h"

namespace {

// Events that would let the user or a timer act while the work runs.
class BusyFilter : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Close:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            event->ignore();
            return true;
        case QEvent::Timer:  // fires again once the work is over
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Shortcut:
            return true;
        default:
            return false;
        }
    }
};

}  // namespace

void ProcessPaintEventsOnly() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    BusyFilter filter;
    qApp->installEventFilter(&filter);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
    qApp->removeEventFilter(&filter);
}

void PostWhenIdle(QObject* context, std::function<void()> work) {
    QPointer<QObject> target = context;
    QMetaObject::invokeMethod(
        context,
        [target, work = std::move(work)]() mutable {
            if (!target) return;
            // Posted again: the long work lets only paint events through until it ends.
            if (CProgress::IsBusy()) return PostWhenIdle(target, std::move(work));
            work();
        },
        Qt::QueuedConnection);
}
