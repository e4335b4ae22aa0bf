#include "tests/e2e/CloseRequest.h"

#include <cstdlib>

#ifdef QX_E2E_XLIB
#include <X11/Xlib.h>
#endif

namespace qx::e2e {

#ifndef QX_E2E_XLIB
bool CanRequestClose() {
  return false;
}
bool RequestClose(const std::string&) {
  return false;
}
#else
bool CanRequestClose() {
  return true;
}

bool RequestClose(const std::string& window) {
  char* end = nullptr;
  const unsigned long id = std::strtoul(window.c_str(), &end, 0);
  if (window.empty() || *end != '\0' || id == 0) return false;
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(display, id, False, NoEventMask, &event) != 0;
  XFlush(display);
  XCloseDisplay(display);
  return sent;
}
#endif

}  // namespace qx::e2e
