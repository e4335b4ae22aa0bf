#include "tests/view/GestureRun.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include "qximageview/platform/controls/Screen.h"
#include "qximageview/platform/graphics/Colors.h"
#include "qximageview/platform/graphics/Exceptions.h"

namespace qx::testing_support {

namespace {

// The rows of the view's gesture table and its error notes by their ids (above the mouse
// handlers in QX_ImageEffectView.cpp), and C1, the window's: a capture cancelled while a
// gesture holds it. The run counts each.
namespace row {
enum Id { P1, P2, P3, P4, P5, D1, N1, M1, M2, M3, R1, R2, R3, R4, E1, E2, E3, E4, C1, Count };
}  // namespace row

const char* const kRowNames[row::Count] = {"P1 press on a border strip",
                                           "P2 press on the corner square",
                                           "P3 press starts a zoom band",
                                           "P4 press starts a crop band",
                                           "P5 press starts a pan",
                                           "D1 left double-click",
                                           "N1 idle move or release",
                                           "M1 move, neither band nor pan",
                                           "M2 band move",
                                           "M3 pan move",
                                           "R1 short release",
                                           "R2 zoom band ends",
                                           "R3 crop band ends",
                                           "R4 pan ends",
                                           "E1 reset fails",
                                           "E2 pan step fails",
                                           "E3 zoom fails",
                                           "E4 paint fails",
                                           "C1 capture cancelled"};

constexpr int64_t kMemoryLimit = 16 << 20;

std::string Text(TPoint p) {
  return PointText(p);
}

std::string Text(const TRect& r) {
  // Appended rather than concatenated: g++ 12 warns falsely (-Wrestrict) on "(" + std::string.
  std::string text = "(";
  text += RectText(r);
  text += ')';
  return text;
}

TShiftStateItem ButtonItem(TMouseButton b) {
  return b == mbLeft ? ssLeft : b == mbRight ? ssRight : ssMiddle;
}

}  // namespace

const std::vector<std::string>& TGestureRun::RowNames() {
  static const std::vector<std::string> names(kRowNames, kRowNames + row::Count);
  return names;
}

// What the view and the window must be doing, kept without looking at them.
struct TGestureRun::Model {
  enum Capture { capNone, capView, capWindow };
  struct Flags {
    bool leftDown = false, clicked = false;
  };

  TMouseMode mode = mmNone;
  TPoint start, last, scroll;
  TRect select, viewRect;
  int32_t displayW = 0, displayH = 0, originalW = 0, originalH = 0;
  Capture capture = capNone;
  Flags view, window;
  TCursor cursor = crDefault;
  TShiftState held;
  bool showBorder = true, cropMode = false, forceRepaint = true, autoSize = true;
  int32_t borderWidth = 7, width = ViewOnWindow::kW, height = ViewOnWindow::kH;
  int resets = 0;
  TRect stale;  // where the view has been since the last paint cycle
  std::vector<std::string> events;

  // The error the real step raised, and whether the model has accounted for it.
  std::string error;
  bool errorUsed = false;
  std::string complaint;
  std::vector<int64_t>* rows = nullptr;
  CountingView* real = nullptr;

  void Take(row::Id r) { ++(*rows)[r]; }

  // A step that may fail for reasons the model does not work out (a zoom, a fit): true when it
  // did, which ends the step there.
  bool MayFail(row::Id r) {
    if (error.empty() || errorUsed) return false;
    errorUsed = true;
    Take(r);
    return true;
  }
  // A step that fails exactly when the model says.
  bool MustFail(bool fails, const std::string& message, row::Id r) {
    if (!fails) return false;
    if (error != message)
      complaint += "expected the error \"" + message + "\", got \"" + error + "\"; ";
    errorUsed = true;
    Take(r);
    return true;
  }

  TRect Bounds() const {
    return TRect{ViewOnWindow::kLeft, ViewOnWindow::kTop, ViewOnWindow::kLeft + width,
                 ViewOnWindow::kTop + height};
  }
  void ResyncPicture() {
    displayW = real->DisplayBitmap().Width();
    displayH = real->DisplayBitmap().Height();
    scroll = real->ScrollPos();
  }

