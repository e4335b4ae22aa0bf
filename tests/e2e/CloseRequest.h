#pragma once

#include <string>

namespace qx::e2e {

// Asks the window (an X window id, as xdotool prints it) to close as a window manager's close
// button does, with WM_DELETE_WINDOW, on the display of DISPLAY; false when the request could not
// be sent. Kept apart from the tests: Xlib's macros clash with Qt's names.
bool RequestClose(const std::string& window);
// Whether this build can send one (it was built with Xlib).
bool CanRequestClose();

}  // namespace qx::e2e
