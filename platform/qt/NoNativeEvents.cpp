// Built where XCB is not found: no window-system filters.
#include "qximageview/platform/qt/NativeEvents.h"
#include "qximageview/platform/qt/Termination.h"

namespace qx {

void InstallNativeEventFilters() {}

void QuitWhenWindowDestroyed(QWidget&) {}

bool ReadFrameExtents(const QWidget&, QMargins&) {
  return false;
}

}  // namespace qx
