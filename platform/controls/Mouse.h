#pragma once

#include <cstdint>
#include <ostream>

#include "qximageview/CoreExport.h"
#include "qximageview/platform/controls/EnumSet.h"

namespace qx {

/// A mouse button of a press or release.
enum TMouseButton {
  mbLeft,    ///< The primary (left) button.
  mbRight,   ///< The secondary (right) button.
  mbMiddle,  ///< The middle button, or a pressed wheel.
};

/// A key or button held during a mouse message, an item of TShiftState.
enum TShiftStateItem {
  ssShift,   ///< A Shift key.
  ssAlt,     ///< An Alt key.
  ssCtrl,    ///< A Control key.
  ssLeft,    ///< The left mouse button.
  ssRight,   ///< The right mouse button.
  ssMiddle,  ///< The middle mouse button.
  ssDouble,  ///< The press is the second of a double-click (given to MouseDown only).
};

/// The keys and buttons held; sets compare by exact equality.
using TShiftState = TEnumSet<TShiftStateItem, uint8_t>;
static_assert(ssDouble < 8);

/// Writes the set as its item names in brackets, e.g. `[ssShift, ssLeft]`, for test messages.
QX_CORE_EXPORT std::ostream& operator<<(std::ostream& os, TShiftState s);
/// Writes the button's name, e.g. `mbLeft`.
QX_CORE_EXPORT std::ostream& operator<<(std::ostream& os, TMouseButton b);

}  // namespace qx
