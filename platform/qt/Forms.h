#pragma once

#include <functional>
#include <memory>
#include <string>

#include "qximageview/WidgetsExport.h"
#include "qximageview/platform/controls/Controls.h"
#include "qximageview/platform/graphics/Font.h"

class QWidget;

namespace qx {

class TFormWidget;

/// Which scroll bars a window needs whose inner area (inside any frame) is width x height, for
/// controls that reach to extentX, extentY (scroll positions 0), and the client area left beside
/// them. A bar takes barWidth (vertical) or barHeight (horizontal) pixels and may make the other
/// one needed.
struct QX_WIDGETS_EXPORT TScrollBarLayout {
  bool Horz = false;         ///< The horizontal bar shows.
  bool Vert = false;         ///< The vertical bar shows.
  int32_t ClientWidth = 0;   ///< The width left beside the vertical bar.
  int32_t ClientHeight = 0;  ///< The height left above the horizontal bar.
  /// Whether every field agrees.
  friend bool operator==(const TScrollBarLayout&, const TScrollBarLayout&) = default;
};
/// The layout for these sizes (see TScrollBarLayout); negative sizes count as 0.
QX_WIDGETS_EXPORT TScrollBarLayout LayoutScrollBars(int32_t width, int32_t height, int32_t extentX,
                                                    int32_t extentY, int32_t barWidth,
                                                    int32_t barHeight);

/// A top-level window. Left, Top, Width and Height are its outer bounds, the frame included
/// where a window manager draws one; the client area is the surface its windowless controls
/// paint on, less the scroll bars that show when the controls reach past it. Scrolling moves
/// every control by the distance scrolled, the windowless ones and those with widgets alike.
class QX_WIDGETS_EXPORT TForm : public TWinControl {
 public:
  /// A hidden form with its window; owner (usually the application) destroys it.
  explicit TForm(TComponent* owner);
  /// Destroys its components (their widgets first), then its window.
  ~TForm() override;

  /// The window title, UTF-8.
  const std::string& Caption() const { return FCaption; }
  /// Sets Caption and the window's title.
  void SetCaption(const std::string& caption);
  /// The form's font, which controls with ParentFont take.
  const TFont& Font() const { return FFont; }
  /// Sets Font and hands it to the controls with ParentFont.
  void SetFont(const TFont& font);
  /// The screen density the layout was made for (96 by default); AfterConstruction scales from it
  /// to the screen's.
  int32_t PixelsPerInch() const { return FPixelsPerInch; }
  /// Sets PixelsPerInch; takes effect at AfterConstruction.
  void SetPixelsPerInch(int32_t ppi) { FPixelsPerInch = ppi; }
  /// The height of "0" in the form's font that the layout was made for.
  int32_t TextHeight() const { return FTextHeight; }
  /// Sets TextHeight (13 by default); takes effect at AfterConstruction.
  void SetTextHeight(int32_t height) { FTextHeight = height; }
  /// When true, OnCreate is left to the caller instead of running at AfterConstruction; false by
  /// default.
  bool OldCreateOrder() const { return FOldCreateOrder; }
  /// Sets OldCreateOrder.
  void SetOldCreateOrder(bool value) { FOldCreateOrder = value; }
  /// Called once the form is built and scaled (see AfterConstruction).
  TNotifyEvent OnCreate;

  /// Runs once the constructor is done: the form scaling, then OnCreate (unless
  /// OldCreateOrder), whose errors go to the application's handler.
  void AfterConstruction();
  /// Scales positions and sizes of every control, and the fonts of controls with their own
  /// font, by multiplier / divisor.
  void ScaleControls(int32_t multiplier, int32_t divisor);

  /// Shows the window at its bounds.
  void Show();
  /// Closes the window; closing the main form ends TApplication::Run.
  void Close();
  /// Whether the window is shown.
  bool Showing() const;
  /// The top-level window, frame aside.
  QWidget* Widget() const;
  /// The client area inside it: the surface's host and the parent of the controls' widgets.
  QWidget* ClientWidget() const;

