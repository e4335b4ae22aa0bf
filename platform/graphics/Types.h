#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include "qximageview/CoreExport.h"

namespace qx {

/// A coordinate formed in 64 bits, saturated to the 32-bit range instead of wrapping: sums of
/// coordinates and unchecked sizes may leave it.
constexpr int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

/// A point in pixels: X to the right, Y downwards.
struct QX_CORE_EXPORT TPoint {
  int32_t X = 0;  ///< The horizontal coordinate.
  int32_t Y = 0;  ///< The vertical coordinate.
  /// Whether both coordinates are equal.
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

/// A rectangle in pixels, half-open: Left and Top inside, Right and Bottom outside. Right <= Left
/// or Bottom <= Top makes it empty.
struct QX_CORE_EXPORT TRect {
  int32_t Left = 0;    ///< The left edge, inside.
  int32_t Top = 0;     ///< The top edge, inside.
  int32_t Right = 0;   ///< The right edge, outside.
  int32_t Bottom = 0;  ///< The bottom edge, outside.
  /// Whether all four edges are equal (two empty rectangles may differ).
  friend bool operator==(const TRect&, const TRect&) = default;

  /// Right - Left, negative for an inverted rectangle.
  /// Widths of 32-bit rectangles can pass 32 bits, so they are 64-bit.
  int64_t Width() const { return int64_t{Right} - Left; }
  /// Bottom - Top, negative for an inverted rectangle; 64-bit like Width.
  int64_t Height() const { return int64_t{Bottom} - Top; }
  /// Whether it holds no pixel.
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
};

/// The point (x, y).
inline TPoint Point(int32_t x, int32_t y) {
  return TPoint{x, y};
}
/// The rectangle with these edges, taken as they are.
inline TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return TRect{left, top, right, bottom};
}

/// Half-open: the right and bottom edges are outside.
inline bool PtInRect(const TRect& r, const TPoint& p) {
  return r.Left <= p.X && p.X < r.Right && r.Top <= p.Y && p.Y < r.Bottom;
}

/// The rectangle spanned by two corners in any order; the larger coordinates become the outside
/// edges.
inline TRect NormalizedRect(const TPoint& a, const TPoint& b) {
  return TRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

/// The rectangle with its edges swapped where Right < Left or Bottom < Top.
inline TRect NormalizedRect(const TRect& r) {
  return NormalizedRect(TPoint{r.Left, r.Top}, TPoint{r.Right, r.Bottom});
}

/// The common part of two rectangles; an empty result is (0, 0, 0, 0).
inline TRect IntersectRect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  return r.IsEmpty() ? TRect{} : r;
}

/// Appends the parts of a that b does not cover (at most four, none empty).
inline void SubtractRect(const TRect& a, const TRect& b, std::vector<TRect>& out) {
  const TRect i = IntersectRect(a, b);
  if (i.IsEmpty()) {
    out.push_back(a);
    return;
  }
  const TRect pieces[] = {{a.Left, a.Top, a.Right, i.Top},
                          {a.Left, i.Bottom, a.Right, a.Bottom},
                          {a.Left, i.Top, i.Left, i.Bottom},
                          {i.Right, i.Top, a.Right, i.Bottom}};
  for (const TRect& p : pieces) {
    if (!p.IsEmpty()) out.push_back(p);
  }
}

/// The smallest rectangle holding both; an empty operand does not count.
inline TRect UnionRect(const TRect& a, const TRect& b) {
  if (a.IsEmpty()) return b.IsEmpty() ? TRect{} : b;
  if (b.IsEmpty()) return a;
  return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
               std::max(a.Bottom, b.Bottom)};
}

/// The rectangle moved by dx, dy pixels; sides that would pass the 32-bit range stop at it.
inline TRect OffsetRect(const TRect& r, int32_t dx, int32_t dy) {
  return TRect{Clamp32(int64_t{r.Left} + dx), Clamp32(int64_t{r.Top} + dy),
               Clamp32(int64_t{r.Right} + dx), Clamp32(int64_t{r.Bottom} + dy)};
}

/// Writes "(x, y)", for test messages.
inline std::ostream& operator<<(std::ostream& os, const TPoint& p) {
  return os << '(' << p.X << ", " << p.Y << ')';
}
/// Writes "(left, top, right, bottom)", for test messages.
inline std::ostream& operator<<(std::ostream& os, const TRect& r) {
  return os << '(' << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ')';
}

}  // namespace qx
