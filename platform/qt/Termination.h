#pragma once

#include <functional>

#include "qximageview/WidgetsExport.h"

class QWidget;

namespace qx {

// How a program on the binding ends when it is asked to from outside, the same way as closing
// its window: the demo, the viewer and the screenshot tool share these.

/// SIGTERM and SIGINT. The handler only raises a flag and writes to a pipe; the event loop reads
/// the pipe and runs onRequest, by default QApplication::quit, so the program still frees its
/// windows and exits 0. The first call installs the handler; later calls replace the action.
/// Needs a QApplication.
QX_WIDGETS_EXPORT void WatchTerminateSignals(std::function<void()> onRequest = {});

/// True once SIGTERM or SIGINT has arrived: for work that runs outside the event loop (a long
/// decode, a script run) to stop early. Safe to read from any thread.
QX_WIDGETS_EXPORT bool TerminateRequested();

/// A tool that destroys the window from outside (as some X tools close windows where no window
/// manager runs) ends the event loop as closing the window does. Follows the widget until it is
/// deleted; nothing happens on a platform without native windows.
QX_WIDGETS_EXPORT void QuitWhenWindowDestroyed(QWidget& window);

}  // namespace qx
