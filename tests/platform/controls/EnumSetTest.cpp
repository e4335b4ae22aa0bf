// The sets of shift states and control styles, one template: checked at compile time on the
// edges that matter (the highest item, removing an absent item, exact equality), and the text a
// shift set prints as.
#include <gtest/gtest.h>

#include <sstream>

#include "qximageview/platform/controls/Controls.h"
#include "qximageview/platform/controls/Mouse.h"

namespace qx {
namespace {

constexpr TShiftState kLeftDouble{ssLeft, ssDouble};
static_assert(kLeftDouble.Contains(ssDouble) && kLeftDouble.Contains(ssLeft));
static_assert(!kLeftDouble.Contains(ssShift));
static_assert(kLeftDouble - TShiftState{ssDouble} == TShiftState{ssLeft});
static_assert(kLeftDouble - TShiftState{ssRight} == kLeftDouble);
static_assert(TShiftState{} + TShiftState{ssLeft} + ssDouble == kLeftDouble);
static_assert(kLeftDouble != TShiftState{ssLeft, ssDouble, ssCtrl});
static_assert(TShiftState{}.Empty() && !kLeftDouble.Empty());
static_assert(sizeof(TShiftState) == 1);

constexpr TControlStyle kStyle{csCaptureMouse, csFixedHeight};
static_assert((kStyle + csOpaque).Contains(csOpaque) && !kStyle.Contains(csOpaque));
static_assert(kStyle - csFixedHeight == TControlStyle{csCaptureMouse});
static_assert(kStyle - csOpaque == kStyle);
static_assert(kStyle + csCaptureMouse == kStyle);

TEST(ShiftStateTest, PrintsItsItemsInOrder) {
  std::ostringstream os;
  os << TShiftState{ssDouble, ssShift, ssLeft} << ' ' << TShiftState{} << ' ' << mbMiddle;
  EXPECT_EQ(os.str(), "[ssShift, ssLeft, ssDouble] [] mbMiddle");
}

}  // namespace
}  // namespace qx
