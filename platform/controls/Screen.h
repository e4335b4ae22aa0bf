#pragma once

#include <cstdint>
#include <functional>

#include "qximageview/CoreExport.h"

namespace qx {

/// A mouse cursor shape: one of the cr constants below; any other value shows the arrow.
using TCursor = int16_t;
constexpr TCursor crDefault = 0;      ///< The control's own choice; for a window, the arrow.
constexpr TCursor crNone = -1;        ///< No visible cursor.
constexpr TCursor crArrow = -2;       ///< The ordinary arrow.
constexpr TCursor crCross = -3;       ///< A cross-hair, for picking a point.
constexpr TCursor crIBeam = -4;       ///< The text cursor.
constexpr TCursor crSizeAll = -22;    ///< Arrows in four directions, for moving.
constexpr TCursor crHourGlass = -11;  ///< Busy: the application is working.
constexpr TCursor crHandPoint = -21;  ///< A pointing hand, for something to grab or click.

/// The application-wide cursor: while it is not crDefault every window shows it.
class QX_CORE_EXPORT TScreen {
 public:
  /// The cursor every window shows, crDefault (each control's own) by default.
  TCursor Cursor() const { return FCursor; }
  /// Sets Cursor and calls OnCursorChanged. Assigning the value it holds does nothing.
  void SetCursor(TCursor cursor);
  /// The window-system binding shows the cursor (crDefault: each control's own again).
  std::function<void(TCursor)> OnCursorChanged;

 private:
  TCursor FCursor = crDefault;
};

/// The one screen of the process; it lives until the process ends.
extern QX_CORE_EXPORT TScreen* const Screen;

}  // namespace qx
