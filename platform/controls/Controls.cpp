#include "qximageview/platform/controls/Controls.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "qximageview/platform/graphics/Exceptions.h"

namespace qx {

// ---- TControl ---------------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
  if (FParent) FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == FParent) return;
  if (parent)
    parent->InsertControl(this);
  else
    FParent->RemoveControl(this);
}

TRect TControl::BoundsRect() const {
  return TRect{FLeft, FTop, static_cast<int32_t>(int64_t{FLeft} + FWidth),
               static_cast<int32_t>(int64_t{FTop} + FHeight)};
}

void TControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // Bounds whose far edge would pass the 32-bit range cannot be represented.
  if (int64_t{left} + width > INT32_MAX || int64_t{top} + height > INT32_MAX) {
    throw EInvalidGraphicOperation("Control bounds out of range");
  }
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  Invalidate();
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  BoundsChanged();
  Invalidate();
  if (FParent) FParent->ControlBoundsChanged(*this);
}

void TControl::SetVisible(bool v) {
  if (v == FVisible) return;
  if (!v) Invalidate();
  FVisible = v;
  if (v) Invalidate();
  if (FParent) FParent->ControlBoundsChanged(*this);
}

void TControl::SetEnabled(bool v) {
  if (v == FEnabled) return;
  FEnabled = v;
  Invalidate();
}

bool TControl::MouseCapture() const {
  const TWinControl* window = CaptureWindow();
  return window && window->CaptureControl() == this;
}

void TControl::SetMouseCapture(bool value) {
  TWinControl* window = CaptureWindow();
  if (!window || MouseCapture() == value) return;
  window->SetCaptureControl(value ? this : nullptr);
}

void TControl::Invalidate() {
  if (FParent && FVisible) FParent->InvalidateRect(BoundsRect());
}

void TControl::Repaint() {
  if (!FParent || !FVisible) return;
  if (FControlStyle.Contains(csOpaque)) {
    FParent->PaintControlNow(*this);
  } else {
    Invalidate();
    FParent->Update();
  }
}

void TControl::Update() {
  if (FParent) FParent->Update();
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::HandleMousePress(TMouseButton button, TShiftState shift, int32_t x, int32_t y,
                                bool doubleClick) {
  doubleClick = doubleClick && FControlStyle.Contains(csDoubleClicks);
  if (button == mbLeft) {
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    FLeftButtonDown = true;
    if (FControlStyle.Contains(csClickEvents)) {
      // The second press of a double-click notes no click: a double-click clicks once.
      if (doubleClick)
        DblClick();
      else
        FClicked = true;
    }
  }
  MouseDown(button, doubleClick ? shift + TShiftState{ssDouble} : shift, x, y);
}

void TControl::HandleMouseRelease(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (button == mbLeft) {
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
    FLeftButtonDown = false;
    if (FClicked) {
      FClicked = false;
      if (PtInRect(ClientRect(), TPoint{x, y})) Click();
    }
  }
  MouseUp(button, shift, x, y);
}

void TControl::HandleMouseMove(TShiftState shift, int32_t x, int32_t y) {
  MouseMove(shift, x, y);
}

void TControl::HandleCancelMode() {
  if (MouseCapture()) {
    SetMouseCapture(false);
    if (FLeftButtonDown) HandleMouseRelease(mbLeft, TShiftState{}, -1, -1);
  } else {
    FLeftButtonDown = false;
  }
}

// ---- TControlCanvas ---------------------------------------------------------------------

TBitmap* TControlCanvas::Target() const {
  TWinControl* parent = FControl.Parent();
  if (!parent) return nullptr;
  // Outside a paint cycle a control draws over what is shown (a band, a focus rectangle). The
  // controls' Paint, run to bring the surface up to date, may set this canvas's tools: the
  // drawing about to be done keeps its own.
  if (!parent->Painting() && parent->SurfaceBehind()) {
    auto& self = const_cast<TControlCanvas&>(*this);
    const TBrush brush = self.Brush();
    const TPen pen = self.Pen();
    const TCopyMode mode = CopyMode();
    parent->UpToDateSurface();
    self.Brush() = brush;
    self.Pen() = pen;
    self.SetCopyMode(mode);
  }
  return &parent->Surface();
}

TPoint TControlCanvas::Origin() const {
  return TPoint{FControl.Left(), FControl.Top()};
}

TRect TControlCanvas::TargetClip() const {
  TWinControl* parent = FControl.Parent();
  if (!parent) return {};
  const TRect area = parent->Painting() ? parent->PaintClip() : parent->ClientRect();
  return IntersectRect(FControl.BoundsRect(), area);
}

void TControlCanvas::Changed(const TRect& targetRect) {
  TWinControl* parent = FControl.Parent();
  if (parent && !parent->Painting()) parent->SurfaceChanged(targetRect);
}

// ---- TGraphicControl --------------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* owner)
    : TControl(owner), FCanvas(std::make_unique<TControlCanvas>(*this)) {}

TGraphicControl::~TGraphicControl() {
  SetMouseCapture(false);
}

// ---- TWinControl ------------------------------------------------------------------------

namespace {

// Marks the window as painting a clip for the lifetime of the scope, and presents the clip at
// its end, also when a control's painting failed.
class PaintScope {
 public:
  PaintScope(bool& painting, TRect& clip, TRect area, TWindowHost* host)
      : FPainting(painting),
        FClip(clip),
        FOldPainting(painting),
        FOldClip(clip),
        FArea(area),
        FHost(host) {
    FPainting = true;
    FClip = area;
  }
  ~PaintScope() {
    FPainting = FOldPainting;
    FClip = FOldClip;
    if (FHost && !FOldPainting) {
      try {
        FHost->PresentRect(FArea);
      } catch (...) {
        // Presenting is best effort; the next paint cycle shows the surface again.
      }
    }
  }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;

 private:
  bool& FPainting;
  TRect& FClip;
  bool FOldPainting;
  TRect FOldClip;
  TRect FArea;
  TWindowHost* FHost;
};

}  // namespace

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {
  FSurface.SetPixelFormat(pf32bit);
}

TWinControl::~TWinControl() {
  for (TControl* c : FControls) c->FParent = nullptr;
  FControls.clear();
  if (FCaptureControl && FHost) FHost->ReleaseMouse();
  FCaptureControl = nullptr;
}

void TWinControl::AttachHost(TWindowHost* host) {
  if (FCaptureControl && FHost) FHost->ReleaseMouse();
  FCaptureControl = nullptr;
  FHost = host;
  if (FHost) Invalidate();
}

void TWinControl::SetColor(TColor c) {
  FColor = c;
  Invalidate();
}

void TWinControl::SetClientSize(int32_t width, int32_t height) {
  if (width == FSurface.Width() && height == FSurface.Height()) return;
  FSurface.SetSize(std::max(width, 0), std::max(height, 0));
  FStale = IntersectRect(FStale, ClientRect());
  Invalidate();
}

TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount()) throw Exception("List index out of bounds");
  return FControls[static_cast<size_t>(index)];
}

