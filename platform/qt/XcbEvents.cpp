// Built only where XCB is found: the X11 side of the binding.
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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

// ---- Pointer positions at device precision ----

// The start of an XInput 2 device event (button press and release, motion), as the X server
// sends it and XCB lays it out: positions are 16.16 fixed point, in the event window's device
// pixels.
struct XIDeviceEventStart {
  uint8_t ResponseType;
  uint8_t Extension;
  uint16_t Sequence;
  uint32_t Length;
  uint16_t EventType;
  uint16_t DeviceId;
  uint32_t Time;
  uint32_t Detail;
  uint32_t Root;
  uint32_t Event;
  uint32_t Child;
  uint32_t FullSequence;
  int32_t RootX;
  int32_t RootY;
  int32_t EventX;
  int32_t EventY;
};
constexpr uint16_t kXIButtonPress = 4, kXIButtonRelease = 5, kXIMotion = 6;

enum class TPointerKind : uint8_t { Press, Release, Motion, Wheel };

// Buttons 4 to 7 are the wheel's steps; Qt turns their presses into wheel events.
bool IsWheelButton(uint32_t button) {
  return button >= 4 && button <= 7;
}

struct TPointerRecord {
  uint64_t Serial = 0;  // 0: empty
  uint32_t Time = 0;
  xcb_window_t Window = 0;
  TPointerKind Kind = TPointerKind::Motion;
  double X = 0, Y = 0;  // device pixels in Window
};

