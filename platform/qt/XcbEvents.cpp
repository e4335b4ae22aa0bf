// Built only where XCB is found: the X11 side of the binding.
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QWidget>

#include "qximageview/qt/Application.h"
#include "qximageview/qt/Forms.h"
#include "qximageview/qt/NativeEvents.h"

namespace qx {

namespace {

// A tool that destroys the main window from outside (as some X tools close windows) closes the
// program like closing the window does: the loop ends and the program exits 0.
class MainWindowDestroyedFilter final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t" || !Application || !Application->MainForm()) {
      return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    const QWidget* window = Application->MainForm()->Widget();
    if (window->internalWinId() != 0 && destroyed->window == window->internalWinId()) {
      QApplication::quit();
    }
    return false;
  }
};

}  // namespace

void InstallNativeEventFilters() {
  static MainWindowDestroyedFilter destroyedFilter;
  QApplication::instance()->installNativeEventFilter(&destroyedFilter);
}

}  // namespace qx
