#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qximageview/CoreExport.h"
#include "qximageview/platform/controls/Classes.h"
#include "qximageview/platform/controls/EnumSet.h"
#include "qximageview/platform/controls/Mouse.h"
#include "qximageview/platform/controls/Screen.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Canvas.h"
#include "qximageview/platform/graphics/Colors.h"
#include "qximageview/platform/graphics/Types.h"

namespace qx {

class TWinControl;

enum TControlStyleItem {
  csAcceptsControls,
  csCaptureMouse,
  csClickEvents,
  csOpaque,
  csDoubleClicks,
  csFixedHeight,
};

using TControlStyle = TEnumSet<TControlStyleItem>;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum THelpType { htKeyword, htContext };

using TNotifyEvent = std::function<void(TComponent* sender)>;
using TMouseEvent =
    std::function<void(TComponent* sender, TMouseButton, TShiftState, int32_t x, int32_t y)>;
using TMouseMoveEvent = std::function<void(TComponent* sender, TShiftState, int32_t x, int32_t y)>;
using TMouseWheelEvent = std::function<void(TComponent* sender, TShiftState, int32_t wheelDelta,
                                            TPoint mousePos, bool& handled)>;
using TDragDropEvent =
    std::function<void(TComponent* sender, TComponent* source, int32_t x, int32_t y)>;

/// A control: a rectangle on a parent window that receives mouse notifications.
class QX_CORE_EXPORT TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* parent);

  int32_t Left() const { return FLeft; }
  int32_t Top() const { return FTop; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  void SetLeft(int32_t v) { SetBounds(v, FTop, FWidth, FHeight); }
  void SetTop(int32_t v) { SetBounds(FLeft, v, FWidth, FHeight); }
  void SetWidth(int32_t v) { SetBounds(FLeft, FTop, v, FHeight); }
  void SetHeight(int32_t v) { SetBounds(FLeft, FTop, FWidth, v); }
  /// Negative sizes become 0.
  virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  TRect BoundsRect() const;
  virtual TRect ClientRect() const { return TRect{0, 0, FWidth, FHeight}; }

  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool v);
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool v);
  TControlStyle ControlStyle() const { return FControlStyle; }
  void SetControlStyle(TControlStyle s) { FControlStyle = s; }
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor c) { FCursor = c; }
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign a) { FAlign = a; }
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& h) { FHint = h; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool v) { FShowHint = v; }
  THelpType HelpType() const { return FHelpType; }
  void SetHelpType(THelpType t) { FHelpType = t; }
  const std::string& HelpKeyword() const { return FHelpKeyword; }
  void SetHelpKeyword(const std::string& k) { FHelpKeyword = k; }
  int32_t HelpContext() const { return FHelpContext; }
  void SetHelpContext(int32_t c) { FHelpContext = c; }

  /// Held by this control: every mouse message of its window comes here.
  bool MouseCapture() const;
  void SetMouseCapture(bool value);

  /// Marks the bounds on the parent for the next paint cycle; nothing without a parent.
  virtual void Invalidate();
  /// Paints now, before returning.
  virtual void Repaint();
  /// Runs the parent's pending paint cycle now.
  virtual void Update();

  /// Notifications. The base forms fire the published events.
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  virtual void MouseMove(TShiftState shift, int32_t x, int32_t y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);

  /// Drawn on the parent's surface (windowless) rather than by a window of its own.
  virtual bool IsWindowless() const { return true; }

  /// Messages as the window delivers them, in client coordinates: the platform's part of
  /// capture, click and double-click handling happens here before the notifications.
  void HandleMousePress(TMouseButton button, TShiftState shift, int32_t x, int32_t y,
                        bool doubleClick);
  void HandleMouseRelease(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  void HandleMouseMove(TShiftState shift, int32_t x, int32_t y);
  /// The capture was taken away: a left release at (-1, -1) when the left button was down.
  void HandleCancelMode();

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TMouseWheelEvent OnMouseWheel;
  TDragDropEvent OnDragDrop;

 protected:
  /// The window whose mouse capture this control uses.
  virtual TWinControl* CaptureWindow() const { return FParent; }
  /// Called after the bounds changed.
  virtual void BoundsChanged() {}

 private:
  TWinControl* FParent = nullptr;
  int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks};
  TCursor FCursor = crDefault;
  TAlign FAlign = alNone;
  std::string FHint;
  bool FShowHint = false;
  THelpType FHelpType = htContext;
  std::string FHelpKeyword;
  int32_t FHelpContext = 0;
  bool FClicked = false;
  bool FLeftButtonDown = false;

  friend class TWinControl;
};

/// The canvas of a windowless control: the parent's surface at the control's origin, clipped to
/// the control's bounds (and, inside a paint cycle, to the area being painted).
class QX_CORE_EXPORT TControlCanvas final : public TCanvas {
 public:
  explicit TControlCanvas(TControl& control) : FControl(control) {}

 protected:
  TBitmap* Target() const override;
  TPoint Origin() const override;
  TRect TargetClip() const override;
  void Changed(const TRect& targetRect) override;

 private:
  TControl& FControl;
};

/// A control without a window of its own that paints itself on its parent's surface.
class QX_CORE_EXPORT TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;

  TCanvas& Canvas() { return *FCanvas; }
  /// Draws the control on Canvas; the window calls it in its paint cycle and in Repaint.
  virtual void Paint() {}

 private:
  std::unique_ptr<TControlCanvas> FCanvas;
};

