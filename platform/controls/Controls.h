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

/// A trait of a control, an item of TControlStyle.
enum TControlStyleItem {
  csAcceptsControls,  ///< It can hold child controls.
  csCaptureMouse,     ///< A left press makes it take the mouse capture until the release.
  csClickEvents,      ///< A left press and release on it make a Click.
  csOpaque,           ///< It paints all its bounds, so the window paints no background under it.
  csDoubleClicks,     ///< A left double-click makes a DblClick.
  csFixedHeight,      ///< Its height is its own, not to be changed by a layout.
};

/// The traits of a control; a TControl starts with csCaptureMouse, csClickEvents, csDoubleClicks.
using TControlStyle = TEnumSet<TControlStyleItem>;

/// Where a control is docked within its parent's client area; alNone keeps its own bounds.
enum TAlign {
  alNone,    ///< Its own bounds.
  alTop,     ///< Along the top edge, the full width.
  alBottom,  ///< Along the bottom edge, the full width.
  alLeft,    ///< Along the left edge, the full remaining height.
  alRight,   ///< Along the right edge, the full remaining height.
  alClient,  ///< The whole area the others leave.
};
/// Which of a control's help references its help lookup uses: the keyword or the context number.
enum THelpType {
  htKeyword,  ///< By HelpKeyword.
  htContext,  ///< By HelpContext.
};

/// A handler of a notification without arguments; sender is the control that notifies.
using TNotifyEvent = std::function<void(TComponent* sender)>;
/// A handler of a mouse press or release: the button, the keys and buttons held (TShiftState), and
/// the point in the sender's client pixels.
using TMouseEvent =
    std::function<void(TComponent* sender, TMouseButton, TShiftState, int32_t x, int32_t y)>;
/// A handler of a mouse move: the keys and buttons held and the point in the sender's client
/// pixels.
using TMouseMoveEvent = std::function<void(TComponent* sender, TShiftState, int32_t x, int32_t y)>;
/// A handler of a wheel turn: wheelDelta in eighths of a degree (120 a notch, positive away from
/// the user), mousePos in the sender's client pixels; setting handled to true stops the default
/// handling.
using TMouseWheelEvent = std::function<void(TComponent* sender, TShiftState, int32_t wheelDelta,
                                            TPoint mousePos, bool& handled)>;
/// A handler of a drop of source on the sender at the point, in the sender's client pixels.
using TDragDropEvent =
    std::function<void(TComponent* sender, TComponent* source, int32_t x, int32_t y)>;

/// A control: a rectangle on a parent window that receives mouse notifications.
class QX_CORE_EXPORT TControl : public TComponent {
 public:
  /// Not placed on any window until SetParent; owner destroys it (nullptr: the caller does).
  explicit TControl(TComponent* owner);
  /// Leaves its parent, which repaints the place it covered.
  ~TControl() override;

  /// The window it is placed on and paints on, or nullptr.
  TWinControl* Parent() const { return FParent; }
  /// Moves it to parent's controls, on top of them (nullptr: removes it from its parent). A parent
  /// does not own its controls; the owner does.
  virtual void SetParent(TWinControl* parent);

  /// The left edge, in the parent's client pixels.
  int32_t Left() const { return FLeft; }
  /// The top edge, in the parent's client pixels.
  int32_t Top() const { return FTop; }
  /// The width in pixels, never negative.
  int32_t Width() const { return FWidth; }
  /// The height in pixels, never negative.
  int32_t Height() const { return FHeight; }
  /// Moves the left edge, keeping the size (see SetBounds).
  void SetLeft(int32_t v) { SetBounds(v, FTop, FWidth, FHeight); }
  /// Moves the top edge, keeping the size (see SetBounds).
  void SetTop(int32_t v) { SetBounds(FLeft, v, FWidth, FHeight); }
  /// Sets the width, keeping the position (see SetBounds).
  void SetWidth(int32_t v) { SetBounds(FLeft, FTop, v, FHeight); }
  /// Sets the height, keeping the position (see SetBounds).
  void SetHeight(int32_t v) { SetBounds(FLeft, FTop, FWidth, v); }
  /// Places the control in its parent's client pixels and repaints its old and new places.
  /// Negative sizes become 0.
  /// Raises EInvalidGraphicOperation when the right or bottom edge would pass the 32-bit range.
  virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  /// The bounds on the parent: Left, Top, Left + Width, Top + Height.
  TRect BoundsRect() const;
  /// Its own drawing area, with the origin at its top-left corner.
  virtual TRect ClientRect() const { return TRect{0, 0, FWidth, FHeight}; }

