// The view's gestures, driven through the window's mouse routing as message sequences. After
// each step the test compares the parts of the state that the step names.
//
// The view is the demo's, 201 x 305 with a 7-pixel border, showing a 315 x 415 picture: the
// picture area is (0, 0, 194, 298), the corner square (194, 298, 201, 305), and one pixel of
// pointer travel pans 315 / 194 display pixels across and 415 / 298 down. The largest scroll
// position is (121, 117).

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qximageview/platform/controls/Mouse.h"
#include "qximageview/platform/controls/Screen.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/view/QX_ImageEffectView.h"
#include "tests/CaseNames.h"
#include "tests/MemoryLimitScope.h"
#include "tests/view/ExpectedFrame.h"
#include "tests/view/ViewTestSupport.h"

namespace qx {
namespace {

using test::PrintTo;
using testing_support::MakePicture;
using testing_support::PointText;
using testing_support::RectText;
using testing_support::ShiftLetters;
using testing_support::ViewOnWindow;
using namespace testing_support::frames;

// A view on a window with recorded events, driven by one-line commands in view coordinates:
//   press|dbl|release L|R|M x,y [+shift] [+ctrl] [+alt]     move x,y [+...]     cancel     paint
//   crop|force|border on|off     bw N     zoom l,t,r,b (ZoomToRect, then a paint)
//   limit BYTES (the bitmap memory limit)
// The buttons in a message's shift set are those held after it, as a real mouse gives them.
class GestureDriver {
 public:
  GestureDriver() { testing_support::RecordEvents(view, Events); }

  // Runs one command; returns the message of an error it raised, or "-".
  std::string Run(const std::string& command) {
    std::istringstream in(command);
    std::string verb, arg, where;
    in >> verb >> arg;
    const bool isButton = verb == "press" || verb == "dbl" || verb == "release";
    if (isButton) in >> where;
    TShiftState modifiers;
    for (std::string extra; in >> extra;) {
      if (extra == "+shift") modifiers = modifiers + TShiftState{ssShift};
      if (extra == "+ctrl") modifiers = modifiers + TShiftState{ssCtrl};
      if (extra == "+alt") modifiers = modifiers + TShiftState{ssAlt};
    }
    try {
      if (isButton) {
        const TMouseButton b = arg == "L" ? mbLeft : arg == "R" ? mbRight : mbMiddle;
        const TShiftStateItem held = b == mbLeft ? ssLeft : b == mbRight ? ssRight : ssMiddle;
        if (verb == "release") {
          Held = Held - TShiftState{held};
          window.MouseRelease(b, Held + modifiers, OnWindow(where));
        } else {
          Held = Held + TShiftState{held};
          window.MousePress(b, Held + modifiers, OnWindow(where), verb == "dbl");
        }
      } else if (verb == "move") {
        window.MouseMoveTo(Held + modifiers, OnWindow(arg));
      } else if (verb == "cancel") {
        window.CancelMode();
      } else if (verb == "paint") {
        host.RunPaintCycle();
      } else if (verb == "crop") {
        view.SetCropMode(arg == "on");
      } else if (verb == "force") {
        view.SetForceRepaint(arg == "on");
      } else if (verb == "border") {
        view.SetShowBorder(arg == "on");
      } else if (verb == "bw") {
        view.SetBorderWidth(std::stoi(arg));
      } else if (verb == "zoom") {
        TRect r;
        char c;
        std::istringstream(arg) >> r.Left >> c >> r.Top >> c >> r.Right >> c >> r.Bottom;
        view.ZoomToRect(r);
        host.RunPaintCycle();
      } else if (verb == "limit") {
        TBitmap::SetMemoryLimit(std::stoll(arg));
      } else {
        ADD_FAILURE() << "unknown command " << command;
      }
    } catch (const Exception& e) {
      return e.Message();
    }
    return "-";
  }

  // The value of one named part of the state.
  std::string Value(const std::string& key) const {
    if (key == "mode") {
      static const char* const kModes[] = {"none", "pan", "zoom", "crop"};
      return kModes[view.MouseMode()];
    }
    if (key == "start") return PointText(view.StartPos());
    if (key == "last") return PointText(view.LastPos());
    if (key == "scroll") return PointText(view.ScrollPos());
    if (key == "select") return RectText(view.SelectRect());
    if (key == "image") return PointText(TPoint{view.ImageRect().Right, view.ImageRect().Bottom});
    if (key == "capture") {
      const bool viewHolds = window.CaptureControl() == &view;
      if (viewHolds != host.Captured) return "inconsistent";
      return viewHolds ? "view" : window.CaptureControl() ? "other" : "none";
    }
    if (key == "cursor") {
      return Screen->Cursor() == crHandPoint ? "hand"
             : Screen->Cursor() == crDefault ? "default"
                                             : std::to_string(Screen->Cursor());
    }
    if (key == "resets") return std::to_string(view.Resets - ResetsAtStart);
    return "no such key " + key;
  }

