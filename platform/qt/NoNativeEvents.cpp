// Built where XCB is not found: no window-system filters.
#include <QMouseEvent>

#include "qximageview/platform/qt/NativeEvents.h"
#include "qximageview/platform/qt/Termination.h"

namespace qx {

void InstallNativeEventFilters() {}

void QuitWhenWindowDestroyed(QWidget&) {}

bool ReadFrameExtents(const QWidget&, QMargins&) {
  return false;
}

void WatchPointerPositions() {}

QPointF PrecisePosition(const QWidget&, const QSinglePointEvent& event) {
  return event.position();
}

}  // namespace qx