  // The view's reset; false when it failed (only its fit can).
  bool Reset() {
    ++resets;
    displayW = originalW;
    displayH = originalH;
    scroll = TPoint{0, 0};
    if (autoSize) return true;
    if (MayFail(row::E1)) return false;
    ResyncPicture();
    return true;
  }
  bool Zoomed() {
    if (MayFail(row::E3)) return false;
    ResyncPicture();
    return true;
  }

  // A paint of the view, when the real one ran; false when it failed.
  bool Painted(int paintsBefore) {
    if (real->Paints == paintsBefore) return true;
    select = TRect{};
    viewRect = showBorder ? TRect{0, 0, width - borderWidth, height - borderWidth}
                          : TRect{0, 0, width, height};
    const bool fails = showBorder && (displayW == 0 || displayH == 0);
    const int64_t dividend =
        displayW == 0 ? int64_t{width} - borderWidth : int64_t{height} - borderWidth;
    return !MustFail(
        fails,
        dividend == 0 ? "Invalid floating point operation" : "Floating point division by zero",
        row::E4);
  }

  // The routing of the window: the capture control, else the view when the point is on it.
  bool ToView(TPoint p) const {
    if (capture != capNone) return capture == capView;
    return PtInRect(Bounds(), p);
  }
  static TPoint Local(TPoint p) {
    return TPoint{p.X - ViewOnWindow::kLeft, p.Y - ViewOnWindow::kTop};
  }

  void Press(TMouseButton b, TShiftState s, TPoint p, bool dbl) {
    if (!ToView(p)) {
      if (b == mbLeft) {
        capture = capWindow;
        window.leftDown = true;
        if (!dbl) window.clicked = true;
      }
      return;
    }
    const TPoint local = Local(p);
    if (b == mbLeft) {
      capture = capView;
      view.leftDown = true;
      if (dbl) {
        Take(row::D1);
        if (!Reset()) return;
      } else {
        view.clicked = true;
      }
    }
    if (dbl) s = s + TShiftState{ssDouble};
    if (select.Right != select.Left || select.Bottom != select.Top) select = TRect{};
    const bool inPicture = PtInRect(viewRect, local);
    const bool inCorner = PtInRect(TRect{viewRect.Right, viewRect.Bottom, width, height}, local);
    if (!inPicture && !inCorner) {
      Take(row::P1);
      return;
    }
    if (!inPicture) {
      Take(row::P2);
      Reset();
      return;
    }
    start = last = local;
    if (b == mbRight) {
      capture = capView;
      mode = cropMode ? mmCropBand : mmZoomBand;
      Take(cropMode ? row::P4 : row::P3);
    } else {
      mode = mmPan;
      cursor = crHandPoint;
      Take(row::P5);
    }
    events.push_back(ButtonEventText("down", b, s, local));
  }

  void Move(TShiftState s, TPoint p, int paintsBefore) {
    if (!ToView(p)) return;
    const TPoint local = Local(p);
    if (mode == mmNone) {
      Take(row::N1);
      return;
    }
    if (s != TShiftState{ssLeft, ssRight}) cursor = crDefault;
    if ((mode == mmZoomBand || mode == mmCropBand) && s == TShiftState{ssRight}) {
      last = local;
      Take(row::M2);
    } else if (mode == mmPan && s == TShiftState{ssLeft}) {
      Take(row::M3);
      if (!PanStep(local, paintsBefore)) return;
    } else {
      Take(row::M1);
    }
    events.push_back(MoveEventText(s, local));
  }

  // An offset for one axis: the travel times the picture's side over the visible side, rounded
  // half to even; nothing when the visible side is 0.
  bool Offset(int64_t travel, int32_t side, int64_t visible, int64_t& out) {
    const int64_t product = travel * side;
    if (MustFail(
            visible == 0,
            product == 0 ? "Invalid floating point operation" : "Floating point division by zero",
            row::E2))
      return false;
    out = static_cast<int64_t>(
        std::nearbyint(static_cast<long double>(product) / static_cast<long double>(visible)));
    return true;
  }

