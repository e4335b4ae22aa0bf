// Built where XCB is not found: no window-system filters.
#include "qximageview/platform/qt/NativeEvents.h"

namespace qx {

void InstallNativeEventFilters() {}

bool ReadFrameExtents(const QWidget&, QMargins&) {
  return false;
}

}  // namespace qx
