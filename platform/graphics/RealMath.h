#pragma once

#include <cstdint>

#include "qximageview/CoreExport.h"

/// @file
/// Real arithmetic of the system: extended precision (long double), rounding half to even,
/// and the floating-point errors raised explicitly so that no hardware trap setting matters.

/// The image view control, the layers under it (pixels, controls, forms) and its Qt widget.
namespace qx {

/// The real type of all computations: long double (80-bit extended on x86).
using Extended = long double;

/// a / b. Zero by zero (or an infinity by an infinity) raises EInvalidOp, any other
/// division by zero EZeroDivide, a finite quotient too large for extended EOverflow.
QX_CORE_EXPORT Extended Divide(Extended a, Extended b);

/// a * b, raising EInvalidOp for zero times infinity and EOverflow when finite operands
/// overflow.
QX_CORE_EXPORT Extended Multiply(Extended a, Extended b);

/// Nearest integer, an exact half to the even neighbour, kept in extended precision.
/// Not-a-number stays not-a-number.
QX_CORE_EXPORT Extended RoundHalfEven(Extended x);

/// Round half to even into an integer type; EInvalidOp when x is not finite or the
/// result does not fit.
QX_CORE_EXPORT int64_t Round(Extended x);
/// Round half to even into 32 bits, raising like Round.
QX_CORE_EXPORT int32_t RoundToInt32(Extended x);

/// Storing a value into a double or a float: EOverflow when a finite value lies beyond
/// the target's range after rounding. Not-a-number and infinities pass unchanged.
QX_CORE_EXPORT double ToDouble(Extended x);
/// Storing into a float, raising like ToDouble.
QX_CORE_EXPORT float ToSingle(Extended x);

/// a × b ÷ c from the exact 64-bit product, rounded half away from zero: the scaling of sizes
/// and positions from one pixel density to another. -1 when c is 0 or the result does not fit
/// in 32 bits.
QX_CORE_EXPORT int32_t MulDiv(int32_t a, int32_t b, int32_t c);

}  // namespace qx