  /// Shown and painted on its parent; true by default.
  bool Visible() const { return FVisible; }
  /// Shows or hides it, repainting the place it covers.
  virtual void SetVisible(bool v);
  /// Receiving mouse messages; true by default. A disabled control lets them through to its window.
  bool Enabled() const { return FEnabled; }
  /// Enables or disables it and repaints it.
  virtual void SetEnabled(bool v);
  /// Its traits, which decide its mouse and paint handling.
  TControlStyle ControlStyle() const { return FControlStyle; }
  /// Sets ControlStyle; it takes effect with the next message or paint.
  void SetControlStyle(TControlStyle s) { FControlStyle = s; }
  /// The cursor shown while the pointer is over it; crDefault by default.
  TCursor Cursor() const { return FCursor; }
  /// Sets Cursor; the window shows it at the pointer's next move.
  void SetCursor(TCursor c) { FCursor = c; }
  /// Where a layout docks it; alNone (its own bounds) by default.
  TAlign Align() const { return FAlign; }
  /// Sets Align.
  void SetAlign(TAlign a) { FAlign = a; }
  /// The tool tip text, UTF-8; empty by default.
  const std::string& Hint() const { return FHint; }
  /// Sets Hint.
  void SetHint(const std::string& h) { FHint = h; }
  /// Whether the tool tip is shown; false by default.
  bool ShowHint() const { return FShowHint; }
  /// Sets ShowHint.
  void SetShowHint(bool v) { FShowHint = v; }
  /// Whether its help is found by HelpKeyword or by HelpContext; htContext by default.
  THelpType HelpType() const { return FHelpType; }
  /// Sets HelpType.
  void SetHelpType(THelpType t) { FHelpType = t; }
  /// The help keyword, used with htKeyword; empty by default.
  const std::string& HelpKeyword() const { return FHelpKeyword; }
  /// Sets HelpKeyword.
  void SetHelpKeyword(const std::string& k) { FHelpKeyword = k; }
  /// The help context number, used with htContext; 0 (none) by default.
  int32_t HelpContext() const { return FHelpContext; }
  /// Sets HelpContext.
  void SetHelpContext(int32_t c) { FHelpContext = c; }

  /// Held by this control: every mouse message of its window comes here.
  bool MouseCapture() const;
  /// Takes the capture of its window (true) or gives it back (false); nothing without a window.
  void SetMouseCapture(bool value);

  /// Marks the bounds on the parent for the next paint cycle; nothing without a parent.
  virtual void Invalidate();
  /// Paints now, before returning.
  virtual void Repaint();
  /// Runs the parent's pending paint cycle now.
  virtual void Update();

  /// @name Notifications
  /// Called by the mouse handling (HandleMousePress and its kin); the base forms call the
  /// matching On... handler when it is set, and a derived control overrides them to react
  /// itself. Coordinates are in the control's client pixels.
  /// @{

  /// A left press and release on the control (csClickEvents): calls OnClick.
  virtual void Click();
  /// A left double-click (csDoubleClicks), before its MouseDown: calls OnDblClick.
  virtual void DblClick();
  /// A button pressed; shift holds ssDouble for the second press of a double-click.
  virtual void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  /// The pointer moved over the control, or anywhere while it holds the capture.
  virtual void MouseMove(TShiftState shift, int32_t x, int32_t y);
  /// A button released.
  virtual void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  /// @}

  /// Drawn on the parent's surface (windowless) rather than by a window of its own.
  virtual bool IsWindowless() const { return true; }

  /// Messages as the window delivers them, in client coordinates: the platform's part of
  /// capture, click and double-click handling happens here before the notifications.
  void HandleMousePress(TMouseButton button, TShiftState shift, int32_t x, int32_t y,
                        bool doubleClick);
  /// A release: frees a left capture, then Click when a click was noted and the point lies in it,
  /// then MouseUp.
  void HandleMouseRelease(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  /// A move: MouseMove.
  void HandleMouseMove(TShiftState shift, int32_t x, int32_t y);
  /// The capture was taken away: a left release at (-1, -1) when the left button was down.
  void HandleCancelMode();

  /// Called by Click: a left press and release on the control (csClickEvents).
  TNotifyEvent OnClick;
  /// Called by DblClick: a left double-click (csDoubleClicks).
  TNotifyEvent OnDblClick;
  /// Called by MouseDown: a button pressed.
  TMouseEvent OnMouseDown;
  /// Called by MouseMove: the pointer moved over it or while it holds the capture.
  TMouseMoveEvent OnMouseMove;
  /// Called by MouseUp: a button released.
  TMouseEvent OnMouseUp;
  /// Called by a control that handles the wheel, before its own handling.
  TMouseWheelEvent OnMouseWheel;
  /// Called when something is dropped on the control.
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
  /// A canvas on control, which must outlive it.
  explicit TControlCanvas(TControl& control) : FControl(control) {}

 protected:
  /// The parent's surface, or nullptr without a parent.
  TBitmap* Target() const override;
  /// The control's top-left corner on the surface.
  TPoint Origin() const override;
  /// The control's bounds, within a paint cycle met with the area being painted.
  TRect TargetClip() const override;
  /// Tells the window that drawing outside a paint cycle reached the surface.
  void Changed(const TRect& targetRect) override;

 private:
  TControl& FControl;
};

/// A control without a window of its own that paints itself on its parent's surface.
class QX_CORE_EXPORT TGraphicControl : public TControl {
 public:
  /// See TControl::TControl.
  explicit TGraphicControl(TComponent* owner);
  /// Leaves the parent; the canvas goes with it.
  ~TGraphicControl() override;

