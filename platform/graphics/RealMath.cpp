#include "qximageview/platform/graphics/RealMath.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include "qximageview/platform/graphics/Exceptions.h"

namespace qx {

Extended Divide(Extended a, Extended b) {
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<Extended>::quiet_NaN();
  if (b == 0) {
    if (a == 0) throw EInvalidOp();
    throw EZeroDivide();
  }
  if (std::isinf(a) && std::isinf(b)) throw EInvalidOp();
  const Extended q = a / b;
  if (std::isinf(q) && !std::isinf(a)) throw EOverflow();
  return q;
}

Extended Multiply(Extended a, Extended b) {
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<Extended>::quiet_NaN();
  if ((a == 0 && std::isinf(b)) || (b == 0 && std::isinf(a))) throw EInvalidOp();
  const Extended p = a * b;
  if (std::isinf(p) && !std::isinf(a) && !std::isinf(b)) throw EOverflow();
  return p;
}

Extended RoundHalfEven(Extended x) {
  // In the default rounding mode the processor's own rounding to an integer ties to even, and
  // costs none of the two rounding-mode switches of each floor (a pan step rounds a few times).
  // The zero of a small negative value is a plain zero, as below.
  if (std::fegetround() == FE_TONEAREST) {
    const Extended r = std::rint(x);
    return r == 0 && x != 0 ? 0.0L : r;
  }
  if (!std::isfinite(x)) return x;
  const Extended lower = std::floor(x);
  const Extended fraction = x - lower;  // exact: both lie within one binade step of x
  if (fraction > 0.5L) return lower + 1;
  if (fraction < 0.5L) return lower;
  return std::fmod(lower, 2.0L) == 0 ? lower : lower + 1;
}

int64_t Round(Extended x) {
  const Extended r = RoundHalfEven(x);
  // 2^63 is exactly representable; every long double below it converts without loss.
  constexpr Extended kLimit = 9223372036854775808.0L;
  if (!std::isfinite(r) || r >= kLimit || r < -kLimit) throw EInvalidOp();
  // r is whole: converted exactly in any rounding mode, without switching it as a truncation
  // does.
  return static_cast<int64_t>(std::llrint(r));
}

int32_t RoundToInt32(Extended x) {
  const Extended r = RoundHalfEven(x);
  if (!std::isfinite(r) || r > std::numeric_limits<int32_t>::max() ||
      r < std::numeric_limits<int32_t>::min()) {
    throw EInvalidOp();
  }
  return static_cast<int32_t>(std::llrint(r));
}

double ToDouble(Extended x) {
  const double d = static_cast<double>(x);
  if (std::isinf(d) && std::isfinite(x)) throw EOverflow();
  return d;
}

float ToSingle(Extended x) {
  const float f = static_cast<float>(x);
  if (std::isinf(f) && std::isfinite(x)) throw EOverflow();
  return f;
}

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t p = int64_t{a} * b;  // |p| <= 2^62
  const int64_t d = c < 0 ? -int64_t{c} : int64_t{c};
  const int64_t magnitude = ((p < 0 ? -p : p) + d / 2) / d;
  const int64_t q = (p < 0) != (c < 0) ? -magnitude : magnitude;
  if (q < std::numeric_limits<int32_t>::min() || q > std::numeric_limits<int32_t>::max()) return -1;
  return static_cast<int32_t>(q);
}

}  // namespace qx
