#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>

#include "qximageview/WidgetsExport.h"
#include "qximageview/view/QX_ImageEffectView.h"

namespace qx {

// The image view control as an ordinary QWidget: it hosts one TQXImageEffectView that fills
// it and follows its size. Gestures, paint, reset and errors are the view's own. It needs no
// application object of ours: any QApplication will do.
//
// No call of the widget and none of its events throws: an error raised by the view (or by a
// picture too large for the memory limit) leaves the view as the control leaves it, cancels a
// gesture in progress and is emitted as errorOccurred.
class QX_WIDGETS_EXPORT ImageEffectWidget : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize NOTIFY autoSizeChanged)
  Q_PROPERTY(bool showBorder READ showBorder WRITE setShowBorder NOTIFY showBorderChanged)
  Q_PROPERTY(bool keepAspect READ keepAspect WRITE setKeepAspect NOTIFY keepAspectChanged)
  Q_PROPERTY(int borderWidth READ borderWidth WRITE setBorderWidth NOTIFY borderWidthChanged)
  Q_PROPERTY(bool cropMode READ cropMode WRITE setCropMode NOTIFY cropModeChanged)
  Q_PROPERTY(bool forceRepaint READ forceRepaint WRITE setForceRepaint NOTIFY forceRepaintChanged)
  Q_PROPERTY(bool dblClkEnable READ dblClkEnable WRITE setDblClkEnable NOTIFY dblClkEnableChanged)
  Q_PROPERTY(bool useOriginalBitmap READ useOriginalBitmap WRITE setUseOriginalBitmap NOTIFY
                 useOriginalBitmapChanged)
  // The wheel zooms about the pointer: on by default; one notch (120 units) zooms by
  // wheelZoomFactor (above 1, default 1.25), a touchpad's pixel delta in proportion. With
  // wheelZoomNeedsCtrl only Ctrl+wheel zooms and a plain wheel goes on to the parent (a
  // scrolling page).
  Q_PROPERTY(bool wheelZoom READ wheelZoom WRITE setWheelZoom NOTIFY wheelZoomChanged)
  Q_PROPERTY(double wheelZoomFactor READ wheelZoomFactor WRITE setWheelZoomFactor NOTIFY
                 wheelZoomFactorChanged)
  Q_PROPERTY(bool wheelZoomNeedsCtrl READ wheelZoomNeedsCtrl WRITE setWheelZoomNeedsCtrl NOTIFY
                 wheelZoomNeedsCtrlChanged)
  // The view's pixel grid (off by default) and its threshold (at least 2, default 8).
  Q_PROPERTY(bool pixelGrid READ pixelGrid WRITE setPixelGrid NOTIFY pixelGridChanged)
  Q_PROPERTY(int pixelGridThreshold READ pixelGridThreshold WRITE setPixelGridThreshold NOTIFY
                 pixelGridThresholdChanged)
  // Off by default, the control's: on, a zoom below 100 % averages the picture in linear light
  // along each axis that shrinks (the view's SmoothZoomOut); sizes and scroll stay the
  // nearest-neighbour zoom's. A change re-makes the zoom shown from the original.
  Q_PROPERTY(
      bool smoothZoomOut READ smoothZoomOut WRITE setSmoothZoomOut NOTIFY smoothZoomOutChanged)

 public:
  explicit ImageEffectWidget(QWidget* parent = nullptr);
  ~ImageEffectWidget() override;

  // Any format; copied and converted to 24 bits (alpha dropped), then handed to the view as
  // SetBitmap does, so the view resets. A null image empties it.
  void setImage(const QImage& image);
  // The original picture, as QImage::Format_RGB888.
  QImage image() const;
  // A picture of the same size in place of the original (the next frame of an animation, an
  // edit): the display size and scroll position stay, the view does not reset and the history
  // stays. A picture of another size is taken as setImage takes it.
  void replaceImage(const QImage& image);
  // Zooms the original to that display size (zoomed once, from the original) at that scroll
  // position, as one step of the history. Sides below 1 are refused with errorOccurred.
  void setView(const QSize& displaySize, const QPoint& scrollPos);

  // The control itself, for everything else.
  TQXImageEffectView& view();
  const TQXImageEffectView& view() const;

  QSize displaySize() const;  // the display bitmap's size
  QPoint scrollPos() const;   // in display-bitmap pixels
  QRect pictureArea() const;  // ViewRect, in widget coordinates
  // The crop selection as QRect(Left, Top, Right - Left, Bottom - Top); null when none.
  QRect selection() const;

  bool autoSize() const;
  bool showBorder() const;
  bool keepAspect() const;
  int borderWidth() const;
  bool cropMode() const;
  bool forceRepaint() const;
  bool dblClkEnable() const;
  bool useOriginalBitmap() const;
  bool wheelZoom() const;
  double wheelZoomFactor() const;
  bool wheelZoomNeedsCtrl() const;
  bool pixelGrid() const;
  int pixelGridThreshold() const;
  bool smoothZoomOut() const;

  // The view history: every completed zoom, fit and reset is a step; setImage clears it.
  bool canGoBack() const;
  bool canGoForward() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 public slots:
  void setAutoSize(bool value);
  void setShowBorder(bool value);
  void setKeepAspect(bool value);
  void setBorderWidth(int value);
  void setCropMode(bool value);
  void setForceRepaint(bool value);
  void setDblClkEnable(bool value);
  void setUseOriginalBitmap(bool value);

  // The view's DblClick (reset), FitToView and ZoomToRect, each followed by the repaint the
  // view would get. zoomToRect(r) zooms the band from r.topLeft() to
  // r.topLeft() + QPoint(r.width(), r.height()).
  void reset();
  void fitToView();
  void zoomToRect(const QRect& r);
  // The keys + and -: twice or half the size about the picture area's centre, never below the
  // fit of the whole picture.
  void zoomIn();
  void zoomOut();

  void setWheelZoom(bool value);
  // Values that are not above 1 (or not finite) are refused with errorOccurred.
  void setWheelZoomFactor(double value);
  void setWheelZoomNeedsCtrl(bool value);
  void setPixelGrid(bool value);
  // Values below 2 are refused with errorOccurred.
  void setPixelGridThreshold(int value);
  void setSmoothZoomOut(bool value);
  // The display size and scroll position of the step before or after the current one
  // (Alt+Left / Alt+Right, the mouse's back and forward buttons). The scroll position of the
  // step left is kept as it is now, so going forward again returns there.
  void back();
  void forward();

 signals:
  // After any zoom, fit, reset or pan step; once per change. A step or reset that leaves the
  // display bitmap and the scroll position as they were is no change.
  void viewChanged();
  // A crop band ended, or a shown selection was erased (null rect).
  void selectionChanged(const QRect& selection);
  // An error raised by the view; with nothing connected it is shown in a message box.
  void errorOccurred(const QString& message);

  void autoSizeChanged(bool value);
  void showBorderChanged(bool value);
  void keepAspectChanged(bool value);
  void borderWidthChanged(int value);
  void cropModeChanged(bool value);
  void forceRepaintChanged(bool value);
  void dblClkEnableChanged(bool value);
  void useOriginalBitmapChanged(bool value);
  void wheelZoomChanged(bool value);
  void wheelZoomFactorChanged(double value);
  void wheelZoomNeedsCtrlChanged(bool value);
  void pixelGridChanged(bool value);
  void pixelGridThresholdChanged(int value);
  void smoothZoomOutChanged(bool value);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Arrows pan by a tenth of the picture area (Shift: one picture pixel), + and - zoom by 2
  // about its centre, 0 or Home resets, F fits, Escape ends a band without zooming, Alt+Left
  // and Alt+Right go back and forward.
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace qx
