#pragma once

#include <QPointF>
#include <QRect>
#include <QRegion>
#include <Qt>
#include <exception>
#include <functional>

#include "qximageview/platform/controls/Controls.h"

class QMouseEvent;
class QPaintEvent;
class QSinglePointEvent;
class QWidget;

namespace qx {

// The one Qt host of the window layer, for any QWidget that shows a window: it presents the
// window's surface in the widget's paint events and turns Qt's mouse events into the window's
// raw messages. The widget forwards its events here; a form's client area and the image view
// widget both do. Every entry into our code is guarded, so no exception reaches Qt.
//
// The surface is laid out in logical pixels (ratio 1: the form's) or in device pixels (the
// widget's): then its size is the widget's logical size times the device pixel ratio, rounded,
// it is presented with no scaling at all, one surface pixel per device pixel, and a pointer
// position is the device pixel under it, floor(position x ratio), the position read at the
// window system's own precision where Qt rounds it (X).
class TQtHost final : public TWindowHost {
 public:
  TQtHost(TWinControl& window, QWidget& widget, bool devicePixels);

  void SchedulePaint() override;
  void PresentRect(const TRect& rect) override;
  void CaptureMouse() override;
  void ReleaseMouse() override;
  void ShowCursor(TCursor cursor) override;
  // In device pixels, where the last paint went straight into the widget's pixels, a repaint
  // runs the window's paint cycle there too.
  bool PaintNow(const TRect& rect) override;

  TWinControl& Window() const { return FWindow; }
  QWidget& Widget() const { return FWidget; }

  // Surface pixels per logical pixel: 1 for a logical host, else the widget's device pixel
  // ratio as of the last Resized().
  double Ratio() const { return FRatio; }
  // The surface's size for the widget's size and ratio now; true when it differs from the
  // ratio last taken (the widget went to another screen).
  bool RatioChanged() const;
  // The widget changed size or ratio: the window takes the surface size for both.
  void Resized();
  int32_t SurfaceWidth() const;
  int32_t SurfaceHeight() const;

  // A logical position as the surface point under it; a surface rectangle as the logical
  // rectangle that covers it, and the other way round.
  TPoint ToSurface(const QPointF& logical) const;
  QRect ToLogical(const TRect& surface) const;
  TRect ToSurfaceRect(const QRect& logical) const;

  // Where a mouse or wheel event delivered to the widget lies (logical): at device precision in
  // device pixels, Qt's own position otherwise.
  QPointF PointerPosition(const QSinglePointEvent& event) const;

  // The widget's events, forwarded. In device pixels a paint draws the frame straight into
  // Qt's raster image where that image is the target (the backing store, a grab, a render),
  // one of its pixels per surface pixel, of the surface's format, and the paint may change all
  // of the part it shows; elsewhere it draws the frame on the surface and Qt copies that.
  void Paint(QPaintEvent& event);
  // Whether the last paint went straight into Qt's image.
  bool PaintedDirectly() const { return FDirect; }
  void MousePress(const QMouseEvent& event, bool doubleClick);
  void MouseRelease(const QMouseEvent& event);
  void MouseMove(const QMouseEvent& event);

  // The window system uncovered this part of the widget (its own coordinates): the part is
  // painted anew through the window's paint cycle, as any invalid area is.
  void Exposed(const QRegion& region);

  // Where an error raised in the window's event handling goes. Unset, it goes to the
  // application's handler.
  std::function<void(const std::exception&)> OnError;
  // Runs fn and hands anything it throws to OnError (or the application's handler).
  void Guarded(const std::function<void()>& fn) noexcept;

 private:
  double WidgetRatio() const;
  void Grab();

  TWinControl& FWindow;
  QWidget& FWidget;
  const bool FDevicePixels;
  double FRatio = 1;
  bool FPaintPending = false;
  bool FInPaint = false;
  bool FPresenting = false;
  bool FDirect = false;         // the last paint went straight into Qt's image
  bool FCaptureWanted = false;  // the window holds the capture
  bool FGrabbed = false;        // Qt's explicit grab is ours
  Qt::MouseButtons FButtonsHeld;
};

}  // namespace qx
