#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "qximageview/platform/controls/Controls.h"
#include "qximageview/platform/controls/MemoryHost.h"
#include "qximageview/platform/controls/Screen.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Canvas.h"
#include "qximageview/platform/graphics/Colors.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "tests/CaseNames.h"
#include "tests/platform/controls/MouseLog.h"
#include "tests/platform/graphics/TestPictures.h"

namespace qx {
namespace {

using test::Picture;
using test::PrintTo;
using test::Raises;
using test::ReadPicture;
using test::SamePicture;

// =============================================================================================
// Painting
// =============================================================================================

// Paints a solid colour over its client area (or a part of it) and notes each paint.
class TPainter : public TGraphicControl {
 public:
  TPainter(std::vector<std::string>& log, const std::string& name, TColor colour)
      : TGraphicControl(nullptr), Colour(colour), FLog(log) {
    SetName(name);
  }

  TColor Colour;
  std::optional<TRect> Part;  // client coordinates; the whole client area when unset
  bool Fails = false;

  void Paint() override {
    FLog.push_back(Name());
    if (Fails) throw Exception("paint failed");
    Canvas().Brush().SetColor(Colour);
    Canvas().Brush().SetStyle(bsSolid);
    Canvas().FillRect(Part.value_or(ClientRect()));
  }

 private:
  std::vector<std::string>& FLog;
};

constexpr TColor kMarker = RGB(200, 10, 90);  // left on the surface before painting
constexpr TColor kYellow = RGB(255, 255, 0);

class WindowPaintTest : public ::testing::Test {
 protected:
  WindowPaintTest() {
    window.SetClientSize(24, 12);
    window.SetColor(clHighlight);
    window.Surface().Canvas().Brush().SetColor(kMarker);
    window.Surface().Canvas().FillRect(window.ClientRect());
  }

  TPainter& Add(const std::string& name, TColor colour, TRect bounds, bool opaque = false) {
    controls.push_back(std::make_unique<TPainter>(log, name, colour));
    TPainter& c = *controls.back();
    c.SetBounds(bounds.Left, bounds.Top, static_cast<int32_t>(bounds.Width()),
                static_cast<int32_t>(bounds.Height()));
    if (opaque) c.SetControlStyle(c.ControlStyle() + csOpaque);
    c.SetParent(&window);
    return c;
  }

  // Bottom to top: Floor; the opaque Under, which paints only its left half; Over, across
  // Under's right half; an invisible Hidden; Far, on its own.
  void AddLayers() {
    floor = &Add("Floor", clGray, Rect(0, 0, 4, 4));
    under = &Add("Under", clLime, Rect(2, 2, 10, 8), true);
    under->Part = Rect(0, 0, 4, 6);
    over = &Add("Over", clBlue, Rect(6, 4, 14, 10));
    hidden = &Add("Hidden", clBlack, Rect(16, 2, 20, 6));
    hidden->SetVisible(false);
    far = &Add("Far", kYellow, Rect(18, 6, 22, 10));
  }

  // The layers as one full paint cycle leaves them over the marker.
  Picture LayersPainted() const {
    Picture p(24, 12, Background());
    p.Fill(Rect(2, 2, 10, 8), kMarker);  // not erased beneath the opaque control
    p.Fill(Rect(0, 0, 4, 4), clGray);
    p.Fill(Rect(2, 2, 6, 8), clLime);
    p.Fill(Rect(6, 4, 14, 10), clBlue);
    p.Fill(Rect(18, 6, 22, 10), kYellow);
    return p;
  }

  // Runs the pending cycle and forgets what it did.
  void Settle() {
    host.RunPaintCycle();
    log.clear();
    host.Presented.clear();
  }

  TColor Background() const { return ColorToRGB(window.Color()); }
  Picture Surface() const { return ReadPicture(window.Surface()); }
  Picture OnScreen() const { return ReadPicture(host.Screen); }

