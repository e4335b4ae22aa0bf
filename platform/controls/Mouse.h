#pragma once

#include <cstdint>
#include <ostream>

#include "qximageview/platform/controls/EnumSet.h"

namespace qx {

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

// The keys and buttons held; sets compare by exact equality.
using TShiftState = TEnumSet<TShiftStateItem, uint8_t>;
static_assert(ssDouble < 8);

std::ostream& operator<<(std::ostream& os, TShiftState s);
std::ostream& operator<<(std::ostream& os, TMouseButton b);

}  // namespace qx