  static constexpr TPoint kOrigin{ViewOnWindow::kLeft, ViewOnWindow::kTop};

  static TPoint OnWindow(const std::string& xy) {
    TPoint p;
    char comma;
    std::istringstream(xy) >> p.X >> comma >> p.Y;
    return TPoint{p.X + kOrigin.X, p.Y + kOrigin.Y};
  }

  ViewOnWindow w;
  TWinControl& window = w.window;
  TMemoryHost& host = w.host;
  testing_support::CountingView& view = w.view;
  TShiftState Held;
  std::vector<std::string> Events;
  int ResetsAtStart = 0;
};

struct Step {
  const char* command;
  // Space-separated key=value pairs: mode, start, last, scroll, select, image, capture, cursor,
  // resets (since the script began), events (fired by this step, ';'-separated, '-' for none),
  // paint (what this step asked of the window: repaint, invalidate or none), error.
  const char* expect;
};

struct Script {
  const char* name;
  std::vector<Step> steps;
  // The picture handed to the view, and whether a paint has laid out the picture area.
  int32_t pictureW = testing_support::kPictureW;
  bool paintedFirst = true;
};

class Gestures : public ::testing::TestWithParam<Script> {
 protected:
  void SetUp() override { Screen->SetCursor(crDefault); }
  void TearDown() override { Screen->SetCursor(crDefault); }
  // The scripts' "limit" steps set the limit.
  test::MemoryLimitScope limit;
};

TEST_P(Gestures, StateAndEventsAfterEachStep) {
  const Script& script = GetParam();
  GestureDriver d;
  auto picture = MakePicture(script.pictureW);
  d.view.SetBitmap(picture.get());
  if (script.paintedFirst) d.host.RunPaintCycle();
  d.ResetsAtStart = d.view.Resets;
  for (size_t i = 0; i < script.steps.size(); ++i) {
    const Step& step = script.steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + step.command);
    d.Events.clear();
    const int requestsBefore = d.host.PaintRequests;
    const size_t presentedBefore = d.host.Presented.size();
    const std::string error = d.Run(step.command);
    std::map<std::string, std::string> expected;
    std::istringstream in(step.expect);
    for (std::string pair; in >> pair;) {
      const size_t eq = pair.find('=');
      expected[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
    if (!expected.count("error")) {
      EXPECT_EQ(error, "-") << "an unexpected error";
    }
    for (const auto& [key, want] : expected) {
      std::string got;
      if (key == "error") {
        got = error;
        for (char& c : got)
          if (c == ' ') c = '_';
      } else if (key == "events") {
        got = d.Events.empty() ? "-" : "";
        for (size_t e = 0; e < d.Events.size(); ++e) got += (e ? ";" : "") + d.Events[e];
      } else if (key == "paint") {
        bool repainted = false;
        for (size_t p = presentedBefore; p < d.host.Presented.size(); ++p)
          repainted = repainted || d.host.Presented[p] == d.view.BoundsRect();
        const bool invalidated = d.host.PaintRequests > requestsBefore;
        got = repainted && invalidated ? "both"
              : repainted              ? "repaint"
              : invalidated            ? "invalidate"
                                       : "none";
      } else {
        got = d.Value(key);
      }
      EXPECT_EQ(got, want) << "for " << key;
    }
  }
}

// Pan offsets for this picture: 10 px across is 16.24 -> 16, 10 px down 13.93 -> 14.
const Script kScripts[] = {
    {"RightDragZoomsToTheBand",
     {{"press R 20,30",
       "mode=zoom start=20,30 last=20,30 capture=view cursor=default "
       "events=down(R,[R],20,30) paint=none"},
      {"move 60,70", "mode=zoom last=60,70 events=move([R],60,70) paint=none"},
      {"move 117,127", "last=117,127 events=move([R],117,127)"},
      // A 97 x 97 band: 194 / 97 = 2 across, 298 / 97 = 3.07 down, the smaller for both.
      {"release R 117,127",
       "mode=none capture=none image=630,830 scroll=40,60 "
       "events=up(R,[],117,127) paint=invalidate"}}},
    {"BandDraggedUpAndLeftKeepsItsCornersInOrder",
     {{"press R 117,127", "mode=zoom"},
      {"move 20,30", "last=20,30"},
      // ZoomToRect gets (117, 127, 20, 30) and scrolls to its first corner scaled.
      {"release R 20,30", "mode=none image=630,830 scroll=234,254 events=up(R,[],20,30)"}}},
    {"CropBandRecordsTheNormalisedSelection",
     {{"crop on", "mode=none"},
      {"press R 80,95", "mode=crop capture=view events=down(R,[R],80,95)"},
      {"move 20,30", "mode=crop last=20,30"},
      {"release R 20,30",
       "mode=none capture=none select=20,30,80,95 image=315,415 "
       "events=up(R,[],20,30) paint=none"},
      {"press L 197,100", "select=0,0,0,0 mode=none events=-"}}},
    {"CropModeIsReadAtThePress",
     {{"press R 20,30", "mode=zoom"},
      {"crop on", "mode=zoom"},
      {"move 60,70", "mode=zoom"},
      {"release R 117,127", "mode=none image=630,830 select=0,0,0,0"}}},
    {"LeftDragPansAndRepaintsAtEachStep",
     {{"press L 20,30",
       "mode=pan start=20,30 last=20,30 capture=view cursor=hand "
       "events=down(L,[L],20,30) paint=none"},
      {"move 30,40",
       "scroll=16,14 last=30,40 cursor=default events=move([L],30,40) "
       "paint=repaint"},
      {"move 30,40", "scroll=16,14 paint=repaint events=move([L],30,40)"},
      {"release L 30,40",
       "mode=none capture=none cursor=default events=click;up(L,[],30,40) "
       "paint=invalidate"}}},
    {"WithoutForceRepaintAPanStepOnlyInvalidates",
     {{"force off", "paint=none"},
      {"press L 20,30", "mode=pan"},
      {"move 30,40", "scroll=16,14 paint=invalidate"}}},
    {"PanStepsOutOfRangeAreDroppedPerAxis",
     {{"press L 100,100", "mode=pan"},
      {"move 90,100", "scroll=0,0 last=90,100"},       // -16 across: below 0
      {"move 90,150", "scroll=0,70 last=90,150"},      // 69.6 down
      {"move 90,190", "scroll=0,70 last=90,190"},      // +56 passes 117
      {"move 170,150", "scroll=0,14 last=170,150"},    // +130 passes 121, -56 fits
      {"move 243,150", "scroll=119,14 last=243,150"},  // outside the view, still captured
      {"move 244,150", "scroll=121,14"},               // the largest offset
      {"move 245,150", "scroll=121,14"},               // 123 does not fit
      {"move 165,150", "scroll=121,14"}}},             // -129.9 does not fit either
    {"PanRoundsHalvesToEven",
     {{"press L 20,30", "mode=pan"},
      {"move 21,30", "scroll=2,0"},    // 1.5
      {"move 24,30", "scroll=6,0"},    // 4.5
      {"move 23,30", "scroll=4,0"},    // -1.5
      {"move 28,30", "scroll=12,0"}},  // 7.5
     291},
    {"ReleaseShortOnOneAxisKeepsThePan",
     {{"press L 20,30", "mode=pan"},
      {"move 60,32", "scroll=65,3"},
      {"release L 60,32", "mode=pan capture=none events=click paint=none"},
      {"move 70,32", "mode=pan scroll=65,3 last=60,32 events=move([],70,32)"}}},
    {"APressOnABorderStripStartsNothing",
     {{"press L 197,100", "mode=none resets=0 events=- cursor=default"},
      {"release L 197,100", "mode=none capture=none events=click"},
      {"press R 100,301", "mode=none capture=none events=-"},
      {"move 120,320", "events=-"}}},
    {"ADragFromAStripContinuesAPanLeftByAClick",
     {{"press L 50,50", "mode=pan cursor=hand"},
      {"release L 50,50", "mode=pan cursor=hand events=click"},
      {"press L 197,100", "mode=pan start=50,50 events=-"},
      // 147 px across is dropped; 60 px down is 83.6.
      {"move 197,110", "scroll=0,84 last=197,110 cursor=default events=move([L],197,110)"}}},
    {"TheCornerSquareResetsAtThePress",
     {{"zoom 20,30,117,127", "image=630,830 scroll=40,60"},
      {"press L 197,300", "resets=1 image=315,415 scroll=0,0 mode=none events=- capture=view"},
      {"release L 197,300", "capture=none events=click"},
      {"press R 200,304", "resets=2 events=- capture=none"},
      {"press M 194,298", "resets=3 events=-"}}},
    {"TheCornerSquareDuringABandResetsAndItsReleaseEndsTheBand",
     {{"press R 20,30", "mode=zoom"},
      {"press L 197,300", "resets=1 mode=zoom capture=view events=-"},
      // Clamped to (194, 298): the corner point.
      {"release L 197,300", "mode=none capture=none events=click;up(L,[R],194,298)"}}},
    {"WithoutTheBorderEveryPressStartsAGesture",
     {{"border off", "paint=invalidate"},
      {"paint", "mode=none"},
      {"press L 198,302", "mode=pan resets=0 events=down(L,[L],198,302)"},
      {"release L 198,302", "mode=pan"},
      {"press L 0,0", "mode=pan start=0,0"},
      // The pan still subtracts the border: the largest offset is 315 - 194.
      {"move 80,0", "scroll=0,0"},  // 129.9 across passes 121
      {"move 150,0", "scroll=114,0"}}},
    {"BeforeTheFirstPaintEveryPressResets",
     {{"press L 20,30", "resets=1 mode=none events=-"},
      {"release L 20,30", "events=click"},
      {"press R 150,200", "resets=2 mode=none capture=none"}},
     testing_support::kPictureW,
     false},
    {"AMiddleDragNeverPans",
     {{"press M 20,30", "mode=pan cursor=hand capture=none events=down(M,[M],20,30)"},
      {"move 40,50", "scroll=0,0 last=20,30 cursor=default events=move([M],40,50)"},
      {"release M 40,50", "mode=none cursor=default events=up(M,[],40,50) paint=invalidate"}}},
    {"AModifierKeyStopsThePan",
     {{"press L 20,30 +ctrl", "mode=pan cursor=hand events=down(L,[CL],20,30)"},
      {"move 40,50 +ctrl", "scroll=0,0 last=20,30 cursor=default events=move([CL],40,50)"},
      {"move 50,60", "scroll=49,42 last=50,60"},
      {"move 60,70 +shift", "scroll=49,42 last=50,60 events=move([SL],60,70)"},
      {"move 70,80 +alt", "scroll=49,42 events=move([AL],70,80)"}}},
    {"BothButtonsKeepTheHandCursorAndDoNotPan",
     {{"press R 197,100", "mode=none"},
      {"press L 20,30", "mode=pan cursor=hand events=down(L,[LR],20,30)"},
      {"move 40,50", "scroll=0,0 last=20,30 cursor=hand events=move([LR],40,50)"},
      // The release of either button ends the gesture.
      {"release R 40,50", "mode=none cursor=default capture=view events=up(R,[L],40,50)"},
      {"release L 40,50", "capture=none events=click"}}},
    {"ASecondRightPressReplacesThePanWithABand",
     {{"press L 20,30", "mode=pan cursor=hand capture=view"},
      {"press R 40,50",
       "mode=zoom start=40,50 cursor=hand capture=view "
       "events=down(R,[LR],40,50)"},
      {"move 60,70", "last=40,50 cursor=hand"},
      {"release L 60,70", "mode=none capture=none events=click;up(L,[R],60,70)"}}},
    {"ARightClickKeepsTheBandUntilALeftClickElsewhere",
     {{"press R 20,30", "mode=zoom capture=view"},
      {"release R 20,30", "mode=zoom capture=view events=-"},
      {"move 150,150", "mode=zoom last=20,30 events=move([],150,150)"},
      // Outside the view, on the window: the view has the capture and takes it.
      {"press L 220,318", "mode=zoom events=-"},
      // Clamped to the corner point: 174 x 268, 298 / 268 = 1.112 for both axes.
      {"release L 220,318",
       "mode=none capture=none image=350,461 scroll=22,33 "
       "events=up(L,[],194,298)"}}},
    {"ABandEndedLeftOfAndAboveTheControlKeepsItsNegativeCorner",
     {{"press R 20,30", "mode=zoom"},
      {"release R 20,30", "mode=zoom"},
      // 29 x 40: 194 / 29 = 6.69 across, 298 / 40 = 7.45 down.
      {"press L -9,-10", "mode=zoom events=-"},
      {"release L -9,-10",
       "mode=none image=2107,2776 scroll=134,201 "
       "events=up(L,[],-9,-10)"}}},
    {"ALeftDoubleClickInThePictureResetsAndPansAgain",
     {{"zoom 20,30,117,127", "image=630,830"},
      {"press L 20,30", "mode=pan cursor=hand events=down(L,[L],20,30)"},
      {"release L 20,30", "mode=pan events=click"},
      {"dbl L 20,30",
       "resets=1 image=315,415 scroll=0,0 mode=pan cursor=hand "
       "events=down(L,[LD],20,30)"},
      {"release L 20,30", "mode=pan cursor=hand capture=none events=-"},
      {"move 21,30", "cursor=default"}}},
    {"ALeftDoubleClickOnTheCornerSquareResetsThreeTimes",
     {{"press L 197,300", "resets=1 events=-"},
      {"release L 197,300", "events=click"},
      {"dbl L 197,300", "resets=3 events=- mode=none"},
      {"release L 197,300", "resets=3 events=- capture=none"}}},
    {"MovesAndReleasesWithoutAGestureDoNothing",
     {{"move 40,50", "mode=none events=- cursor=default paint=none"},
      {"release R 40,50", "events=-"}}},
    {"CancelModeEndsALeftPanWithAReleaseOutside",
     {{"press L 20,30", "mode=pan capture=view"},
      {"cancel", "mode=none capture=none cursor=default events=up(L,[],-1,-1)"}}},
    {"CancelModeLeavesABandInItsMode",
     {{"press R 20,30", "mode=zoom capture=view"},
      {"cancel", "mode=zoom capture=none events=-"},
      {"move 60,70", "mode=zoom last=60,70"}}},
    {"APanStepThatDividesByZeroChangesNothing",
     {{"border off", "paint=invalidate"},
      {"bw 201", "paint=invalidate"},
      {"paint", "mode=none"},
      {"press L 20,30", "mode=pan"},
      {"move 30,40",
       "error=Floating_point_division_by_zero scroll=0,0 last=20,30 mode=pan "
       "events=- paint=none"},
      {"move 20,50", "error=Invalid_floating_point_operation last=20,30 events=-"}}},
    {"AFailingZoomKeepsTheBand",
     {{"limit 100000000", "mode=none"},
      {"press R 20,30", "mode=zoom"},
      {"move 25,35", "last=25,35"},
      {"release R 25,35",
       "error=Out_of_system_resources mode=zoom capture=view image=315,415 "
       "events=- paint=none"}}},
};

INSTANTIATE_TEST_SUITE_P(Table, Gestures, ::testing::ValuesIn(kScripts), test::CaseName());

// ---- What a gesture leaves on the screen -------------------------------------------------

class GestureScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen->SetCursor(crDefault);
    picture = MakePicture();
    d.view.SetBitmap(picture.get());
    d.host.RunPaintCycle();
    clean.Assign(&d.host.Screen);
  }
  void TearDown() override { Screen->SetCursor(crDefault); }