  bool PanStep(TPoint local, int paintsBefore) {
    const int64_t vw = int64_t{width} - borderWidth, vh = int64_t{height} - borderWidth;
    int64_t dx = 0, dy = 0;
    if (!Offset(int64_t{local.X} - last.X, displayW, vw, dx)) return false;
    if (!Offset(int64_t{local.Y} - last.Y, displayH, vh, dy)) return false;
    if (scroll.X + dx >= 0 && scroll.X + dx < displayW - vw + 1)
      scroll.X = static_cast<int32_t>(scroll.X + dx);
    if (scroll.Y + dy >= 0 && scroll.Y + dy < displayH - vh + 1)
      scroll.Y = static_cast<int32_t>(scroll.Y + dy);
    last = local;
    return !forceRepaint || Painted(paintsBefore);
  }

  void Release(TMouseButton b, TShiftState s, TPoint p) {
    if (!ToView(p)) {
      if (b == mbLeft) {
        if (capture == capWindow) capture = capNone;
        window.leftDown = false;
        window.clicked = false;
      }
      return;
    }
    ReleaseOnView(b, s, Local(p));
  }

  void ReleaseOnView(TMouseButton b, TShiftState s, TPoint local) {
    if (b == mbLeft) {
      if (capture == capView) capture = capNone;
      view.leftDown = false;
      if (view.clicked) {
        view.clicked = false;
        if (PtInRect(TRect{0, 0, width, height}, local)) events.push_back("click");
      }
    }
    if (mode == mmNone) {
      Take(row::N1);
      return;
    }
    if (std::abs(int64_t{local.X} - start.X) < 5 || std::abs(int64_t{local.Y} - start.Y) < 5) {
      Take(row::R1);
      return;
    }
    local.X = std::min(local.X, viewRect.Right);
    local.Y = std::min(local.Y, viewRect.Bottom);
    if (mode == mmZoomBand) {
      if (!Zoomed()) return;
      mode = mmNone;
      if (capture == capView) capture = capNone;
      Take(row::R2);
    } else if (mode == mmCropBand) {
      select = NormalizedRect(start, local);
      mode = mmNone;
      if (capture == capView) capture = capNone;
      Take(row::R3);
    } else {
      mode = mmNone;
      cursor = crDefault;
      Take(row::R4);
    }
    events.push_back(ButtonEventText("up", b, s, local));
  }

