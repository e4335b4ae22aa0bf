#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/platform/graphics/RealMath.h"
#include "qximageview/platform/graphics/Types.h"
#include "tests/CaseNames.h"
#include "tests/platform/graphics/TestPictures.h"

namespace qx {
namespace {

using test::PrintTo;
using test::Raises;

constexpr Extended kInf = std::numeric_limits<Extended>::infinity();
constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
const Extended kTwo62 = std::ldexp(Extended{1}, 62);
const std::string kInvalidOp = "Invalid floating point operation";
const std::string kZeroDivide = "Floating point division by zero";
const std::string kOverflow = "Floating point overflow";

// ---- Rounding -----------------------------------------------------------------------------

struct RoundCase {
  const char* name;
  Extended value;
  Extended rounded;
};

// Near 2^62 a long double still holds halves (64-bit significand), so ties must go to even
// there too, where a double-based rounding would already be off.
const RoundCase kRoundCases[] = {
    {"ZeroPointFiveGoesToZero", 0.5L, 0},
    {"OnePointFiveGoesToTwo", 1.5L, 2},
    {"TwoPointFiveGoesToTwo", 2.5L, 2},
    {"ThreePointFiveGoesToFour", 3.5L, 4},
    {"MinusZeroPointFiveGoesToZero", -0.5L, 0},
    {"MinusOnePointFiveGoesToMinusTwo", -1.5L, -2},
    {"MinusTwoPointFiveGoesToMinusTwo", -2.5L, -2},
    {"HundredFiftySevenPointFiveGoesToEven", 157.5L, 158},
    {"JustBelowHalfGoesDown", 2.4999999L, 2},
    {"JustAboveHalfGoesUp", 2.5000001L, 3},
    {"NegativeJustAboveHalfGoesAway", -2.5000001L, -3},
    {"IntegerStays", 7, 7},
    {"NearTwoTo62EvenHalfGoesDown", kTwo62 + 0.5L, kTwo62},
    {"NearTwoTo62OddHalfGoesUp", kTwo62 + 1.5L, kTwo62 + 2},
    {"NearTwoTo62SecondEvenHalfGoesDown", kTwo62 + 2.5L, kTwo62 + 2},
    {"NearMinusTwoTo62HalfGoesToEven", -kTwo62 - 1.5L, -kTwo62 - 2},
};

class RoundHalfEvenTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundHalfEvenTest, RoundsToNearestTiesToEven) {
  const RoundCase& c = GetParam();
  EXPECT_EQ(RoundHalfEven(c.value), c.rounded);
  EXPECT_EQ(Round(c.value), static_cast<int64_t>(c.rounded));
  if (std::fabs(c.rounded) < 2147483647) {
    EXPECT_EQ(RoundToInt32(c.value), static_cast<int32_t>(c.rounded));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RoundHalfEvenTest, ::testing::ValuesIn(kRoundCases),
                         test::CaseName());

// The rounding mode left by other code changes no result; in the default mode a small negative
// value rounds to a plain zero, as it always did.
TEST(RoundHalfEvenTest, EveryRoundingModeRoundsAlike) {
  struct ModeScope {
    explicit ModeScope(int mode) : before(std::fegetround()) { std::fesetround(mode); }
    ~ModeScope() { std::fesetround(before); }
    int before;
  };
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    const ModeScope scope(mode);
    for (const RoundCase& c : kRoundCases) {
      EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.name << " in mode " << mode;
      EXPECT_EQ(Round(c.value), static_cast<int64_t>(c.rounded)) << c.name;
    }
    if (mode == FE_TONEAREST) {
      for (const Extended small : {-0.3L, -0.5L, 0.3L, 0.5L})
        EXPECT_FALSE(std::signbit(RoundHalfEven(small))) << small;
    }
    EXPECT_TRUE(std::signbit(RoundHalfEven(-0.0L))) << "mode " << mode;
    EXPECT_EQ(RoundToInt32(-2147483648.5L), INT32_MIN);
    EXPECT_EQ(RoundToInt32(2147483647.4L), INT32_MAX);
  }
}

TEST(RoundHalfEvenTest, NotANumberAndInfinitiesPassThrough) {
  EXPECT_TRUE(std::isnan(RoundHalfEven(kNaN)));
  EXPECT_EQ(RoundHalfEven(kInf), kInf);
  EXPECT_EQ(RoundHalfEven(-kInf), -kInf);
}

struct InvalidRoundCase {
  const char* name;
  Extended value;
};

const InvalidRoundCase kInvalidInt32Cases[] = {
    {"NotANumber", kNaN},
    {"PlusInfinity", kInf},
    {"MinusInfinity", -kInf},
    {"TwoTo31", 2147483648.0L},
    {"HalfAboveMaxRoundsToTwoTo31", 2147483647.5L},
    {"BelowMin", -2147483649.0L},
};

class RoundToInt32InvalidTest : public ::testing::TestWithParam<InvalidRoundCase> {};

TEST_P(RoundToInt32InvalidTest, RaisesInvalidOp) {
  const Extended value = GetParam().value;
  EXPECT_TRUE(Raises<EInvalidOp>([value] { RoundToInt32(value); }, kInvalidOp));
}

INSTANTIATE_TEST_SUITE_P(Table, RoundToInt32InvalidTest, ::testing::ValuesIn(kInvalidInt32Cases),
                         test::CaseName());

TEST(RoundToInt32Test, ReachesBothEndsOfTheRange) {
  EXPECT_EQ(RoundToInt32(2147483647.4L), INT32_MAX);
  // -2^31 - 0.5 ties to the even -2^31, which still fits.
  EXPECT_EQ(RoundToInt32(-2147483648.5L), INT32_MIN);
}

TEST(RoundTest, SixtyFourBitRangeEnds) {
  const Extended two63 = std::ldexp(Extended{1}, 63);
  EXPECT_EQ(Round(-two63), INT64_MIN);
  EXPECT_EQ(Round(two63 - 1), INT64_MAX);
  EXPECT_TRUE(Raises<EInvalidOp>([&] { Round(two63); }, kInvalidOp));
  EXPECT_TRUE(Raises<EInvalidOp>([] { Round(kNaN); }, kInvalidOp));
  EXPECT_TRUE(Raises<EInvalidOp>([] { Round(-kInf); }, kInvalidOp));
}

// ---- Division and multiplication ----------------------------------------------------------

TEST(DivideTest, DivisionByZeroErrorsAndMessages) {
  EXPECT_TRUE(Raises<EZeroDivide>([] { Divide(1, 0); }, kZeroDivide));
  EXPECT_TRUE(Raises<EZeroDivide>([] { Divide(-3.5L, 0); }, kZeroDivide));
  EXPECT_TRUE(Raises<EZeroDivide>([] { Divide(kInf, 0); }, kZeroDivide));
  EXPECT_TRUE(Raises<EInvalidOp>([] { Divide(0, 0); }, kInvalidOp));
  EXPECT_TRUE(Raises<EInvalidOp>([] { Divide(-0.0L, 0); }, kInvalidOp));
  EXPECT_TRUE(Raises<EInvalidOp>([] { Divide(kInf, -kInf); }, kInvalidOp));
}

TEST(DivideTest, OverflowAndOrdinaryQuotients) {
  const Extended max = std::numeric_limits<Extended>::max();
  EXPECT_TRUE(Raises<EOverflow>([&] { Divide(max, 0.5L); }, kOverflow));
  EXPECT_EQ(Divide(1, 4), 0.25L);
  EXPECT_EQ(Divide(-9, 3), -3);
  EXPECT_EQ(Divide(kInf, 2), kInf);
  // Underflow passes silently.
  EXPECT_EQ(Divide(std::numeric_limits<Extended>::denorm_min(), 4), 0);
}

TEST(MultiplyTest, InvalidAndOverflow) {
  const Extended max = std::numeric_limits<Extended>::max();
  EXPECT_TRUE(Raises<EInvalidOp>([] { Multiply(0, kInf); }, kInvalidOp));
  EXPECT_TRUE(Raises<EInvalidOp>([] { Multiply(-kInf, 0); }, kInvalidOp));
  EXPECT_TRUE(Raises<EOverflow>([&] { Multiply(max, -2); }, kOverflow));
  EXPECT_EQ(Multiply(kInf, 2), kInf);
  EXPECT_EQ(Multiply(1.5L, 4), 6);
}

// ---- Narrowing conversions ----------------------------------------------------------------

TEST(ToDoubleTest, OverflowsOnlyWhenRoundingPassesTheRange) {
  const Extended max = DBL_MAX;
  // One ulp of DBL_MAX is 2^971: below half an ulp rounds back to DBL_MAX, a tie rounds up
  // (DBL_MAX's significand is odd) and overflows.
  EXPECT_EQ(ToDouble(max + std::ldexp(Extended{1}, 969)), DBL_MAX);
  EXPECT_TRUE(Raises<EOverflow>([&] { ToDouble(max + std::ldexp(Extended{1}, 970)); }, kOverflow));
  EXPECT_TRUE(Raises<EOverflow>([&] { ToDouble(max * 2); }, kOverflow));
  EXPECT_TRUE(Raises<EOverflow>([&] { ToDouble(-max * 2); }, kOverflow));
  EXPECT_TRUE(Raises<EOverflow>([] { ToDouble(std::numeric_limits<Extended>::max()); }, kOverflow));
}

TEST(ToDoubleTest, InfinitiesNotANumberAndUnderflowPass) {
  EXPECT_EQ(ToDouble(kInf), std::numeric_limits<double>::infinity());
  EXPECT_EQ(ToDouble(-kInf), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(ToDouble(kNaN)));
  EXPECT_EQ(ToDouble(std::ldexp(Extended{1}, -2000)), 0.0);
  EXPECT_EQ(ToDouble(0.25L), 0.25);
}

TEST(ToSingleTest, OverflowsOnlyWhenRoundingPassesTheRange) {
  const Extended max = FLT_MAX;
  // One ulp of FLT_MAX is 2^104.
  EXPECT_EQ(ToSingle(max + std::ldexp(Extended{1}, 102)), FLT_MAX);
  EXPECT_TRUE(Raises<EOverflow>([&] { ToSingle(max + std::ldexp(Extended{1}, 103)); }, kOverflow));
  EXPECT_TRUE(Raises<EOverflow>([] { ToSingle(1e39L); }, kOverflow));
  EXPECT_TRUE(Raises<EOverflow>([] { ToSingle(-1e39L); }, kOverflow));
  EXPECT_TRUE(Raises<EOverflow>([] { ToSingle(Extended{DBL_MAX}); }, kOverflow));
}

TEST(ToSingleTest, InfinitiesNotANumberAndUnderflowPass) {
  EXPECT_EQ(ToSingle(kInf), std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(ToSingle(kNaN)));
  EXPECT_EQ(ToSingle(1e-50L), 0.0f);
  EXPECT_EQ(ToSingle(150.0L), 150.0f);
}

// ---- Scaling by a ratio -------------------------------------------------------------------

struct MulDivCase {
  const char* name;
  int32_t a, b, c;
  int32_t result;
};

constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();

const MulDivCase kMulDivCases[] = {
    {"ExactQuotient", 12, 96, 96, 12},
    {"ScalesUpByADensity", 13, 144, 96, 20},  // 19.5: a half goes away from zero
    {"BelowAHalfGoesDown", 5, 96, 144, 3},    // 3.333…
    {"NegativeHalfGoesAwayFromZero", -13, 144, 96, -20},
    {"NegativeDivisorHalfGoesAwayFromZero", 13, 144, -96, -20},
    {"BothNegativeIsPositive", -13, 144, -96, 20},
    {"ZeroStaysZeroWithANegativeDivisor", 0, 5, -3, 0},
    {"ProductPastThirtyTwoBitsIsExact", 100000, 100000, 400000, 25000},
    {"LargestOperandsScaleBackToTheMaximum", kMax32, kMax32, kMax32, kMax32},
    {"SmallestOperandsScaleBackToTheMinimum", kMin32, kMin32, kMin32, kMin32},
    {"DivisionByZeroIsMinusOne", 5, 7, 0, -1},
    {"QuotientPastTheMaximumIsMinusOne", kMax32, 2, 1, -1},
    {"QuotientPastTheMinimumIsMinusOne", kMin32, 2, 1, -1},
    {"MinimumDividedByMinusOneIsMinusOne", kMin32, 1, -1, -1},
};

class MulDivTest : public ::testing::TestWithParam<MulDivCase> {};

TEST_P(MulDivTest, RoundsTheExactQuotientHalfAwayFromZero) {
  const MulDivCase& c = GetParam();
  EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result);
}

INSTANTIATE_TEST_SUITE_P(Table, MulDivTest, ::testing::ValuesIn(kMulDivCases), test::CaseName());

TEST(Clamp32Test, SaturatesAtBothEndsInsteadOfWrapping) {
  EXPECT_EQ(Clamp32(int64_t{kMax32} + 1), kMax32);
  EXPECT_EQ(Clamp32(int64_t{kMin32} - 1), kMin32);
  EXPECT_EQ(Clamp32(std::numeric_limits<int64_t>::min()), kMin32);
  EXPECT_EQ(Clamp32(-7), -7);
}

}  // namespace
}  // namespace qx