  /// Its canvas on the parent's surface, clipped to its bounds; owned by the control.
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
  /// Stop sending every mouse message to this window.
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
  /// A headless window with an empty 32-bit surface; owner destroys it (nullptr: the caller does).
  explicit TWinControl(TComponent* owner);
  /// Frees the mouse capture; its child controls stay with their owners, without a parent.
  ~TWinControl() override;

  /// Shows the window through host (nullptr: headless), dropping any mouse capture, and repaints
  /// it. The host must outlive the window or be detached first.
  void AttachHost(TWindowHost* host);
  /// The host that shows the window, or nullptr when headless.
  TWindowHost* Host() const { return FHost; }

  /// The background colour of the client area; clBtnFace by default.
  TColor Color() const { return FColor; }
  /// Sets Color and repaints the window.
  void SetColor(TColor c);
  /// The client area: the surface's size. Headless it equals the bounds' size.
  int32_t ClientWidth() const { return FSurface.Width(); }
  /// The client area's height in pixels.
  int32_t ClientHeight() const { return FSurface.Height(); }
  /// Resizes the surface (negative sizes become 0) and repaints it all.
  void SetClientSize(int32_t width, int32_t height);
  /// The client area: 0, 0, ClientWidth, ClientHeight.
  TRect ClientRect() const override { return TRect{0, 0, ClientWidth(), ClientHeight()}; }
  /// The bitmap that the window and its windowless controls paint on; owned by the window.
  const TBitmap& Surface() const { return FSurface; }
  /// The surface to paint on; see the const overload.
  TBitmap& Surface() { return FSurface; }

  /// Child controls in z-order, bottom first.
  int ControlCount() const { return static_cast<int>(FControls.size()); }
  /// The child at index, 0 the bottom one; raises Exception for an index outside 0 to
  /// ControlCount() - 1.
  TControl* Controls(int index) const;
  /// Places control on this window, on top of the others, taking it from its former parent;
  /// nothing for nullptr or a child already. Raises Exception for the window itself.
  void InsertControl(TControl* control);
  /// Takes control off this window, dropping its capture; nothing when it is not a child.
  void RemoveControl(TControl* control);
  /// The topmost visible, enabled windowless control containing the point.
  TControl* ControlAtPos(TPoint clientPoint) const;

  /// The part of the client area that the next paint cycle paints; empty when none is due.
  TRect InvalidRect() const { return FInvalid; }
  /// Adds rect, in client pixels and met with the client area, to the invalid region and asks
  /// the host for a paint cycle.
  void InvalidateRect(const TRect& rect);
  /// Marks the whole client area for the next paint cycle.
  void Invalidate() override;
  /// Paints the invalid region now.
  void Repaint() override;
  /// Runs the paint cycle now when part of the window is invalid.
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
  /// Whether a paint cycle is running.
  bool Painting() const { return FPainting; }
  /// The area the running paint cycle paints; meaningful while Painting.
  TRect PaintClip() const { return FPaintClip; }

  /// The control holding the mouse capture (possibly the window itself), or nullptr.
  TControl* CaptureControl() const { return FCaptureControl; }
  /// Gives the capture to control (nullptr: frees it), asking the host to grab or release the
  /// mouse when the capture starts or ends.
  void SetCaptureControl(TControl* control);

  /// Raw mouse messages from the host, in client coordinates; shift holds the keys and the
  /// buttons down after the event, never ssDouble.
  void MousePress(TMouseButton button, TShiftState shift, TPoint point, bool doubleClick);
  /// A button released, routed like MousePress.
  void MouseRelease(TMouseButton button, TShiftState shift, TPoint point);
  /// The pointer moved, routed like MousePress; the window shows the receiver's cursor.
  void MouseMoveTo(TShiftState shift, TPoint point);
  /// The window system took the capture away (a dialog opened, the window lost focus).
  void CancelMode();

  /// A window has its own surface: false.
  bool IsWindowless() const override { return false; }

  /// Drawing outside a paint cycle reached the surface.
  void SurfaceChanged(const TRect& rect);
  /// A child control was placed, moved, resized, shown, hidden or removed; a window that
  /// scrolls its controls follows their extent.
  virtual void ControlBoundsChanged(TControl& /*control*/) {}

 protected:
  /// A window captures the mouse for itself.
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
