#pragma once

#include <cstdint>
#include <ostream>

#include "qximageview/CoreExport.h"
#include "qximageview/platform/controls/EnumSet.h"

namespace qx {

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

/// The keys and buttons held; sets compare by exact equality.
using TShiftState = TEnumSet<TShiftStateItem, uint8_t>;
static_assert(ssDouble < 8);

QX_CORE_EXPORT std::ostream& operator<<(std::ostream& os, TShiftState s);
QX_CORE_EXPORT std::ostream& operator<<(std::ostream& os, TMouseButton b);

}  // namespace qx
