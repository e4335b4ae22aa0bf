#include "qximageview/platform/controls/Mouse.h"

namespace qx {

std::ostream& operator<<(std::ostream& os, TShiftState s) {
  static const char* const names[] = {"ssShift", "ssAlt",    "ssCtrl",  "ssLeft",
                                      "ssRight", "ssMiddle", "ssDouble"};
  os << '[';
  bool first = true;
  for (int i = 0; i <= ssDouble; ++i) {
    if (!s.Contains(static_cast<TShiftStateItem>(i))) continue;
    os << (first ? "" : ", ") << names[i];
    first = false;
  }
  return os << ']';
}

std::ostream& operator<<(std::ostream& os, TMouseButton b) {
  static const char* const names[] = {"mbLeft", "mbRight", "mbMiddle"};
  return os << names[b];
}

}  // namespace qx
