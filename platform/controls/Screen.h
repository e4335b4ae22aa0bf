#pragma once

#include <cstdint>
#include <functional>

#include "qximageview/CoreExport.h"

namespace qx {

using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crHandPoint = -21;

/// The application-wide cursor: while it is not crDefault every window shows it.
class QX_CORE_EXPORT TScreen {
 public:
  TCursor Cursor() const { return FCursor; }
  /// Assigning the value it holds does nothing.
  void SetCursor(TCursor cursor);
  /// The window-system binding shows the cursor (crDefault: each control's own again).
  std::function<void(TCursor)> OnCursorChanged;

 private:
  TCursor FCursor = crDefault;
};

extern QX_CORE_EXPORT TScreen* const Screen;

}  // namespace qx