  // The pixels where the screen differs from the clean frame.
  std::vector<TPoint> Changed() const {
    std::vector<TPoint> out;
    for (int32_t y = 0; y < clean.Height(); ++y)
      for (int32_t x = 0; x < clean.Width(); ++x)
        if (d.host.Screen.PixelColor(x, y) != clean.PixelColor(x, y)) out.push_back({x, y});
    return out;
  }

  // The outline of the rectangle (view coordinates) that lies on the view.
  static bool OnOutline(TPoint windowPoint, const TRect& r) {
    const TPoint p{windowPoint.X - GestureDriver::kOrigin.X,
                   windowPoint.Y - GestureDriver::kOrigin.Y};
    const bool insideOuter = p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
    const bool insideInner = p.X > r.Left && p.X < r.Right - 1 && p.Y > r.Top && p.Y < r.Bottom - 1;
    return insideOuter && !insideInner && p.X >= 0 && p.X < W && p.Y >= 0 && p.Y < H;
  }

  // Every changed pixel lies on one of the outlines, is the inverse of the clean pixel, and
  // each outline has changed pixels.
  ::testing::AssertionResult ShowsOnly(const std::vector<TRect>& outlines) const {
    std::vector<int> hits(outlines.size());
    for (const TPoint& p : Changed()) {
      bool on = false;
      for (size_t i = 0; i < outlines.size(); ++i)
        if (OnOutline(p, outlines[i])) on = true, ++hits[i];
      if (!on) return ::testing::AssertionFailure() << "pixel " << PointText(p) << " off the band";
      if (d.host.Screen.PixelColor(p.X, p.Y) != (clean.PixelColor(p.X, p.Y) ^ 0xFFFFFF))
        return ::testing::AssertionFailure() << "pixel " << PointText(p) << " not inverted";
    }
    for (size_t i = 0; i < outlines.size(); ++i)
      if (hits[i] == 0)
        return ::testing::AssertionFailure() << "nothing drawn for " << RectText(outlines[i]);
    return ::testing::AssertionSuccess();
  }

