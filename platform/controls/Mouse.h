#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>

namespace qx {

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

// A set of keys and buttons; sets compare by exact equality.
class TShiftState {
 public:
  constexpr TShiftState() = default;
  constexpr TShiftState(std::initializer_list<TShiftStateItem> items) {
    for (TShiftStateItem i : items) FBits = static_cast<uint8_t>(FBits | Bit(i));
  }
  constexpr bool Contains(TShiftStateItem i) const { return (FBits & Bit(i)) != 0; }
  constexpr TShiftState operator+(TShiftState other) const { return FromBits(FBits | other.FBits); }
  constexpr TShiftState operator-(TShiftState other) const {
    return FromBits(FBits & ~other.FBits);
  }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr uint8_t Bits() const { return FBits; }
  friend constexpr bool operator==(TShiftState, TShiftState) = default;

 private:
  static constexpr uint8_t Bit(TShiftStateItem i) { return static_cast<uint8_t>(1u << i); }
  static constexpr TShiftState FromBits(int bits) {
    TShiftState s;
    s.FBits = static_cast<uint8_t>(bits);
    return s;
  }
  uint8_t FBits = 0;
};

std::ostream& operator<<(std::ostream& os, TShiftState s);
std::ostream& operator<<(std::ostream& os, TMouseButton b);

}  // namespace qx