  /// The scroll bars' positions: how far the controls are moved left and up.
  int32_t HorzScrollPos() const { return FScrollPos.X; }
  /// How far the controls are moved up, in pixels.
  int32_t VertScrollPos() const { return FScrollPos.Y; }
  /// Clamped to the bars' ranges (0 where a bar is hidden).
  void SetScrollPos(int32_t x, int32_t y);
  /// Whether the horizontal scroll bar shows.
  bool HorzScrollBarVisible() const { return FLayout.Horz; }
  /// Whether the vertical scroll bar shows.
  bool VertScrollBarVisible() const { return FLayout.Vert; }
  /// The far corner of the visible controls as they lie unscrolled.
  TPoint ControlsExtent() const;
  /// Shows, hides and sizes the scroll bars for the window's size and the controls' extent.
  void UpdateScrollBars();
  /// Scrolls as little as brings the rectangle (client coordinates) into the client area, its
  /// top-left corner first where it does not fit.
  void ScrollInView(const TRect& rect);

  /// The text height of a font on this system; replaceable so that tests can try other
  /// measurements.
  static std::function<int32_t(const TFont&)> MeasureTextHeight;
  /// Pixels per inch of the screen.
  static std::function<int32_t()> ScreenPixelsPerInch;

 protected:
  /// The outer bounds changed: the window follows, and the scroll bars.
  void BoundsChanged() override;
  /// A control moved or resized: the scroll bars follow the controls' extent.
  void ControlBoundsChanged(TControl& control) override;

 private:
  friend class TFormWidget;
  /// Sizes the window for the outer bounds and the frame known now; moving it too unless only the
  /// frame changed.
  void ApplyOuterBounds(bool move = true);
  /// Moves every control by (dx, dy): what scrolling does.
  void ScrollBy(int32_t dx, int32_t dy);

  std::string FCaption;
  TFont FFont;
  int32_t FPixelsPerInch = 96;
  int32_t FTextHeight = 13;
  bool FOldCreateOrder = false;
  TPoint FScrollPos;
  TScrollBarLayout FLayout;
  bool FUpdatingScrollBars = false;
  bool FScrolling = false;
  bool FDestroying = false;
  std::unique_ptr<TFormWidget> FWidget;
};

/// A control that wraps a Qt widget of its own, placed on the form's window.
class QX_WIDGETS_EXPORT TQtControl : public TControl {
 public:
  /// Wraps widget, hidden until the control has a form; the control owns and deletes it.
  explicit TQtControl(TComponent* owner, QWidget* widget);
  /// Deletes the widget unless Qt deleted it already.
  ~TQtControl() override;

  /// Also moves the widget into the form's client area (or out, for nullptr) and, with ParentFont,
  /// takes the form's font.
  void SetParent(TWinControl* parent) override;
  /// Also shows or hides the widget.
  void SetVisible(bool v) override;
  /// Also enables or disables the widget.
  void SetEnabled(bool v) override;
  /// It has a widget of its own: false.
  bool IsWindowless() const override { return false; }

  /// Whether it takes the form's font; true by default, false once SetFont gave it its own.
  bool ParentFont() const { return FParentFont; }
  /// Sets ParentFont; true takes the form's font now.
  void SetParentFont(bool value);
  /// The font of its widget.
  const TFont& Font() const { return FFont; }
  /// Gives it a font of its own (ParentFont becomes false).
  void SetFont(const TFont& font);
  /// Its place in the keyboard focus order of the form; -1 (none) by default.
  int32_t TabOrder() const { return FTabOrder; }
  /// Sets TabOrder.
  void SetTabOrder(int32_t order) { FTabOrder = order; }
  /// Whether Tab stops on it; true by default, false for kinds that take no focus.
  bool TabStop() const { return FTabStop; }
  /// The form's font changed; a control with ParentFont takes it.
  void ParentFontChanged(const TFont& font);
  /// The wrapped widget, or nullptr once Qt destroyed it.
  QWidget* Widget() const;

 protected:
  /// The widget follows the bounds, moved by the form's scroll position.
  void BoundsChanged() override;
  /// The font in effect changed (sizes that depend on the text follow it).
  virtual void FontChanged() {}
  /// Sets TabStop, for a derived kind.
  void SetTabStop(bool value) { FTabStop = value; }

 private:
  struct Holder;
  std::unique_ptr<Holder> FHolder;
  bool FParentFont = true;
  TFont FFont;
  int32_t FTabOrder = -1;
  bool FTabStop = true;
};

}  // namespace qx
