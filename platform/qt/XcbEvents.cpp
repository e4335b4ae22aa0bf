// Built only where XCB is found: the X11 side of the binding.
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <cstring>
#include <memory>
#include <vector>

#include "qximageview/platform/qt/Application.h"
#include "qximageview/platform/qt/FormWidget.h"
#include "qximageview/platform/qt/Forms.h"
#include "qximageview/platform/qt/NativeEvents.h"
#include "qximageview/platform/qt/Termination.h"

namespace qx {

namespace {

xcb_connection_t* Connection() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t FrameExtentsAtom() {
  static xcb_atom_t atom = XCB_ATOM_NONE;
  if (atom != XCB_ATOM_NONE) return atom;
  xcb_connection_t* connection = Connection();
  if (!connection) return XCB_ATOM_NONE;
  const char name[] = "_NET_FRAME_EXTENTS";
  const auto cookie =
      xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  if (reply) atom = reply->atom;
  return atom;
}

TForm* FormOfWindow(xcb_window_t window) {
  if (!Application) return nullptr;
  for (int i = 0; i < Application->ComponentCount(); ++i) {
    auto* form = dynamic_cast<TForm*>(Application->Components(i));
    if (form && form->Widget()->internalWinId() == window) return form;
  }
  return nullptr;
}

// A window manager that reparents a form's window or announces its frame late has the form keep
// its outer size; the check runs once Qt has seen the same event.
class FormWindowFilter final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t" || !Application) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7F) {
      case XCB_PROPERTY_NOTIFY: {
        const auto* changed = static_cast<const xcb_property_notify_event_t*>(message);
        if (changed->atom == FrameExtentsAtom()) FrameMayHaveChanged(changed->window);
        break;
      }
      case XCB_REPARENT_NOTIFY:
        FrameMayHaveChanged(static_cast<const xcb_reparent_notify_event_t*>(message)->window);
        break;
      default:
        break;
    }
    return false;
  }

 private:
  static void FrameMayHaveChanged(xcb_window_t window) {
    TForm* form = FormOfWindow(window);
    if (!form) return;
    auto* widget = static_cast<TFormWidget*>(form->Widget());
    QMetaObject::invokeMethod(
        widget, [widget] { CallGuarded([widget] { widget->FrameMayHaveChanged(); }); },
        Qt::QueuedConnection);
  }
};

// The windows whose destruction from outside ends the event loop.
class DestroyedWindowFilter final : public QAbstractNativeEventFilter {
 public:
  void Watch(QWidget& window) {
    std::erase_if(FWindows, [](const QPointer<QWidget>& w) { return w.isNull(); });
    FWindows.emplace_back(&window);
  }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    for (const QPointer<QWidget>& window : FWindows) {
      if (window && window->internalWinId() != 0 && destroyed->window == window->internalWinId()) {
        QApplication::quit();
        break;
      }
    }
    return false;
  }

 private:
  std::vector<QPointer<QWidget>> FWindows;
};

}  // namespace

void QuitWhenWindowDestroyed(QWidget& window) {
  static DestroyedWindowFilter filter;
  filter.Watch(window);
  // Installed again for each new application object; Qt keeps one entry per filter.
  if (QCoreApplication::instance()) QCoreApplication::instance()->installNativeEventFilter(&filter);
}

void InstallNativeEventFilters() {
  static FormWindowFilter filter;
  QApplication::instance()->installNativeEventFilter(&filter);
}

bool ReadFrameExtents(const QWidget& window, QMargins& extents) {
  xcb_connection_t* connection = Connection();
  const xcb_atom_t atom = FrameExtentsAtom();
  const auto id = static_cast<xcb_window_t>(window.internalWinId());
  if (!connection || atom == XCB_ATOM_NONE || id == 0) return false;
  const auto cookie = xcb_get_property(connection, 0, id, atom, XCB_ATOM_CARDINAL, 0, 4);
  const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(connection, cookie, nullptr), &std::free);
  if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
      xcb_get_property_value_length(reply.get()) != 16) {
    return false;
  }
  uint32_t v[4];
  std::memcpy(v, xcb_get_property_value(reply.get()), sizeof v);
  // Announced as left, right, top, bottom; absurd values are not a frame.
  for (uint32_t x : v) {
    if (x > 4096) return false;
  }
  extents = QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                     static_cast<int>(v[3]));
  return true;
}

}  // namespace qx