  void Cancel() {
    if (capture == capNone) return;
    Take(row::C1);
    const Capture c = capture;
    capture = capNone;
    if (c == capView && view.leftDown) ReleaseOnView(mbLeft, TShiftState{}, TPoint{-1, -1});
    if (c == capWindow && window.leftDown) {
      window.leftDown = false;
      window.clicked = false;
    }
  }
};

TGestureRun::TGestureRun()
    : FWindow(std::make_unique<ViewOnWindow>()),
      FModel(std::make_unique<Model>()),
      FRows(row::Count) {
  FLimit.Set(kMemoryLimit);
  Screen->SetCursor(crDefault);
  // Made once: a fuzz target builds a run for every input.
  static const std::vector<std::shared_ptr<const TBitmap>> pictures = [] {
    std::vector<std::shared_ptr<const TBitmap>> out;
    auto add = [&out](int32_t w, int32_t h, TPixelFormat f) {
      std::shared_ptr<TBitmap> b =
          w == 0 ? std::make_shared<TBitmap>() : std::shared_ptr<TBitmap>(MakePicture(w, h));
      if (w != 0) b->SetPixelFormat(f);
      out.push_back(b);
    };
    add(kPictureW, kPictureH, pf24bit);
    add(0, 0, pf24bit);
    add(1, 1, pf24bit);
    add(3, 2, pf8bit);
    add(2, 500, pf24bit);
    add(1200, 900, pf24bit);
    return out;
  }();
  FPictures = pictures;
  CountingView& view = FWindow->view;
  Model& m = *FModel;
  m.rows = &FRows;
  m.real = &view;
  RecordEvents(view, FActual);
  view.SetBitmap(FPictures[0].get());
  FWindow->host.RunPaintCycle();
  m.originalW = m.displayW = kPictureW;
  m.originalH = m.displayH = kPictureH;
  m.resets = view.Resets;
  m.viewRect = view.ViewRect();
  m.stale = m.Bounds();
}

TGestureRun::~TGestureRun() {
  Screen->SetCursor(crDefault);
}

std::string TGestureRun::Act(TChoices& c, std::string& what) {
  Model& m = *FModel;
  CountingView& view = FWindow->view;
  TWinControl& window = FWindow->window;
  const TRect vr = m.viewRect;
  auto inside = [&c](int32_t from, int32_t to) {  // [from, to), or from when empty
    return to > from ? from + static_cast<int32_t>(c.Below(static_cast<uint32_t>(to - from)))
                     : from;
  };
  auto point = [&]() -> TPoint {
    TPoint local;
    switch (c.Below(7)) {
      case 0:
        local = {inside(vr.Left, vr.Right), inside(vr.Top, vr.Bottom)};
        break;
      case 1:
        local = c.Below(2) ? TPoint{inside(vr.Right, m.width), inside(0, vr.Bottom)}
                           : TPoint{inside(0, vr.Right), inside(vr.Bottom, m.height)};
        break;
      case 2:
        local = {inside(vr.Right, m.width), inside(vr.Bottom, m.height)};
        break;
      case 3:
        local = {m.start.X + inside(-6, 7), m.start.Y + inside(-6, 7)};
        break;
      case 4:
        return TPoint{inside(0, 240), inside(0, 340)};
      case 5:
        return TPoint{inside(-60, 320), inside(-60, 420)};
      default: {
        const int32_t xs[] = {-1, 0, m.width - 1, m.width, vr.Right - 1, vr.Right};
        const int32_t ys[] = {-1, 0, m.height - 1, m.height, vr.Bottom - 1, vr.Bottom};
        local = {xs[c.Below(6)], ys[c.Below(6)]};
      }
    }
    return TPoint{local.X + ViewOnWindow::kLeft, local.Y + ViewOnWindow::kTop};
  };
  auto modifiers = [&c]() {
    if (c.Below(10) != 0) return TShiftState{};
    const TShiftStateItem keys[] = {ssShift, ssCtrl, ssAlt};
    TShiftState s;
    for (TShiftStateItem k : keys)
      if (c.Below(2)) s = s + TShiftState{k};
    return s.Empty() ? TShiftState{ssCtrl} : s;
  };
  auto button = [&c]() {
    const uint32_t r = c.Below(20);
    return r < 9 ? mbLeft : r < 17 ? mbRight : mbMiddle;
  };

  const int paintsBefore = view.Paints;
  std::string error;
  auto guarded = [&error](auto&& f) {
    try {
      f();
    } catch (const Exception& e) {
      error = e.Message().empty() ? "(an error without a message)" : e.Message();
    }
  };
  std::ostringstream out;
  const uint32_t kind = c.Below(100);
  std::function<void()> model;
  if (kind < 30) {
    const TMouseButton b = button();
    const bool dbl = c.Below(8) == 0;
    const TPoint p = point();
    m.held = m.held + TShiftState{ButtonItem(b)};
    const TShiftState s = m.held + modifiers();
    out << (dbl ? "dbl " : "press ") << "LRM"[b] << " " << ShiftLetters(s) << " " << Text(p);
    guarded([&] { window.MousePress(b, s, p, dbl); });
    model = [&m, b, s, p, dbl] { m.Press(b, s, p, dbl); };
  } else if (kind < 55) {
    TMouseButton b = button();
    if (!m.held.Empty() && c.Below(5) != 0) {
      std::vector<TMouseButton> down;
      for (TMouseButton d : {mbLeft, mbRight, mbMiddle})
        if (m.held.Contains(ButtonItem(d))) down.push_back(d);
      b = down[c.Below(static_cast<uint32_t>(down.size()))];
    }
    const TPoint p = point();
    m.held = m.held - TShiftState{ButtonItem(b)};
    const TShiftState s = m.held + modifiers();
    out << "release "
        << "LRM"[b] << " " << ShiftLetters(s) << " " << Text(p);
    guarded([&] { window.MouseRelease(b, s, p); });
    model = [&m, b, s, p] { m.Release(b, s, p); };
  } else if (kind < 87) {
    const TPoint p = point();
    const TShiftState s = m.held + modifiers();
    out << "move " << ShiftLetters(s) << " " << Text(p);
    guarded([&] { window.MouseMoveTo(s, p); });
    model = [&m, s, p, paintsBefore] { m.Move(s, p, paintsBefore); };
  } else if (kind < 89) {
    out << "cancel";
    guarded([&] { window.CancelMode(); });
    model = [&m] { m.Cancel(); };
  } else if (kind < 95) {
    out << "paint";
    guarded([&] { FWindow->host.RunPaintCycle(); });
    model = [&m, paintsBefore] {
      m.Painted(paintsBefore);
      m.stale = m.Bounds();
    };
  } else {
    switch (c.Below(10)) {
      case 0: {
        const bool v = c.Below(2);
        out << "ShowBorder " << v;
        view.SetShowBorder(v);
        m.showBorder = v;
        break;
      }
      case 1: {
        const int32_t widths[] = {7, 0, -3, 1, 201, 305, 250, 12, m.width, m.height};
        const int32_t v = widths[c.Below(10)];
        out << "BorderWidth " << v;
        view.SetBorderWidth(v);
        m.borderWidth = v;
        break;
      }
      case 2: {
        const bool v = c.Below(2);
        out << "CropMode " << v;
        view.SetCropMode(v);
        m.cropMode = v;
        break;
      }
      case 3: {
        const bool v = c.Below(2);
        out << "KeepAspect " << v;
        view.SetKeepAspect(v);
        break;
      }
      case 4: {
        const bool v = c.Below(3) != 0;
        out << "AutoSize " << v;
        guarded([&] { view.SetAutoSize(v); });
        model = [&m, v] {
          m.autoSize = v;
          if (!v) m.Zoomed();
        };
        break;
      }
      case 5: {
        const bool v = c.Below(2);
        out << "UseOriginalBitmap " << v;
        view.SetUseOriginalBitmap(v);
        break;
      }
      case 6: {
        const bool v = c.Below(2);
        out << "ForceRepaint " << v;
        view.SetForceRepaint(v);
        m.forceRepaint = v;
        break;
      }
      case 7:
      case 8: {
        const size_t i = c.Below(static_cast<uint32_t>(FPictures.size()) + 1);
        const TBitmap* picture = i < FPictures.size() ? FPictures[i].get() : nullptr;
        out << "SetBitmap " << (picture ? picture->Width() : 0) << "x"
            << (picture ? picture->Height() : 0);
        guarded([&] { view.SetBitmap(picture); });
        model = [&m, picture] {
          m.originalW = picture ? picture->Width() : 0;
          m.originalH = picture ? picture->Height() : 0;
          m.Reset();
        };
        break;
      }
      default: {
        const int32_t sizes[][2] = {{ViewOnWindow::kW, ViewOnWindow::kH},
                                    {m.borderWidth, m.borderWidth},
                                    {7, 7},
                                    {1, 1},
                                    {0, 0},
                                    {120, 80},
                                    {m.borderWidth, 90}};
        const auto* size = sizes[c.Below(7)];
        const int32_t w = std::clamp(size[0], 0, ViewOnWindow::kW);
        const int32_t h = std::clamp(size[1], 0, ViewOnWindow::kH);
        out << "size " << w << "x" << h;
        view.SetBounds(ViewOnWindow::kLeft, ViewOnWindow::kTop, w, h);
        m.width = w;
        m.height = h;
        m.stale = UnionRect(m.stale, m.Bounds());
      }
    }
  }
  what = out.str();
  m.error = error;
  m.errorUsed = false;
  m.complaint.clear();
  m.events.clear();
  if (model) model();
  if (!error.empty() && !m.errorUsed) m.complaint += "an unexpected error \"" + error + "\"; ";
  if (!error.empty()) ++FErrors;
  return m.complaint;
}

std::string TGestureRun::Check() {
  const Model& m = *FModel;
  const CountingView& view = FWindow->view;
  const TWinControl& window = FWindow->window;
  std::ostringstream out;
  auto expect = [&out](const char* what, const std::string& got, const std::string& want) {
    if (got != want) out << what << " is " << got << ", expected " << want << "; ";
  };
  expect("the mode", std::to_string(view.MouseMode()), std::to_string(m.mode));
  if (m.mode != mmNone) {
    expect("the start point", Text(view.StartPos()), Text(m.start));
    expect("the last point", Text(view.LastPos()), Text(m.last));
  }
  expect("the selection", Text(view.SelectRect()), Text(m.select));
  expect("the scroll position", Text(view.ScrollPos()), Text(m.scroll));
  const TBitmap& display = view.DisplayBitmap();
  expect("the display bitmap", Text(TPoint{display.Width(), display.Height()}),
         Text(TPoint{m.displayW, m.displayH}));
  expect("the picture extent", Text(view.ImageRect()),
         Text(TRect{0, 0, display.Width(), display.Height()}));
  const TControl* captureControl = nullptr;
  if (m.capture == Model::capView) captureControl = &view;
  if (m.capture == Model::capWindow) captureControl = &window;
  if (window.CaptureControl() != captureControl) out << "the capture is held wrongly; ";
  if (FWindow->host.Captured != (captureControl != nullptr))
    out << "the window system's grab disagrees with the capture; ";
  expect("the cursor", std::to_string(Screen->Cursor()), std::to_string(m.cursor));
  expect("the resets", std::to_string(view.Resets), std::to_string(m.resets));
  std::string got, want;
  for (const std::string& e : FActual) got += e + " ";
  for (const std::string& e : m.events) want += e + " ";
  expect("the events", "[" + got + "]", "[" + want + "]");

  // Nothing is drawn on the window outside where the view is or has been since the last paint.
  const TBitmap& surface = window.Surface();
  const uint32_t background = static_cast<uint32_t>(ColorToRGB(ViewOnWindow::kWindowColor));
  const uint32_t pixel =
      ((background & 0xFF) << 16) | (background & 0xFF00) | ((background >> 16) & 0xFF);
  const TRect stale = IntersectRect(m.stale, TRect{0, 0, surface.Width(), surface.Height()});
  for (int32_t y = 0; y < surface.Height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(surface.ScanLine(y));
    const bool beside = y >= stale.Top && y < stale.Bottom;
    auto drawnOn = [&](int32_t from, int32_t to) {
      for (int32_t x = from; x < to; ++x)
        if ((row[x] & 0xFFFFFF) != pixel) return x;
      return -1;
    };
    const int32_t x = beside
                          ? std::max(drawnOn(0, stale.Left), drawnOn(stale.Right, surface.Width()))
                          : drawnOn(0, surface.Width());
    if (x >= 0) {
      out << "the window's pixel (" << x << ", " << y << ") is drawn on; ";
      break;
    }
  }
  return out.str();
}

std::string TGestureRun::Step(TChoices& choices) {
  std::string what;
  FActual.clear();
  std::string problem = Act(choices, what);
  problem += Check();
  ++FSteps;
  FRecent.push_back(std::to_string(FSteps) + ": " + what);
  if (FRecent.size() > 24) FRecent.pop_front();
  if (problem.empty()) return problem;
  std::string report =
      "step " + std::to_string(FSteps) + " (" + what + "): " + problem + "\nthe steps before it:";
  for (const std::string& r : FRecent) report += "\n  " + r;
  return report;
}

}  // namespace qx::testing_support