  std::vector<std::string> log;
  TWinControl window{nullptr};
  TMemoryHost host{window};
  std::vector<std::unique_ptr<TPainter>> controls;
  TPainter* floor = nullptr;
  TPainter* under = nullptr;
  TPainter* over = nullptr;
  TPainter* hidden = nullptr;
  TPainter* far = nullptr;
};

TEST_F(WindowPaintTest, SurfaceIsTheClientSizeInScreenFormat) {
  EXPECT_EQ(window.Surface().Width(), 24);
  EXPECT_EQ(window.Surface().Height(), 12);
  EXPECT_EQ(window.Surface().PixelFormat(), pf32bit);
  EXPECT_EQ(window.ClientRect(), Rect(0, 0, 24, 12));
  window.SetClientSize(5, 3);
  EXPECT_EQ(window.Surface().Width(), 5);
  EXPECT_EQ(window.Surface().Height(), 3);
  EXPECT_EQ(window.Surface().PixelFormat(), pf32bit);
  window.SetClientSize(-4, 3);
  EXPECT_EQ(window.ClientWidth(), 0);
  EXPECT_TRUE(window.Surface().Empty());
}

TEST_F(WindowPaintTest, PaintCyclePaintsBackgroundThenVisibleControlsInZOrder) {
  AddLayers();
  host.Presented.clear();
  host.RunPaintCycle();
  EXPECT_EQ(log, (std::vector<std::string>{"Floor", "Under", "Over", "Far"}));
  EXPECT_TRUE(SamePicture(LayersPainted(), window.Surface()));
  // Presented once, as a whole: drawing inside the cycle does not present piece by piece.
  EXPECT_EQ(host.Presented, (std::vector<TRect>{Rect(0, 0, 24, 12)}));
  EXPECT_TRUE(SamePicture(Surface(), host.Screen));
  EXPECT_EQ(window.InvalidRect(), TRect{});
}

TEST_F(WindowPaintTest, PaintCycleIsClippedToTheInvalidRegion) {
  AddLayers();
  Settle();
  over->Colour = clWhite;
  far->Colour = clRed;
  floor->Colour = clRed;
  window.InvalidateRect(Rect(12, 0, 24, 5));
  host.RunPaintCycle();
  // Only Over meets the region, and only its row 4, columns 12 and 13, lie in it.
  EXPECT_EQ(log, (std::vector<std::string>{"Over"}));
  Picture expected = LayersPainted();
  expected.Fill(Rect(12, 4, 14, 5), clWhite);
  EXPECT_TRUE(SamePicture(expected, window.Surface()));
  EXPECT_EQ(host.Presented, (std::vector<TRect>{Rect(12, 0, 24, 5)}));
}

TEST_F(WindowPaintTest, HidingAControlErasesItsAreaAndItIsNoLongerPainted) {
  AddLayers();
  Settle();
  over->SetVisible(false);
  EXPECT_EQ(window.InvalidRect(), Rect(6, 4, 14, 10));
  host.RunPaintCycle();
  EXPECT_EQ(log, (std::vector<std::string>{"Under"}));
  Picture expected = LayersPainted();
  expected.Fill(Rect(6, 4, 14, 10), Background());
  // Beneath the opaque Under nothing is erased, and Under leaves its right half undrawn:
  // Over's old pixels stay there.
  expected.Fill(Rect(6, 4, 10, 8), clBlue);
  EXPECT_TRUE(SamePicture(expected, window.Surface()));
}

// A host that shows the window in pixels of its own (Screen here): the cycle paints there what
// is invalid within the part shown, and what such a paint left only there, and copies the rest
// from the surface; the surface is brought up to date before anything draws on it outside a
// cycle.
TEST_F(WindowPaintTest, PaintOntoTheHostsPixelsPaintsWhatIsInvalidThereAndCopiesTheRest) {
  AddLayers();
  Settle();
  const Picture before = Surface();
  host.Screen.Canvas().Brush().SetColor(clBlack);
  host.Screen.Canvas().FillRect(window.ClientRect());
  far->Colour = clRed;
  far->Invalidate();
  EXPECT_EQ(host.ShowOnScreen(window.ClientRect()), Rect(18, 6, 22, 10));
  EXPECT_EQ(log, (std::vector<std::string>{"Far"}));
  Picture expected = LayersPainted();
  expected.Fill(Rect(18, 6, 22, 10), clRed);
  EXPECT_TRUE(SamePicture(expected, host.Screen)) << "painted there, the rest copied";
  EXPECT_TRUE(SamePicture(before, window.Surface())) << "the surface is left as it was";
  EXPECT_EQ(window.InvalidRect(), TRect{});
  EXPECT_TRUE(host.Presented.empty()) << "the host shows what it painted itself";

  // The next paint there repaints what the surface lacks, and only that.
  log.clear();
  host.Screen.Canvas().FillRect(window.ClientRect());
  EXPECT_EQ(host.ShowOnScreen(window.ClientRect()), Rect(18, 6, 22, 10));
  EXPECT_EQ(log, (std::vector<std::string>{"Far"}));
  EXPECT_TRUE(SamePicture(expected, host.Screen));

  // An invalid area reaching past the part shown is painted there within it and stays invalid.
  log.clear();
  over->Colour = clWhite;
  over->Invalidate();
  EXPECT_EQ(host.ShowOnScreen(Rect(0, 0, 10, 12)), Rect(6, 4, 10, 10));
  EXPECT_EQ(window.InvalidRect(), Rect(6, 4, 14, 10));
  EXPECT_TRUE(host.PaintPending);

  // Drawing outside a cycle finds the surface as shown, painted anew first where it lagged,
  // and draws with its own brush, not the one Far's Paint leaves.
  log.clear();
  host.RunPaintCycle();
  far->Canvas().Brush().SetColor(clBlue);
  far->Canvas().FillRect(Rect(0, 0, 1, 1));
  // The stale parts, as one rectangle: the cycle's Under and Over, and Far.
  EXPECT_EQ(log, (std::vector<std::string>{"Under", "Over", "Under", "Over", "Far"}));
  expected.Fill(Rect(6, 4, 14, 10), clWhite);
  expected.Fill(Rect(18, 6, 19, 7), clBlue);
  EXPECT_TRUE(SamePicture(expected, window.Surface()));
  log.clear();
  far->Canvas().FillRect(Rect(1, 0, 2, 1));
  EXPECT_TRUE(log.empty()) << "up to date: nothing painted again";

  // A target that is not of the surface's size or format is refused, nothing painted.
  TBitmap other;
  other.SetSize(23, 12);
  EXPECT_TRUE(Raises<EInvalidGraphicOperation>(
      [&] { window.PaintOnto(other, window.ClientRect(), true); },
      "The pixels to paint onto differ from the window's surface"));
}

// A Repaint through a host with pixels of its own runs the cycle there, and nothing is
// painted on the surface until something draws on it outside a cycle.
TEST_F(WindowPaintTest, RepaintThroughAHostWithPixelsOfItsOwnPaintsThere) {
  AddLayers();
  Settle();
  host.OwnPixels = true;
  const Picture before = Surface();
  under->Colour = clRed;
  under->Repaint();
  // The whole cycle within Under's bounds, the control beneath it included.
  EXPECT_EQ(log, (std::vector<std::string>{"Floor", "Under", "Over"}));
  Picture expected = LayersPainted();
  expected.Fill(Rect(2, 2, 6, 8), clRed);
  EXPECT_TRUE(SamePicture(expected, host.Screen));
  EXPECT_TRUE(SamePicture(before, window.Surface()));
  EXPECT_FALSE(host.PaintPending);
  log.clear();
  EXPECT_TRUE(SamePicture(expected, window.UpToDateSurface()));
  EXPECT_EQ(log, (std::vector<std::string>{"Floor", "Under", "Over"}));
}

// Sizes below zero become zero; bounds whose far edge passes the 32-bit range are refused and
// leave the control where it was.
TEST(ControlBounds, NegativeSizesBecomeZeroAndOutOfRangeBoundsAreRefused) {
  TGraphicControl c(nullptr);
  c.SetBounds(3, 4, -5, -1);
  EXPECT_EQ(c.BoundsRect(), (TRect{3, 4, 3, 4}));
  c.SetBounds(1, 2, 10, 20);
  for (const TRect& bad : {TRect{INT32_MAX - 5, 0, 10, 10}, TRect{0, INT32_MAX, 0, 1}}) {
    try {
      c.SetBounds(bad.Left, bad.Top, bad.Right, bad.Bottom);
      ADD_FAILURE() << "no error";
    } catch (const EInvalidGraphicOperation& e) {
      EXPECT_EQ(e.Message(), "Control bounds out of range");
    }
    EXPECT_EQ(c.BoundsRect(), (TRect{1, 2, 11, 22}));
  }
}

TEST_F(WindowPaintTest, InvalidateWithoutParentDoesNothing) {
  Settle();
  const int requests = host.PaintRequests;
  TPainter orphan(log, "Orphan", clRed);
  orphan.SetBounds(0, 0, 5, 5);
  orphan.Invalidate();
  orphan.Repaint();
  orphan.Update();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(host.PaintRequests, requests);
  EXPECT_EQ(window.InvalidRect(), TRect{});
  // Its canvas has nowhere to draw.
  EXPECT_EQ(orphan.Canvas().ClipRect(), TRect{});
  orphan.Canvas().FillRect(Rect(0, 0, 5, 5));
  orphan.Canvas().DrawFocusRect(Rect(0, 0, 5, 5));
  EXPECT_EQ(orphan.Canvas().Pixel(1, 1), -1);
}

TEST_F(WindowPaintTest, InvalidateOnlySchedulesThePaint) {
  AddLayers();
  Settle();
  const Picture surface = Surface(), screen = OnScreen();
  const int requests = host.PaintRequests;
  over->Colour = clRed;
  over->Invalidate();
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(host.PaintPending);
  EXPECT_EQ(host.PaintRequests, requests + 1);
  EXPECT_EQ(window.InvalidRect(), Rect(6, 4, 14, 10));
  EXPECT_TRUE(SamePicture(surface, window.Surface()));
  EXPECT_TRUE(SamePicture(screen, host.Screen));

  host.RunPaintCycle();
  EXPECT_EQ(log, (std::vector<std::string>{"Under", "Over"}));
  Picture expected = LayersPainted();
  expected.Fill(Rect(6, 4, 14, 10), clRed);
  EXPECT_TRUE(SamePicture(expected, window.Surface()));
  EXPECT_TRUE(SamePicture(expected, host.Screen));
  EXPECT_EQ(window.InvalidRect(), TRect{});
}

TEST_F(WindowPaintTest, RepaintOfAnOpaqueControlPaintsItAndTheControlsAboveAtOnce) {
  AddLayers();
  Settle();
  window.InvalidateRect(Rect(20, 0, 24, 2));
  const int requests = host.PaintRequests;
  floor->Colour = clBlack;
  under->Colour = clWhite;
  over->Colour = clRed;
  far->Colour = clBlack;
  under->Repaint();
  // Floor lies beneath and Far does not overlap: neither is painted.
  EXPECT_EQ(log, (std::vector<std::string>{"Under", "Over"}));
  Picture expected = LayersPainted();
  expected.Fill(Rect(2, 2, 6, 8), clWhite);
  expected.Fill(Rect(6, 4, 10, 8), clRed);  // Over only within Under's bounds
  EXPECT_TRUE(SamePicture(expected, window.Surface()));
  EXPECT_EQ(host.Presented, (std::vector<TRect>{Rect(2, 2, 10, 8)}));
  EXPECT_TRUE(SamePicture(expected, host.Screen));
  // The window's own pending paint is left as it was.
  EXPECT_EQ(window.InvalidRect(), Rect(20, 0, 24, 2));
  EXPECT_TRUE(host.PaintPending);
  EXPECT_EQ(host.PaintRequests, requests);
}

struct BeneathCase {
  const char* name;
  bool opaque;
};

class WindowBackgroundBeneathTest : public WindowPaintTest,
                                    public ::testing::WithParamInterface<BeneathCase> {};

// An opaque control promises to cover its bounds, so the cycle leaves what lies beneath it
// alone; a part it leaves undrawn keeps its old pixels.
TEST_P(WindowBackgroundBeneathTest, InvalidateErasesBeneathOnlyNonOpaqueControls) {
  TPainter& x = Add("X", clLime, Rect(4, 2, 12, 8), GetParam().opaque);
  x.Part = Rect(0, 0, 4, 6);
  Settle();
  x.Canvas().Brush().SetColor(clRed);
  x.Canvas().FillRect(x.ClientRect());
  x.Invalidate();
  host.RunPaintCycle();
  Picture expected(24, 12, Background());
  expected.Fill(Rect(8, 2, 12, 8), GetParam().opaque ? clRed : Background());
  expected.Fill(Rect(4, 2, 8, 8), clLime);
  EXPECT_TRUE(SamePicture(expected, window.Surface()));
}

INSTANTIATE_TEST_SUITE_P(Table, WindowBackgroundBeneathTest,
                         ::testing::Values(BeneathCase{"OpaqueKeepsOldPixels", true},
                                           BeneathCase{"NonOpaqueGetsBackground", false}),
                         test::CaseName());

TEST_F(WindowPaintTest, CanvasDrawingOutsidePaintIsClippedToTheControlAndPresented) {
  TPainter& x = Add("X", clLime, Rect(4, 2, 12, 8));
  Settle();
  Picture expected = Surface();
  x.Canvas().Brush().SetColor(clRed);
  x.Canvas().FillRect(Rect(-3, -3, 20, 20));
  expected.Fill(Rect(4, 2, 12, 8), clRed);
  EXPECT_TRUE(SamePicture(expected, window.Surface()));
  EXPECT_EQ(host.Presented, (std::vector<TRect>{Rect(4, 2, 12, 8)}));
  EXPECT_TRUE(SamePicture(expected, host.Screen));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(x.Canvas().ClipRect(), Rect(0, 0, 8, 6));
}

TEST_F(WindowPaintTest, FocusRectDrawnTwiceOnAControlLeavesSurfaceAndScreenAsTheyWere) {
  TPainter& x = Add("X", clLime, Rect(4, 2, 12, 8));
  Settle();
  const Picture before = Surface();
  // In window coordinates (2, 3, 14, 7): the left and right edges lie outside the control.
  const TRect band = Rect(-2, 1, 10, 5);
  x.Canvas().DrawFocusRect(band);
  const Picture once = Surface();
  for (int32_t y = 0; y < 12; ++y) {
    for (int32_t xx = 0; xx < 24; ++xx) {
      if (once.At(xx, y) == before.At(xx, y)) continue;
      EXPECT_TRUE(PtInRect(Rect(4, 2, 12, 8), Point(xx, y))) << Point(xx, y);
      EXPECT_TRUE(y == 3 || y == 6) << Point(xx, y);
    }
  }
  EXPECT_FALSE(once == before);
  EXPECT_EQ(host.Presented, (std::vector<TRect>{Rect(4, 3, 12, 7)}));
  EXPECT_TRUE(SamePicture(once, host.Screen));
  x.Canvas().DrawFocusRect(band);
  EXPECT_TRUE(SamePicture(before, window.Surface()));
  EXPECT_TRUE(SamePicture(before, host.Screen));
}

TEST_F(WindowPaintTest, ExceptionFromPaintPropagatesAndClearsTheInvalidRegion) {
  TPainter& x = Add("X", clLime, Rect(4, 2, 12, 8));
  Settle();
  x.Fails = true;
  window.Invalidate();
  EXPECT_TRUE(Raises<Exception>([&] { host.RunPaintCycle(); }, "paint failed"));
  EXPECT_EQ(window.InvalidRect(), TRect{});
  EXPECT_FALSE(window.Painting());
  // The background already painted still reaches the screen.
  EXPECT_EQ(host.Presented, (std::vector<TRect>{Rect(0, 0, 24, 12)}));
  // Outside a paint again, canvas drawing presents at once.
  x.Canvas().FillRect(x.ClientRect());
  EXPECT_EQ(host.Presented.size(), 2u);

  x.Fails = false;
  x.Invalidate();
  log.clear();
  host.RunPaintCycle();
  EXPECT_EQ(log, (std::vector<std::string>{"X"}));
}

// =============================================================================================
// Mouse routing
// =============================================================================================

// Whether the receiver held the mouse capture, with the host agreeing, when it was called.
enum TCaptureState { Free, Held, Mixed };

struct Call {
  std::string receiver;
  std::string what;  // in the mouse tests' text, or the published event's name
  TCaptureState capture = Free;
  friend bool operator==(const Call&, const Call&) = default;
};

std::ostream& operator<<(std::ostream& os, const Call& c) {
  const char* states[] = {"free", "held", "MIXED"};
  return os << c.receiver << '.' << c.what << " [" << states[c.capture] << ']';
}

struct Journal {
  std::vector<Call> calls;
  const TMemoryHost* host = nullptr;
};

// A control or window that notes every notification it receives in the journal, with its
// capture state, then passes it on to the base so that the published events fire. With
// CaptureRightBand it takes the capture itself for the right button and gives it back at the
// right release, as a band gesture does.
template <class Base>
class TJournaled : public test::TRecording<Base> {
 public:
  TJournaled(Journal& journal, const std::string& name)
      : test::TRecording<Base>(nullptr), FJournal(journal) {
    this->SetName(name);
    this->OnClick = [this](TComponent*) { Noted("OnClick"); };
    this->OnDblClick = [this](TComponent*) { Noted("OnDblClick"); };
  }

