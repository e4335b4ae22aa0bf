#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "qximageview/view/QX_ImageEffectView.h"
#include "tests/CaseNames.h"
#include "tools/shot/ShotScript.h"

namespace qx::shot {
namespace {

using test::PrintTo;

std::vector<TAction> Parse(const std::string& text) {
  std::istringstream in(text);
  return ParseScript(in);
}

TEST(ShotScript, ReadsEveryActionWithCommentsBlankLinesAndAnyCase) {
  const std::vector<TAction> a = Parse(
      "# a comment line\n"
      "\n"
      "down left 10 20   # pressed\n"
      "  MOVE\t-5 +7\r\n"
      "up Left 11 21\n"
      "click right 1 2\n"
      "dblclick 3 4\n"
      "drag middle 0 0 10 20 4\n"
      "drag left 5 6 7 8\n"
      "key down shift\n"
      "key up SHIFT\n"
      "wheel 30 40 -120\n"
      "set cropmode TRUE\n"
      "set BorderWidth -3\n"
      "set PixelGridThreshold 2\n");
  ASSERT_EQ(a.size(), 13u);
  EXPECT_EQ(a[0].Kind, TActionKind::Down);
  EXPECT_EQ(a[0].Line, 3);
  EXPECT_EQ(a[0].Button, mbLeft);
  EXPECT_EQ(a[0].Point, (TPoint{10, 20}));
  EXPECT_EQ(a[1].Kind, TActionKind::Move);
  EXPECT_EQ(a[1].Point, (TPoint{-5, 7}));
  EXPECT_EQ(a[2].Kind, TActionKind::Up);
  EXPECT_EQ(a[3].Kind, TActionKind::Click);
  EXPECT_EQ(a[3].Button, mbRight);
  EXPECT_EQ(a[4].Kind, TActionKind::DblClick);
  EXPECT_EQ(a[4].Button, mbLeft);
  EXPECT_EQ(a[5].Kind, TActionKind::Drag);
  EXPECT_EQ(a[5].Button, mbMiddle);
  EXPECT_EQ(a[5].End, (TPoint{10, 20}));
  EXPECT_EQ(a[5].Steps, 4);
  EXPECT_EQ(a[6].Steps, 1);
  EXPECT_EQ(a[7].Kind, TActionKind::KeyDown);
  EXPECT_EQ(a[7].Key, TKey::Shift);
  EXPECT_EQ(a[8].Kind, TActionKind::KeyUp);
  EXPECT_EQ(a[9].Kind, TActionKind::Wheel);
  EXPECT_EQ(a[9].Delta, -120);
  EXPECT_EQ(a[10].Property, "CropMode");
  EXPECT_EQ(a[10].Value, 1);
  EXPECT_EQ(a[11].Value, -3);
  EXPECT_EQ(a[12].Line, 15);
}

struct BadLine {
  const char* name;
  const char* script;
  const char* message;
};

class ShotScriptErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(ShotScriptErrors, NameTheLineAndTheReason) {
  try {
    Parse(GetParam().script);
    FAIL() << "accepted";
  } catch (const EScriptError& e) {
    EXPECT_STREQ(e.what(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ShotScriptErrors,
    ::testing::Values(
        BadLine{"UnknownAction", "move 1 1\njump 1 2\n",
                "line 2: unknown action 'jump' (down, up, move, click, dblclick, drag, key, wheel "
                "or set)"},
        BadLine{"MissingCoordinate", "down left 10\n", "line 1: missing Y"},
        BadLine{"NotANumber", "move 1 2x\n", "line 1: Y '2x' is not a whole number"},
        BadLine{"NotANumberAtAll", "move a 2\n", "line 1: X 'a' is not a whole number"},
        BadLine{"FractionalCoordinate", "move 1.5 2\n", "line 1: X '1.5' is not a whole number"},
        BadLine{"CoordinateTooLarge", "move 2147483648 0\n",
                "line 1: X '2147483648' is out of range (-2147483648 to 2147483647)"},
        BadLine{"HugeCoordinate", "move 99999999999999999999 0\n",
                "line 1: X '99999999999999999999' is out of range (-2147483648 to 2147483647)"},
        BadLine{"UnknownButton", "click back 1 2\n",
                "line 1: unknown button 'back' (left, right or middle)"},
        BadLine{"TrailingWord", "move 1 2 3\n", "line 1: unexpected '3' at the end of the line"},
        BadLine{"DoubleClickTakesNoButton", "dblclick left 1 2\n",
                "line 1: X 'left' is not a whole number"},
        BadLine{"ZeroSteps", "drag left 0 0 5 5 0\n",
                "line 1: STEPS '0' is out of range (1 to 100000)"},
        BadLine{"TooManySteps", "drag left 0 0 5 5 100001\n",
                "line 1: STEPS '100001' is out of range (1 to 100000)"},
        BadLine{"PressedTwice", "down left 1 1\nmove 2 2\ndown left 3 3\n",
                "line 3: the left button is already down"},
        BadLine{"ReleasedUnpressed", "up right 1 1\n", "line 1: the right button is not down"},
        BadLine{"ClickWhileHeld", "down middle 1 1\nclick middle 1 1\n",
                "line 2: the middle button is already down"},
        BadLine{"DragWhileHeld", "down left 1 1\ndrag left 1 1 9 9\n",
                "line 2: the left button is already down"},
        BadLine{"KeyDownTwice", "key down ctrl\nkey down ctrl\n", "line 2: ctrl is already down"},
        BadLine{"KeyUpUnpressed", "key up alt\n", "line 1: alt is not down"},
        BadLine{"UnknownKey", "key down meta\n", "line 1: unknown key 'meta' (shift, ctrl or alt)"},
        BadLine{"KeyWithoutDirection", "key shift\n",
                "line 1: expected down or up after key, not 'shift'"},
        BadLine{"UnknownProperty", "set Zoom 2\n",
                "line 1: unknown property 'Zoom' (AutoSize, ShowBorder, KeepAspect, BorderWidth, "
                "CropMode, ForceRepaint, DblClkEnable, UseOriginalBitmap, PixelGrid, "
                "PixelGridThreshold)"},
        BadLine{"BooleanAsNumber", "set CropMode 1\n",
                "line 1: CropMode takes true or false, not '1'"},
        BadLine{"MissingValue", "set CropMode\n", "line 1: missing VALUE"},
        BadLine{"ThresholdTooSmall", "set PixelGridThreshold 1\n",
                "line 1: VALUE '1' is out of range (2 to 2147483647)"},
        BadLine{"WheelWithoutDelta", "wheel 1 2\n", "line 1: missing DELTA"},
        BadLine{"CommentDoesNotHideAnError", "# fine\nmove 1 # 2\n", "line 2: missing Y"}),
    test::CaseName());

TEST(ShotScript, DragMovesAlongTheLineAndEndsOnItsEnd) {
  const TAction drag = Parse("drag left 0 10 10 0 4\n")[0];
  EXPECT_EQ(DragPoint(drag, 1), (TPoint{3, 7}));  // 2.5 and 7.5: halves away from the start
  EXPECT_EQ(DragPoint(drag, 2), (TPoint{5, 5}));
  EXPECT_EQ(DragPoint(drag, 4), (TPoint{10, 0}));
  const TAction wide = Parse("drag right -2147483648 0 2147483647 0 3\n")[0];
  EXPECT_EQ(DragPoint(wide, 3), (TPoint{2147483647, 0}));
}

TEST(ShotScript, PropertiesReachTheView) {
  TQXImageEffectView view(nullptr);
  for (const TAction& a : Parse("set CropMode true\nset BorderWidth 3\nset PixelGrid true\n"
                                "set PixelGridThreshold 5\nset forcerepaint false\n"))
    ApplyProperty(view, a);
  EXPECT_TRUE(view.CropMode());
  EXPECT_EQ(view.BorderWidth(), 3);
  EXPECT_TRUE(view.PixelGrid());
  EXPECT_EQ(view.PixelGridThreshold(), 5);
  EXPECT_FALSE(view.ForceRepaint());
}

}  // namespace
}  // namespace qx::shot
