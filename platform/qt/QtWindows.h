// The native windows of the Qt backend: frame (QMainWindow with menu bar
// and status bar), view (a scroll area whose viewport shows the view's
// surface), status bar, and the widget behind a modal dialog.
#pragma once

#include <QIcon>
#include <QImage>
#include <memory>

#include "platform/framework/Backend.h"
#include "platform/framework/Resources.h"

class QWidget;
class CFrameWnd;

std::unique_ptr<WindowImpl> MakeQtWindow(CWnd& owner, WindowKind kind, WindowImpl* parent, const CREATESTRUCT& cs);
// The widget of a window made here, or null.
QWidget* WidgetOf(const WindowImpl* impl);
// Carries out an accelerator's command from the event loop (as a posted
// WM_COMMAND); false when the frame has no widget here.
bool PostCommand(CFrameWnd& frame, UINT id);
// Wraps a widget made elsewhere (a dialog); the impl deletes it.
std::unique_ptr<WindowImpl> WrapQtWidget(CWnd& owner, QWidget* widget);

// Keys: a Qt key code as a virtual-key code (0 when it has none), and the
// keyboard modifiers as accelerator flags.
UINT VirtualKeyFromQt(int key);
BYTE AcceleratorModifiersFromQt(Qt::KeyboardModifiers modifiers);

QImage ImageFromIcon(const IconImage& image);
QIcon IconFromResource(const IconResource* icon);