  bool CaptureRightBand = false;

  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override {
    test::TRecording<Base>::MouseDown(button, shift, x, y);
    if (CaptureRightBand && button == mbRight) this->SetMouseCapture(true);
  }
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override {
    test::TRecording<Base>::MouseUp(button, shift, x, y);
    if (CaptureRightBand && button == mbRight) this->SetMouseCapture(false);
  }

 protected:
  void Noted(const std::string& what) override {
    const bool mine = this->MouseCapture();
    const bool hostHas = FJournal.host && FJournal.host->Captured;
    const TCaptureState state = mine && hostHas ? Held : (!mine && !hostHas ? Free : Mixed);
    FJournal.calls.push_back(Call{this->Name(), what, state});
  }

 private:
  Journal& FJournal;
};

struct Message {
  enum Kind { kPress, kDouble, kRelease, kMove, kCancel } kind;
  TMouseButton button = mbLeft;
  TShiftState shift;
  TPoint at;
};

Message Press(TMouseButton b, TShiftState s, int32_t x, int32_t y) {
  return {Message::kPress, b, s, Point(x, y)};
}
Message Double(TMouseButton b, TShiftState s, int32_t x, int32_t y) {
  return {Message::kDouble, b, s, Point(x, y)};
}
Message Release(TMouseButton b, TShiftState s, int32_t x, int32_t y) {
  return {Message::kRelease, b, s, Point(x, y)};
}
Message MoveTo(TShiftState s, int32_t x, int32_t y) {
  return {Message::kMove, mbLeft, s, Point(x, y)};
}
Message Cancel() {
  return {Message::kCancel, mbLeft, {}, {}};
}

void Send(TWinControl& window, const Message& m) {
  switch (m.kind) {
    case Message::kPress:
      return window.MousePress(m.button, m.shift, m.at, false);
    case Message::kDouble:
      return window.MousePress(m.button, m.shift, m.at, true);
    case Message::kRelease:
      return window.MouseRelease(m.button, m.shift, m.at);
    case Message::kMove:
      return window.MouseMoveTo(m.shift, m.at);
    case Message::kCancel:
      return window.CancelMode();
  }
}

Call Down(const char* r, TMouseButton b, TShiftState s, int32_t x, int32_t y, TCaptureState c) {
  return {r, test::ButtonEventText("down", b, s, Point(x, y)), c};
}
Call Up(const char* r, TMouseButton b, TShiftState s, int32_t x, int32_t y, TCaptureState c) {
  return {r, test::ButtonEventText("up", b, s, Point(x, y)), c};
}
Call Move(const char* r, TShiftState s, int32_t x, int32_t y, TCaptureState c) {
  return {r, test::MoveEventText(s, Point(x, y)), c};
}
Call Event(const char* r, const char* what, TCaptureState c) {
  return {r, what, c};
}
std::vector<Call> Clicked(const char* r) {
  return {Event(r, "click", Free), Event(r, "OnClick", Free)};
}

template <class... Parts>
std::vector<Call> Calls(const Parts&... parts) {
  std::vector<Call> all;
  const auto append = [&all](const auto& part) {
    if constexpr (std::is_same_v<std::decay_t<decltype(part)>, Call>) {
      all.push_back(part);
    } else {
      all.insert(all.end(), part.begin(), part.end());
    }
  };
  (append(parts), ...);
  return all;
}

// A 40 x 30 window. A (5, 5)-(15, 15) takes the capture for right-button bands; B (10, 10)-
// (20, 20) lies above A; at (25, 0)-(35, 10) lie C, above it a disabled D and above that an
// invisible E. Window points used: (7, 7) is A's (2, 2); (12, 12) is B's (2, 2) and A's (7, 7);
// (27, 2) is C's (2, 2); (30, 25) and (1, 1) are over no control.
struct RoutingScene {
  RoutingScene() {
    journal.host = &host;
    window.SetClientSize(40, 30);
    Place(a, 5, 5);
    Place(b, 10, 10);
    Place(c, 25, 0);
    Place(d, 25, 0);
    Place(e, 25, 0);
    a.CaptureRightBand = true;
    d.SetEnabled(false);
    e.SetVisible(false);
  }
  void Place(TControl& control, int32_t left, int32_t top) {
    control.SetBounds(left, top, 10, 10);
    control.SetParent(&window);
  }
  std::string CaptureHolder() const {
    return window.CaptureControl() ? window.CaptureControl()->Name() : "";
  }

