#pragma once

// One text for the mouse notifications and events that the window, view and Qt tests record:
//   down(L,[CL],20,30)   a press: the button (L, R or M), the shift set, the point
//   move([R],40,50)      a move
//   up(R,[],40,50)       a release
//   click, dblclick
// A shift set is written as letters in the set's order: S(hift) A(lt) C(trl) L R M D(ouble).

#include <cstdint>
#include <string>
#include <vector>

#include "qximageview/platform/controls/Controls.h"
#include "qximageview/platform/controls/Mouse.h"
#include "qximageview/platform/graphics/Types.h"

namespace qx::test {

inline std::string ShiftLetters(TShiftState s) {
  static const char kLetters[] = "SACLRMD";
  std::string out = "[";
  for (int i = ssShift; i <= ssDouble; ++i)
    if (s.Contains(static_cast<TShiftStateItem>(i))) out += kLetters[i];
  return out + "]";
}

inline std::string PointText(TPoint p) {
  return std::to_string(p.X) + "," + std::to_string(p.Y);
}

// what is "down" or "up".
inline std::string ButtonEventText(const char* what, TMouseButton b, TShiftState s, TPoint p) {
  return std::string(what) + "(" + "LRM"[b] + "," + ShiftLetters(s) + "," + PointText(p) + ")";
}

inline std::string MoveEventText(TShiftState s, TPoint p) {
  return "move(" + ShiftLetters(s) + "," + PointText(p) + ")";
}

// Appends the control's published mouse events and clicks to log.
inline void RecordEvents(TControl& control, std::vector<std::string>& log) {
  control.OnMouseDown = [&log](TComponent*, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
    log.push_back(ButtonEventText("down", b, s, TPoint{x, y}));
  };
  control.OnMouseMove = [&log](TComponent*, TShiftState s, int32_t x, int32_t y) {
    log.push_back(MoveEventText(s, TPoint{x, y}));
  };
  control.OnMouseUp = [&log](TComponent*, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
    log.push_back(ButtonEventText("up", b, s, TPoint{x, y}));
  };
  control.OnClick = [&log](TComponent*) { log.push_back("click"); };
}

// A control or window that notes each mouse notification and click it receives, then passes it
// on to the base, so that the published events fire.
template <class Base>
class TRecording : public Base {
 public:
  using Base::Base;

  // The notes, in the order received, unless Noted sends them elsewhere.
  std::vector<std::string> Calls;

  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override {
    Noted(ButtonEventText("down", button, shift, TPoint{x, y}));
    Base::MouseDown(button, shift, x, y);
  }
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override {
    Noted(MoveEventText(shift, TPoint{x, y}));
    Base::MouseMove(shift, x, y);
  }
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override {
    Noted(ButtonEventText("up", button, shift, TPoint{x, y}));
    Base::MouseUp(button, shift, x, y);
  }
  void Click() override {
    Noted("click");
    Base::Click();
  }
  void DblClick() override {
    Noted("dblclick");
    Base::DblClick();
  }

 protected:
  virtual void Noted(const std::string& note) { Calls.push_back(note); }
};

}  // namespace qx::test