void TWinControl::InsertControl(TControl* control) {
  if (!control || control->FParent == this) return;
  if (control == this) throw Exception("A control cannot be its own parent");
  if (control->FParent) control->FParent->RemoveControl(control);
  FControls.push_back(control);
  control->FParent = this;
  control->Invalidate();
  ControlBoundsChanged(*control);
}

void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(FControls.begin(), FControls.end(), control);
  if (it == FControls.end()) return;
  control->Invalidate();
  if (FCaptureControl == control) SetCaptureControl(nullptr);
  FControls.erase(it);
  control->FParent = nullptr;
  ControlBoundsChanged(*control);
}

TControl* TWinControl::ControlAtPos(TPoint p) const {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (c->IsWindowless() && c->Visible() && c->Enabled() && PtInRect(c->BoundsRect(), p)) {
      return c;
    }
  }
  return nullptr;
}

void TWinControl::InvalidateRect(const TRect& rect) {
  const TRect area = IntersectRect(rect, ClientRect());
  if (area.IsEmpty()) return;
  FInvalid = UnionRect(FInvalid, area);
  if (FHost) FHost->SchedulePaint();
}

void TWinControl::Invalidate() {
  InvalidateRect(ClientRect());
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

void TWinControl::Update() {
  PaintCycle();
}

void TWinControl::PaintBackground(const TRect& rect) {
  TCanvas& canvas = FSurface.Canvas();
  canvas.Brush().SetColor(FColor);
  canvas.Brush().SetStyle(bsSolid);
  canvas.FillRect(rect);
}

void TWinControl::PaintCycle() {
  const TRect clip = IntersectRect(FInvalid, ClientRect());
  FInvalid = {};
  if (clip.IsEmpty()) return;
  PaintArea(clip, FHost, true);
}

TRect TWinControl::PaintOnto(TBitmap& target, const TRect& limit, bool paintInvalid) {
  if (target.Width() != ClientWidth() || target.Height() != ClientHeight() ||
      target.PixelFormat() != pf32bit)
    throw EInvalidGraphicOperation("The pixels to paint onto differ from the window's surface");
  const TRect shown = IntersectRect(limit, ClientRect());
  if (shown.IsEmpty()) return {};
  // What the surface does not hold as it should be shown is painted; the rest is the surface's.
  TRect clip = IntersectRect(FStale, shown);
  if (paintInvalid) {
    const TRect invalid = IntersectRect(FInvalid, ClientRect());
    clip = UnionRect(clip, IntersectRect(invalid, shown));
    if (UnionRect(invalid, shown) == shown) FInvalid = {};
  }
  std::vector<TRect> copied;
  SubtractRect(shown, clip, copied);
  for (const TRect& r : copied) {
    const size_t bytes = static_cast<size_t>(int64_t{r.Right} - r.Left) * 4;
    for (int32_t y = r.Top; y < r.Bottom; ++y)
      std::memcpy(target.ScanLine(y) + int64_t{r.Left} * 4,
                  std::as_const(FSurface).ScanLine(y) + int64_t{r.Left} * 4, bytes);
  }
  if (clip.IsEmpty()) return {};
  // The cycle draws on the surface: for its length the surface is the target.
  FStale = UnionRect(FStale, clip);
  FSurface.SwapPixels(target);
  struct SwapBack {
    TBitmap& a;
    TBitmap& b;
    ~SwapBack() { a.SwapPixels(b); }
  } back{FSurface, target};
  PaintArea(clip, nullptr, false);
  return clip;
}

TBitmap& TWinControl::UpToDateSurface() {
  const TRect stale = IntersectRect(FStale, ClientRect());
  if (FPainting || stale.IsEmpty()) return FSurface;
  PaintArea(stale, nullptr, true);
  return FSurface;
}

void TWinControl::PaintArea(const TRect& clip, TWindowHost* host, bool ontoSurface) {
  PaintScope scope(FPainting, FPaintClip, clip, host);
  std::vector<TRect> background{clip};
  for (const TControl* c : FControls) {
    if (!c->IsWindowless() || !c->Visible() || !c->ControlStyle().Contains(csOpaque)) continue;
    std::vector<TRect> rest;
    for (const TRect& r : background) SubtractRect(r, c->BoundsRect(), rest);
    background.swap(rest);
  }
  for (const TRect& r : background) PaintBackground(r);
  PaintControls(clip, 0);
  // Up to date before the scope presents it.
  if (ontoSurface && UnionRect(FStale, clip) == clip) FStale = {};
}

void TWinControl::PaintControls(const TRect& clip, size_t first) {
  for (size_t i = first; i < FControls.size(); ++i) {
    TControl* c = FControls[i];
    if (!c->IsWindowless() || !c->Visible()) continue;
    if (IntersectRect(c->BoundsRect(), clip).IsEmpty()) continue;
    if (auto* graphic = dynamic_cast<TGraphicControl*>(c)) graphic->Paint();
  }
}

void TWinControl::PaintControlNow(TControl& control) {
  auto it = std::find(FControls.begin(), FControls.end(), &control);
  if (it == FControls.end() || !control.Visible()) return;
  const TRect clip = IntersectRect(control.BoundsRect(), ClientRect());
  if (clip.IsEmpty()) return;
  // A host that paints straight into what shows the window runs the cycle there.
  if (!FPainting && FHost && FHost->PaintNow(clip)) return;
  PaintScope scope(FPainting, FPaintClip, clip, FHost);
  PaintControls(clip, static_cast<size_t>(it - FControls.begin()));
  // An opaque control and those above it make all of its bounds, up to date before the scope
  // presents them.
  if (UnionRect(FStale, clip) == clip) FStale = {};
}

void TWinControl::SurfaceChanged(const TRect& rect) {
  if (FHost) FHost->PresentRect(rect);
}

void TWinControl::SetCaptureControl(TControl* control) {
  if (control == FCaptureControl) return;
  const bool had = FCaptureControl != nullptr;
  FCaptureControl = control;
  if (!FHost) return;
  if (control && !had) FHost->CaptureMouse();
  if (!control && had) FHost->ReleaseMouse();
}

TControl* TWinControl::MouseTarget(TPoint point, TPoint& local) const {
  TControl* target = FCaptureControl;
  if (!target) target = ControlAtPos(point);
  if (!target || target == this) {
    local = point;
    return const_cast<TWinControl*>(this);
  }
  local = TPoint{static_cast<int32_t>(int64_t{point.X} - target->Left()),
                 static_cast<int32_t>(int64_t{point.Y} - target->Top())};
  return target;
}

void TWinControl::MousePress(TMouseButton button, TShiftState shift, TPoint point,
                             bool doubleClick) {
  TPoint local;
  MouseTarget(point, local)->HandleMousePress(button, shift, local.X, local.Y, doubleClick);
}

void TWinControl::MouseRelease(TMouseButton button, TShiftState shift, TPoint point) {
  TPoint local;
  MouseTarget(point, local)->HandleMouseRelease(button, shift, local.X, local.Y);
}

void TWinControl::MouseMoveTo(TShiftState shift, TPoint point) {
  TPoint local;
  TControl* target = MouseTarget(point, local);
  if (FHost && target->Cursor() != FShownCursor) {
    FShownCursor = target->Cursor();
    FHost->ShowCursor(FShownCursor);
  }
  target->HandleMouseMove(shift, local.X, local.Y);
}

void TWinControl::CancelMode() {
  if (FCaptureControl) FCaptureControl->HandleCancelMode();
}

}  // namespace qx