/// What a window asks of the window system that shows it.
class QX_CORE_EXPORT TWindowHost {
 public:
  virtual ~TWindowHost() = default;
  /// Run the window's paint cycle soon, from the event loop.
  virtual void SchedulePaint() = 0;
  /// Show this rectangle of the surface on the screen now.
  virtual void PresentRect(const TRect& rect) = 0;
  /// Send every mouse message to this window until released.
  virtual void CaptureMouse() = 0;
  virtual void ReleaseMouse() = 0;
  /// The cursor of the control under the pointer.
  virtual void ShowCursor(TCursor cursor) = 0;
  /// Runs the window's paint cycle for this rectangle now, into what shows it (PaintOnto),
  /// and shows it; false where the host cannot, and the window paints on its surface and
  /// presents it instead.
  virtual bool PaintNow(const TRect& /*rect*/) { return false; }
};

/// A window: a surface bitmap of its client size that its windowless controls paint on, an
/// invalid region, the paint cycle, and mouse routing.
///
/// Routing: a message goes to the control holding the capture, else to the topmost visible,
/// enabled windowless control under the point, else to the window itself; the point is given in
/// the receiver's client coordinates (negative ones included). At a left press the receiver
/// takes the capture (csCaptureMouse) and notes a click (csClickEvents); a left double-click
/// calls DblClick before MouseDown with ssDouble; a left release frees the capture and, when a
/// click was noted and the point lies in the receiver, calls Click before MouseUp. Right and
/// middle buttons capture nothing.
class QX_CORE_EXPORT TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  void AttachHost(TWindowHost* host);
  TWindowHost* Host() const { return FHost; }

  TColor Color() const { return FColor; }
  void SetColor(TColor c);
  /// The client area: the surface's size. Headless it equals the bounds' size.
  int32_t ClientWidth() const { return FSurface.Width(); }
  int32_t ClientHeight() const { return FSurface.Height(); }
  void SetClientSize(int32_t width, int32_t height);
  TRect ClientRect() const override { return TRect{0, 0, ClientWidth(), ClientHeight()}; }
  const TBitmap& Surface() const { return FSurface; }
  TBitmap& Surface() { return FSurface; }

  /// Child controls in z-order, bottom first.
  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int index) const;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  /// The topmost visible, enabled windowless control containing the point.
  TControl* ControlAtPos(TPoint clientPoint) const;

  TRect InvalidRect() const { return FInvalid; }
  void InvalidateRect(const TRect& rect);
  void Invalidate() override;
  void Repaint() override;
  void Update() override;
  /// Paints the invalid region: the background (leaving out opaque controls), then every visible
  /// windowless control meeting it, then presents it. Called by the host.
  void PaintCycle();
  /// Paints the control and the windowless controls above it within its bounds, and presents
  /// them now.
  void PaintControlNow(TControl& control);
  /// For a host that shows the window in pixels of its own: target views them at the client
  /// size, 32 bits per pixel, and limit is the part of the client area the host shows now.
  /// Within limit, the paint cycle paints there what is invalid (when paintInvalid) and what an
  /// earlier call painted only there, and the rest is copied from the surface. Returns the part
  /// painted. The surface then no longer holds what was painted: UpToDateSurface paints it
  /// anew first. An invalid area that reaches past limit stays invalid.
  TRect PaintOnto(TBitmap& target, const TRect& limit, bool paintInvalid);
  /// The surface, painted anew first where PaintOnto left it behind. Drawing outside a paint
  /// cycle goes here, as it draws on what is shown.
  TBitmap& UpToDateSurface();
  /// Whether PaintOnto left the surface behind what is shown somewhere.
  bool SurfaceBehind() const { return !FStale.IsEmpty(); }
  bool Painting() const { return FPainting; }
  TRect PaintClip() const { return FPaintClip; }

  TControl* CaptureControl() const { return FCaptureControl; }
  void SetCaptureControl(TControl* control);

  /// Raw mouse messages from the host, in client coordinates; shift holds the keys and the
  /// buttons down after the event, never ssDouble.
  void MousePress(TMouseButton button, TShiftState shift, TPoint point, bool doubleClick);
  void MouseRelease(TMouseButton button, TShiftState shift, TPoint point);
  void MouseMoveTo(TShiftState shift, TPoint point);
  /// The window system took the capture away (a dialog opened, the window lost focus).
  void CancelMode();

  bool IsWindowless() const override { return false; }

  /// Drawing outside a paint cycle reached the surface.
  void SurfaceChanged(const TRect& rect);
  /// A child control was placed, moved, resized, shown, hidden or removed; a window that
  /// scrolls its controls follows their extent.
  virtual void ControlBoundsChanged(TControl& /*control*/) {}

 protected:
  TWinControl* CaptureWindow() const override { return const_cast<TWinControl*>(this); }
  /// Headless, the client area is the whole of the bounds.
  void BoundsChanged() override { SetClientSize(Width(), Height()); }
  /// Paints the window's own background into the given part of the surface.
  virtual void PaintBackground(const TRect& rect);

 private:
  TControl* MouseTarget(TPoint point, TPoint& local) const;
  void PaintControls(const TRect& clip, size_t first);
  // The background and every control within clip, on the surface (or what stands in for it),
  // presenting to host at the end.
  void PaintArea(const TRect& clip, TWindowHost* host, bool ontoSurface);

  TWindowHost* FHost = nullptr;
  TColor FColor = clBtnFace;
  TBitmap FSurface;
  std::vector<TControl*> FControls;
  TRect FInvalid;
  TRect FStale;  // painted only into the host's pixels, not on the surface
  bool FPainting = false;
  TRect FPaintClip;
  TControl* FCaptureControl = nullptr;
  TCursor FShownCursor = crDefault;
};

}  // namespace qx
