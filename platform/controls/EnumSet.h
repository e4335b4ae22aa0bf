#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace qx {

/// A small set of the values of an enumeration (each below the bit count of Bits); sets compare
/// by exact equality.
template <typename Item, typename Bits = uint32_t>
class TEnumSet {
  static_assert(std::is_enum_v<Item> && std::is_unsigned_v<Bits>);

 public:
  /// The empty set.
  constexpr TEnumSet() = default;
  /// The set of the items listed (repetitions count once).
  constexpr TEnumSet(std::initializer_list<Item> items) {
    for (Item i : items) FBits = static_cast<Bits>(FBits | Bit(i));
  }
  /// Whether the item is in the set.
  constexpr bool Contains(Item i) const { return (FBits & Bit(i)) != 0; }
  /// Whether the set holds no item.
  constexpr bool Empty() const { return FBits == 0; }
  /// The union of both sets.
  constexpr TEnumSet operator+(TEnumSet other) const { return FromBits(FBits | other.FBits); }
  /// This set without the items of other.
  constexpr TEnumSet operator-(TEnumSet other) const { return FromBits(FBits & ~other.FBits); }
  /// This set with the item added.
  constexpr TEnumSet operator+(Item i) const { return FromBits(FBits | Bit(i)); }
  /// This set with the item taken out.
  constexpr TEnumSet operator-(Item i) const { return FromBits(FBits & ~Bit(i)); }
  /// Whether both sets hold exactly the same items.
  friend constexpr bool operator==(TEnumSet, TEnumSet) = default;

 private:
  static constexpr Bits Bit(Item i) { return static_cast<Bits>(Bits{1} << i); }
  static constexpr TEnumSet FromBits(unsigned long long bits) {
    TEnumSet s;
    s.FBits = static_cast<Bits>(bits);
    return s;
  }
  Bits FBits = 0;
};

}  // namespace qx