  GestureDriver d;
  std::unique_ptr<TBitmap> picture;
  TBitmap clean;
};

TEST_F(GestureScreen, TheBandFollowsThePointerAndLeavesNothingWhenErased) {
  d.Run("press R 60,80");
  EXPECT_TRUE(ShowsOnly({})) << "nothing is drawn at the press";
  const struct {
    const char* move;
    TRect band;
  } moves[] = {
      {"move 120,150", {60, 80, 120, 150}},
      {"move 20,30", {20, 30, 60, 80}},
      {"move 260,-40", {60, -40, 260, 80}},  // beyond the control: only its inner part shows
      {"move 61,81", {60, 80, 61, 81}},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.move);
    d.Run(m.move);
    EXPECT_TRUE(ShowsOnly({m.band}));
    EXPECT_TRUE(OutsideViewIsBackground(d.host.Screen));
  }
  // Back at the press point the band has no size: every inverted pixel is restored.
  d.Run("move 60,80");
  EXPECT_TRUE(ShowsOnly({}));
  EXPECT_FALSE(d.host.PaintPending) << "the band never asks for a paint";
}

TEST_F(GestureScreen, ACropSelectionStaysUntilTheNextPressErasesIt) {
  d.Run("crop on");
  d.Run("press R 20,30");
  d.Run("move 100,120");
  d.Run("release R 100,120");
  EXPECT_TRUE(ShowsOnly({{20, 30, 100, 120}}));
  d.Run("press L 197,100");
  EXPECT_TRUE(ShowsOnly({}));
}