  Journal journal;
  TJournaled<TWinControl> window{journal, "Window"};
  TMemoryHost host{window};
  TJournaled<TGraphicControl> a{journal, "A"}, b{journal, "B"}, c{journal, "C"}, d{journal, "D"},
      e{journal, "E"};
};

struct RoutingCase {
  const char* name;
  std::vector<Message> messages;
  std::vector<Call> calls;
  std::string captureAfter;  // who holds the capture at the end; empty: nobody
};

const TShiftState L{ssLeft}, R{ssRight}, M{ssMiddle}, None{};

const RoutingCase kRoutingCases[] = {
    {"LeftPressCapturesBeforeMouseDown",
     {Press(mbLeft, L, 7, 7)},
     {Down("A", mbLeft, L, 2, 2, Held)},
     "A"},
    {"LeftClickReleasesBeforeClickAndClickBeforeMouseUp",
     {Press(mbLeft, L, 7, 7), Release(mbLeft, None, 8, 8)},
     Calls(Down("A", mbLeft, L, 2, 2, Held), Clicked("A"), Up("A", mbLeft, None, 3, 3, Free)),
     ""},
    {"ReleaseOnTheLastPixelClicks",
     {Press(mbLeft, L, 7, 7), Release(mbLeft, None, 14, 14)},
     Calls(Down("A", mbLeft, L, 2, 2, Held), Clicked("A"), Up("A", mbLeft, None, 9, 9, Free)),
     ""},
    {"ReleaseJustPastTheRightEdgeDoesNotClick",
     {Press(mbLeft, L, 7, 7), Release(mbLeft, None, 15, 7)},
     {Down("A", mbLeft, L, 2, 2, Held), Up("A", mbLeft, None, 10, 2, Free)},
     ""},
    {"ReleaseJustAboveDoesNotClick",
     {Press(mbLeft, L, 7, 7), Release(mbLeft, None, 7, 4)},
     {Down("A", mbLeft, L, 2, 2, Held), Up("A", mbLeft, None, 2, -1, Free)},
     ""},
    {"CaptureDeliversPointsOutsideNegativeOnesIncluded",
     {Press(mbLeft, L, 6, 6), MoveTo(L, 0, 0), MoveTo(L, 30, 25), MoveTo(L, 12, 12),
      Release(mbLeft, None, 1, 2)},
     {Down("A", mbLeft, L, 1, 1, Held), Move("A", L, -5, -5, Held), Move("A", L, 25, 20, Held),
      Move("A", L, 7, 7, Held), Up("A", mbLeft, None, -4, -3, Free)},
     ""},
    {"DoubleClickCallsDblClickThenMouseDownWithDoubleAndClicksOnce",
     {Press(mbLeft, L, 7, 7), Release(mbLeft, None, 7, 7), Double(mbLeft, L, 7, 7),
      Release(mbLeft, None, 7, 7)},
     Calls(Down("A", mbLeft, L, 2, 2, Held), Clicked("A"), Up("A", mbLeft, None, 2, 2, Free),
           Event("A", "dblclick", Held), Event("A", "OnDblClick", Held),
           Down("A", mbLeft, {ssLeft, ssDouble}, 2, 2, Held), Up("A", mbLeft, None, 2, 2, Free)),
     ""},
    {"RightButtonCapturesNothing",
     {Press(mbRight, R, 17, 17), MoveTo(R, 30, 25), Release(mbRight, None, 30, 25)},
     {Down("B", mbRight, R, 7, 7, Free), Move("Window", R, 30, 25, Free),
      Up("Window", mbRight, None, 30, 25, Free)},
     ""},
    {"RightDoubleClickOnlyAddsDouble",
     {Double(mbRight, R, 17, 17), Release(mbRight, None, 17, 17)},
     {Down("B", mbRight, {ssRight, ssDouble}, 7, 7, Free), Up("B", mbRight, None, 7, 7, Free)},
     ""},
    {"MiddleButtonCapturesNothingAndNeverClicks",
     {Press(mbMiddle, M, 17, 17), Release(mbMiddle, None, 17, 17), Double(mbMiddle, M, 17, 17)},
     {Down("B", mbMiddle, M, 7, 7, Free), Up("B", mbMiddle, None, 7, 7, Free),
      Down("B", mbMiddle, {ssMiddle, ssDouble}, 7, 7, Free)},
     ""},
    {"TopmostControlUnderThePointWins",
     {Press(mbLeft, L, 12, 12), Release(mbLeft, None, 12, 12)},
     Calls(Down("B", mbLeft, L, 2, 2, Held), Clicked("B"), Up("B", mbLeft, None, 2, 2, Free)),
     ""},
    {"DisabledAndInvisibleControlsAreSkipped",
     {MoveTo(None, 27, 2), Press(mbLeft, L, 27, 2)},
     {Move("C", None, 2, 2, Free), Down("C", mbLeft, L, 2, 2, Held)},
     "C"},
    {"NoControlUnderThePointGoesToTheWindow",
     {MoveTo(None, 1, 1), Press(mbLeft, L, 30, 25), Release(mbLeft, None, 31, 26)},
     Calls(Move("Window", None, 1, 1, Free), Down("Window", mbLeft, L, 30, 25, Held),
           Clicked("Window"), Up("Window", mbLeft, None, 31, 26, Free)),
     ""},
    {"KeysAndButtonsPassThroughTheShiftSet",
     {Press(mbLeft, {ssShift, ssCtrl, ssLeft}, 7, 7), MoveTo({ssAlt, ssLeft}, 8, 8),
      Release(mbLeft, {ssShift}, 7, 7)},
     Calls(Down("A", mbLeft, {ssShift, ssCtrl, ssLeft}, 2, 2, Held),
           Move("A", {ssAlt, ssLeft}, 3, 3, Held), Clicked("A"),
           Up("A", mbLeft, {ssShift}, 2, 2, Free)),
     ""},
    {"ControlHoldingARightCaptureReceivesEverything",
     {Press(mbRight, R, 7, 7), MoveTo(R, 12, 12), MoveTo(R, 27, 2), MoveTo(R, 1, 1),
      Release(mbRight, None, 12, 12), MoveTo(None, 12, 12)},
     {Down("A", mbRight, R, 2, 2, Free), Move("A", R, 7, 7, Held), Move("A", R, 22, -3, Held),
      Move("A", R, -4, -4, Held), Up("A", mbRight, None, 7, 7, Held), Move("B", None, 2, 2, Free)},
     ""},
    {"RightCaptureHeldAfterThePress",
     {Press(mbRight, R, 7, 7)},
     {Down("A", mbRight, R, 2, 2, Free)},
     "A"},
    {"LeftReleaseEndsARightCapture",
     {Press(mbRight, R, 7, 7), Press(mbLeft, {ssLeft, ssRight}, 12, 12), Release(mbLeft, R, 12, 12),
      MoveTo(R, 12, 12)},
     Calls(Down("A", mbRight, R, 2, 2, Free), Down("A", mbLeft, {ssLeft, ssRight}, 7, 7, Held),
           Clicked("A"), Up("A", mbLeft, R, 7, 7, Free), Move("B", R, 2, 2, Free)),
     ""},
    {"CancelModeWithTheLeftButtonDownReleasesAndDeliversMouseUp",
     {Press(mbLeft, L, 7, 7), Cancel(), MoveTo(None, 12, 12)},
     {Down("A", mbLeft, L, 2, 2, Held), Up("A", mbLeft, None, -1, -1, Free),
      Move("B", None, 2, 2, Free)},
     ""},
    {"CancelModeDuringARightCaptureDeliversNothing",
     {Press(mbRight, R, 7, 7), Cancel(), MoveTo(R, 12, 12)},
     {Down("A", mbRight, R, 2, 2, Free), Move("B", R, 2, 2, Free)},
     ""},
    {"CancelModeAfterAClickDeliversNothing",
     {Press(mbLeft, L, 7, 7), Release(mbLeft, None, 7, 7), Cancel()},
     Calls(Down("A", mbLeft, L, 2, 2, Held), Clicked("A"), Up("A", mbLeft, None, 2, 2, Free)),
     ""},
    {"CancelModeWithoutCaptureDeliversNothing", {Cancel()}, {}, ""},
};

class MouseRoutingTest : public ::testing::TestWithParam<RoutingCase> {};

TEST_P(MouseRoutingTest, DeliversTheExpectedCalls) {
  RoutingScene scene;
  for (const Message& m : GetParam().messages) Send(scene.window, m);
  EXPECT_EQ(scene.journal.calls, GetParam().calls);
  EXPECT_EQ(scene.CaptureHolder(), GetParam().captureAfter);
  EXPECT_EQ(scene.host.Captured, !GetParam().captureAfter.empty());
}

INSTANTIATE_TEST_SUITE_P(Sequences, MouseRoutingTest, ::testing::ValuesIn(kRoutingCases),
                         test::CaseName());

TEST(MouseCaptureTest, DestroyingTheCaptureControlReleasesTheCapture) {
  RoutingScene scene;
  auto extra = std::make_unique<TJournaled<TGraphicControl>>(scene.journal, "Extra");
  scene.Place(*extra, 0, 20);
  Send(scene.window, Press(mbLeft, L, 2, 22));
  ASSERT_TRUE(scene.host.Captured);
  extra.reset();
  EXPECT_FALSE(scene.host.Captured);
  EXPECT_EQ(scene.window.CaptureControl(), nullptr);
  scene.journal.calls.clear();
  Send(scene.window, Release(mbLeft, None, 2, 22));
  EXPECT_EQ(scene.journal.calls, (std::vector<Call>{Up("Window", mbLeft, None, 2, 22, Free)}));
}

TEST(MouseCaptureTest, HostShowsTheCursorOfTheControlUnderThePointer) {
  RoutingScene scene;
  scene.a.SetCursor(crCross);
  scene.b.SetCursor(crIBeam);
  Send(scene.window, MoveTo(None, 7, 7));
  EXPECT_EQ(scene.host.ShownCursor, crCross);
  Send(scene.window, MoveTo(None, 12, 12));
  EXPECT_EQ(scene.host.ShownCursor, crIBeam);
  Send(scene.window, MoveTo(None, 30, 25));
  EXPECT_EQ(scene.host.ShownCursor, crDefault);
}

// =============================================================================================
// Application-wide cursor
// =============================================================================================

class ScreenCursorTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Screen->Cursor(), crDefault); }
  void TearDown() override {
    Screen->OnCursorChanged = nullptr;
    Screen->SetCursor(crDefault);
  }
};

TEST_F(ScreenCursorTest, EachChangeIsReportedOnceAndRepeatsNotAtAll) {
  std::vector<TCursor> shown;
  Screen->OnCursorChanged = [&shown](TCursor c) { shown.push_back(c); };
  Screen->SetCursor(crHandPoint);
  EXPECT_EQ(Screen->Cursor(), crHandPoint);
  Screen->SetCursor(crHandPoint);
  Screen->SetCursor(crDefault);
  Screen->SetCursor(crDefault);
  EXPECT_EQ(shown, (std::vector<TCursor>{crHandPoint, crDefault}));
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(ScreenCursorTest, WorksWithoutAListener) {
  Screen->SetCursor(crHourGlass);
  EXPECT_EQ(Screen->Cursor(), crHourGlass);
}

}  // namespace
}  // namespace qx
