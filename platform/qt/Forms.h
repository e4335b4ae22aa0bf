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
  bool Horz = false;
  bool Vert = false;
  int32_t ClientWidth = 0;
  int32_t ClientHeight = 0;
  friend bool operator==(const TScrollBarLayout&, const TScrollBarLayout&) = default;
};
QX_WIDGETS_EXPORT TScrollBarLayout LayoutScrollBars(int32_t width, int32_t height, int32_t extentX,
                                                    int32_t extentY, int32_t barWidth,
                                                    int32_t barHeight);

/// A top-level window. Left, Top, Width and Height are its outer bounds, the frame included
/// where a window manager draws one; the client area is the surface its windowless controls
/// paint on, less the scroll bars that show when the controls reach past it. Scrolling moves
/// every control by the distance scrolled, the windowless ones and those with widgets alike.
class QX_WIDGETS_EXPORT TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& caption);
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& font);
  int32_t PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int32_t ppi) { FPixelsPerInch = ppi; }
  /// The height of "0" in the form's font that the layout was made for.
  int32_t TextHeight() const { return FTextHeight; }
  void SetTextHeight(int32_t height) { FTextHeight = height; }
  bool OldCreateOrder() const { return FOldCreateOrder; }
  void SetOldCreateOrder(bool value) { FOldCreateOrder = value; }
  TNotifyEvent OnCreate;

  /// Runs once the constructor is done: the form scaling, then OnCreate (unless
  /// OldCreateOrder), whose errors go to the application's handler.
  void AfterConstruction();
  /// Scales positions and sizes of every control, and the fonts of controls with their own
  /// font, by multiplier / divisor.
  void ScaleControls(int32_t multiplier, int32_t divisor);

  void Show();
  void Close();
  bool Showing() const;
  /// The top-level window, frame aside.
  QWidget* Widget() const;
  /// The client area inside it: the surface's host and the parent of the controls' widgets.
  QWidget* ClientWidget() const;

  /// The scroll bars' positions: how far the controls are moved left and up.
  int32_t HorzScrollPos() const { return FScrollPos.X; }
  int32_t VertScrollPos() const { return FScrollPos.Y; }
  /// Clamped to the bars' ranges (0 where a bar is hidden).
  void SetScrollPos(int32_t x, int32_t y);
  bool HorzScrollBarVisible() const { return FLayout.Horz; }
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
  void BoundsChanged() override;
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
  explicit TQtControl(TComponent* owner, QWidget* widget);
  ~TQtControl() override;

  void SetParent(TWinControl* parent) override;
  void SetVisible(bool v) override;
  void SetEnabled(bool v) override;
  bool IsWindowless() const override { return false; }

  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool value);
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& font);
  int32_t TabOrder() const { return FTabOrder; }
  void SetTabOrder(int32_t order) { FTabOrder = order; }
  bool TabStop() const { return FTabStop; }
  /// The form's font changed; a control with ParentFont takes it.
  void ParentFontChanged(const TFont& font);
  QWidget* Widget() const;

 protected:
  void BoundsChanged() override;
  /// The font in effect changed (sizes that depend on the text follow it).
  virtual void FontChanged() {}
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