TEST_F(GestureScreen, ACropBandReleasedOutsideLeavesTwoFramesUntilAPaint) {
  d.Run("crop on");
  d.Run("press R 20,30");
  d.Run("move 250,400");
  d.Run("release R 250,400");
  EXPECT_EQ(d.view.SelectRect(), (TRect{20, 30, 194, 298}));
  EXPECT_TRUE(ShowsOnly({{20, 30, 250, 400}}));
  // The press inverts the clamped selection, which is not the frame on the screen.
  d.Run("press L 100,100");
  EXPECT_EQ(d.view.SelectRect(), TRect{});
  EXPECT_TRUE(ShowsOnly({{20, 30, 250, 400}, {20, 30, 194, 298}}));
  d.Run("release L 100,100");
  EXPECT_TRUE(ShowsOnly({{20, 30, 250, 400}, {20, 30, 194, 298}}));
  d.view.Invalidate();
  d.host.RunPaintCycle();
  EXPECT_TRUE(ShowsOnly({}));
}

TEST_F(GestureScreen, APanStepShowsTheMovedPictureBeforeItReturns) {
  d.Run("press L 20,30");
  d.Run("move 50,60");
  ASSERT_EQ(d.view.ScrollPos(), (TPoint{49, 42}));
  EXPECT_TRUE(ViewAreaIs(d.host.Screen,
                         ExpectedFrame(d.view.DisplayBitmap(), d.view.ScrollPos(), true).Pixels()));
  d.Run("release L 50,60");
  d.host.RunPaintCycle();
  EXPECT_TRUE(ViewAreaIs(d.host.Screen,
                         ExpectedFrame(d.view.DisplayBitmap(), TPoint{49, 42}, true).Pixels()));
}

TEST_F(GestureScreen, AZoomBandShowsTheZoomedPictureAtTheNextPaint) {
  d.Run("press R 20,30");
  d.Run("move 117,127");
  d.Run("release R 117,127");
  EXPECT_TRUE(d.host.PaintPending);
  d.host.RunPaintCycle();
  ASSERT_EQ(d.view.DisplayBitmap().Width(), 630);
  // The zoomed picture doubles every pixel; the band is gone.
  const std::vector<TColor> frame =
      ExpectedFrame(d.view.DisplayBitmap(), TPoint{40, 60}, true).Pixels();
  EXPECT_TRUE(ViewAreaIs(d.host.Screen, frame));
  EXPECT_EQ(frame[0], picture->PixelColor(20, 30));
}

}  // namespace
}  // namespace qx
