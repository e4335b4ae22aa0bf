#pragma once

// The gesture scripts of qximageview-shot: one action a line, '#' starts a comment.
//
//   down BUTTON X Y            press (BUTTON: left, right or middle)
//   up BUTTON X Y              release
//   move X Y                   move with whatever is held
//   click BUTTON X Y           press and release
//   dblclick X Y               a left double-click: press, release, the double press, release
//   drag BUTTON X1 Y1 X2 Y2 [STEPS]
//                              press, STEPS moves along the line (default 1), release
//   key down|up shift|ctrl|alt a modifier key held or let go
//   wheel X Y DELTA            a wheel turn, 120 a notch, positive away from the user
//   set PROPERTY VALUE         a view property by its name (any case): true/false or a number
//
// Coordinates are client coordinates of the window or widget. The script is checked whole
// before anything runs: a press of a button that is already down, a release of one that is
// not, and a key pressed twice are errors too, since no mouse or keyboard can send them.

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

#include "qximageview/platform/controls/Mouse.h"
#include "qximageview/platform/graphics/Types.h"
#include "qximageview/view/QX_ImageEffectView.h"

namespace qx::shot {

enum class TActionKind { Down, Up, Move, Click, DblClick, Drag, KeyDown, KeyUp, Wheel, Set };

// The modifier keys, as they appear in a shift set.
enum class TKey { Shift, Ctrl, Alt };

struct TAction {
  int Line = 0;
  TActionKind Kind = TActionKind::Move;
  TMouseButton Button = mbLeft;
  TPoint Point;  // down, up, move, click, dblclick, wheel; the start of a drag
  TPoint End;    // the end of a drag
  int32_t Steps = 1;
  TKey Key = TKey::Shift;
  int32_t Delta = 0;
  std::string Property;  // as the view names it
  int64_t Value = 0;     // booleans as 0 and 1
};

// A line that is not a valid action; what() is "line N: reason".
class EScriptError : public std::runtime_error {
 public:
  EScriptError(int line, const std::string& reason)
      : std::runtime_error("line " + std::to_string(line) + ": " + reason), Line(line) {}
  int Line;
};

// The most moves one drag may make: a script cannot ask for an endless run.
constexpr int32_t kMaxDragSteps = 100000;

std::vector<TAction> ParseScript(std::istream& in);

// The point of move k of a drag (1 <= k <= steps): k / steps of the way, rounded to the nearest
// pixel (halves away from the start).
TPoint DragPoint(const TAction& drag, int32_t k);

// Sets the view property the action names.
void ApplyProperty(TQXImageEffectView& view, const TAction& set);

}  // namespace qx::shot