// Keeps the last pointer events the X server sent. Qt reads every event waiting on the
// connection before it delivers any, so the event being delivered may be a few records back.
class PointerFilter final : public QAbstractNativeEventFilter {
 public:
  void Watch() {
    if (xcb_connection_t* connection = Connection(); connection && connection != FConnection) {
      FConnection = connection;
      FInputOpcode = 0;
      const char name[] = "XInputExtension";
      const auto cookie =
          xcb_query_extension(connection, static_cast<uint16_t>(std::strlen(name)), name);
      const std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
          xcb_query_extension_reply(connection, cookie, nullptr), &std::free);
      if (reply && reply->present) FInputOpcode = reply->major_opcode;
    }
    if (QCoreApplication::instance()) QCoreApplication::instance()->installNativeEventFilter(this);
  }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7F) {
      case XCB_BUTTON_PRESS:
      case XCB_BUTTON_RELEASE: {
        // Press and release share one layout, as does motion.
        const auto* button = static_cast<const xcb_button_press_event_t*>(message);
        const bool press = (event->response_type & 0x7F) == XCB_BUTTON_PRESS;
        if (IsWheelButton(button->detail) && !press) break;
        Record(button->time, button->event,
               IsWheelButton(button->detail) ? TPointerKind::Wheel
               : press                       ? TPointerKind::Press
                                             : TPointerKind::Release,
               button->event_x, button->event_y);
        break;
      }
      case XCB_MOTION_NOTIFY: {
        const auto* motion = static_cast<const xcb_motion_notify_event_t*>(message);
        Record(motion->time, motion->event, TPointerKind::Motion, motion->event_x, motion->event_y);
        break;
      }
      case XCB_GE_GENERIC: {
        const auto* ge = static_cast<const xcb_ge_generic_event_t*>(message);
        if (FInputOpcode == 0 || ge->extension != FInputOpcode) break;
        if (ge->event_type != kXIButtonPress && ge->event_type != kXIButtonRelease &&
            ge->event_type != kXIMotion)
          break;
        XIDeviceEventStart xi;
        std::memcpy(&xi, message, sizeof xi);
        const bool wheel = xi.EventType != kXIMotion && IsWheelButton(xi.Detail);
        if (wheel && xi.EventType == kXIButtonRelease) break;
        const TPointerKind kind = wheel                              ? TPointerKind::Wheel
                                  : xi.EventType == kXIButtonPress   ? TPointerKind::Press
                                  : xi.EventType == kXIButtonRelease ? TPointerKind::Release
                                                                     : TPointerKind::Motion;
        Record(xi.Time, xi.Event, kind, xi.EventX / 65536.0, xi.EventY / 65536.0);
        break;
      }
      default:
        break;
    }
    return false;
  }

  QPointF Position(const QWidget& receiver, const QSinglePointEvent& event) {
    const QPointF qt = event.position();
    TPointerKind kind;
    switch (event.type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        kind = TPointerKind::Press;
        break;
      case QEvent::MouseButtonRelease:
        kind = TPointerKind::Release;
        break;
      case QEvent::MouseMove:
        kind = TPointerKind::Motion;
        break;
      case QEvent::Wheel:
        kind = TPointerKind::Wheel;
        break;
      default:
        return qt;
    }
    if (!event.spontaneous() || FConnection == nullptr) return qt;
    // The native window the X server reported the position in, and Qt's scale of it.
    const QWidget* native = &receiver;
    while (native && native->internalWinId() == 0) native = native->parentWidget();
    if (!native || !native->windowHandle()) return qt;
    const double ratio = native->windowHandle()->devicePixelRatio();
    if (!(ratio > 0) || !std::isfinite(ratio)) return qt;
    const QPointF offset = receiver.mapTo(native, QPointF(0, 0));
    const auto window = static_cast<xcb_window_t>(native->internalWinId());
    const auto time = static_cast<uint32_t>(event.timestamp());
    const auto local = [&](const TPointerRecord& r) {
      return QPointF(r.X / ratio, r.Y / ratio) - offset;
    };

    // The same event asked again (a filter before the widget, a double-click after its press).
    const bool pressLike = kind == TPointerKind::Press;
    if (FLast.Serial != 0 && FLastTime == time && FLastKind == kind &&
        FLastGlobal == event.globalPosition() && FLast.Window == window && pressLike == FLastPress)
      return local(FLast);

    // Qt's position rounds the device one, so the two lie within a logical pixel. Among the
    // records after the last one matched, the nearest; of equals, the earliest.
    const TPointerRecord* best = nullptr;
    double bestDistance = 1;
    for (const TPointerRecord& r : FRecords) {
      if (r.Serial == 0 || r.Serial <= FMatched || r.Time != time || r.Window != window) continue;
      if (r.Kind != kind && !(kind == TPointerKind::Wheel && r.Kind == TPointerKind::Motion))
        continue;
      const QPointF d = local(r) - qt;
      const double distance = std::max(std::abs(d.x()), std::abs(d.y()));
      if (distance < bestDistance ||
          (distance == bestDistance && best && r.Serial < best->Serial)) {
        best = &r;
        bestDistance = distance;
      }
    }
    if (!best) return qt;
    FMatched = best->Serial;
    FLast = *best;
    FLastTime = time;
    FLastKind = kind;
    FLastPress = pressLike;
    FLastGlobal = event.globalPosition();
    return local(FLast);
  }

 private:
  void Record(uint32_t time, xcb_window_t window, TPointerKind kind, double x, double y) {
    TPointerRecord& r = FRecords[FNext % FRecords.size()];
    r = TPointerRecord{++FNext, time, window, kind, x, y};
  }

  xcb_connection_t* FConnection = nullptr;
  uint8_t FInputOpcode = 0;
  std::array<TPointerRecord, 64> FRecords{};
  uint64_t FNext = 0;     // serial of the last record
  uint64_t FMatched = 0;  // serial of the last record matched
  TPointerRecord FLast;
  uint32_t FLastTime = 0;
  TPointerKind FLastKind = TPointerKind::Motion;
  bool FLastPress = false;
  QPointF FLastGlobal;
};

PointerFilter& Pointers() {
  static PointerFilter filter;
  return filter;
}

}  // namespace

void WatchPointerPositions() {
  Pointers().Watch();
}

QPointF PrecisePosition(const QWidget& receiver, const QSinglePointEvent& event) {
  return Pointers().Position(receiver, event);
}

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
