#pragma once

#include <QColor>
#include <QColorSpace>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <memory>

#include "qximageview/WidgetsExport.h"
#include "qximageview/view/QX_ImageEffectView.h"

class QSinglePointEvent;

namespace qx {

// The image view control as an ordinary QWidget: it hosts one TQXImageEffectView that fills
// it and follows its size. Gestures, paint, reset and errors are the view's own. It needs no
// application object of ours: any QApplication will do. Every event sent to the widget, by the
// window system, QTest or sendEvent, reaches the view as a real one does.
//
// Device pixels: the view runs in the screen's device pixels, so 100 % (the reset) shows one
// picture pixel per device pixel at any device pixel ratio, and Qt scales nothing on top. The
// widget's own API speaks logical coordinates, as Qt widgets do; view() is the control itself,
// in device pixels. The frame's parts fall on whole device pixels, crisp, at about their
// logical size: the border is round(borderWidth x ratio) device pixels wide; the band's and the
// selection's dotted line, the pixel grid's line and the thumbs' insets (two lines) are
// max(1, round(ratio)) device pixels a line (1 at 1 and 1.25, 2 at 1.5 and 2, 3 at 3), the
// dots squares of that side; the outlines of the strips and the corner square stay one device
// pixel. A pointer position names the device pixel under it, floor(position x ratio), read at
// device precision also where Qt rounds it (see pointerPosition).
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
  // How a left drag pans: ScrollBarPan (the default, the control's own: the drag moves the
  // scroll position as a scroll bar's thumb) or GrabPan (the picture point under the pointer
  // stays under it, one to one in device pixels, stopping at the edges).
  Q_PROPERTY(PanMode panMode READ panMode WRITE setPanMode NOTIFY panModeChanged)
  // Off by default, the control's: on, a zoom below 100 % averages the picture in linear light
  // along each axis that shrinks (the view's SmoothZoomOut); sizes and scroll stay the
  // nearest-neighbour zoom's. A change re-makes the zoom shown from the original.
  Q_PROPERTY(
      bool smoothZoomOut READ smoothZoomOut WRITE setSmoothZoomOut NOTIFY smoothZoomOutChanged)
  // On by default: setImage converts a picture tagged with a valid colour space other than sRGB
  // to sRGB (QImage::convertToColorSpace); an invalid or unparsable one leaves its values as
  // they are. Off: the values are shown as they are. Applies from the next setImage.
  Q_PROPERTY(bool colorManaged READ colorManaged WRITE setColorManaged NOTIFY colorManagedChanged)
  // Where a display bitmap narrower or shorter than the picture area lies along that axis:
  // top-left by default, the control's; Qt::AlignCenter centres it. The maps, the bands, the
  // selection and the grid follow.
  Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)
  // The picture area where the display bitmap does not reach (white by default), and what a
  // picture with alpha is composed over at setImage. An invalid colour is refused with
  // errorOccurred; the alpha of the colour is not used.
  Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY
                 backgroundColorChanged)

 public:
  enum PanMode { ScrollBarPan, GrabPan };
  Q_ENUM(PanMode)

  explicit ImageEffectWidget(QWidget* parent = nullptr);
  ~ImageEffectWidget() override;

  // Any format; copied and converted to 24 bits, then handed to the view as SetBitmap does, so
  // the view resets. A null image empties it. With colorManaged its colours are converted to
  // sRGB first; a picture with alpha is composed over backgroundColor (source-over, as QPainter
  // does).
  void setImage(const QImage& image);
  // The colour space the picture last given was tagged with (invalid when it had none, or one
  // Qt could not parse), and whether its colours were converted from it: what a status bar
  // names (QColorSpace::description()).
  QColorSpace pictureColorSpace() const;
  bool pictureColorConverted() const;
  // The original picture, as QImage::Format_RGB888.
  QImage image() const;
  // A picture of the same size in place of the original (the next frame of an animation, an
  // edit): the display size and scroll position stay, the view does not reset and the history
  // stays. A picture of another size is taken as setImage takes it.
  void replaceImage(const QImage& image);
  // The same picture at another resolution in place of the original (one decoded reduced for a
  // quick first look, then whole): the screen shows the same, the display size, the scroll
  // position and the history stay, with steps at the old picture's natural size now at the new
  // one's; only the pixels become the new picture's. A null image empties the view as setImage.
  void refineImage(const QImage& image);
  // Zooms the original to that display size (zoomed once, from the original) at that scroll
  // position, both in the display bitmap's own (device) pixels as displaySize() and
  // scrollPos() give them, as one step of the history. Sides below 1 are refused with
  // errorOccurred.
  void setView(const QSize& displaySize, const QPoint& scrollPos);
  // Its size; (0, 0) without a picture.
  QSize imageSize() const;
  // The colour of one of its pixels; invalid outside it.
  QColor pixelColor(const QPoint& picturePixel) const;

  // The control itself, for everything else.
  TQXImageEffectView& view();
  const TQXImageEffectView& view() const;

  QSize displaySize() const;  // the display bitmap's size, in its own (device) pixels
  QPoint scrollPos() const;   // in display-bitmap pixels
  // ViewRect in widget coordinates; pictureArea() with each edge rounded to whole logical
  // pixels (at ratio 1 they are whole already).
  QRectF pictureAreaF() const;
  QRect pictureArea() const;
  // The crop selection as QRect(Left, Top, Right - Left, Bottom - Top), in widget coordinates;
  // null when none. selection() rounds each edge as pictureArea() does.
  QRectF selectionF() const;
  QRect selection() const;
  // Device pixels per logical pixel of the view now (the widget's device pixel ratio).
  double devicePixelScale() const;

  // ---- Mapping between widget positions (logical) and the original picture ----
  // The original's pixel drawn at pos, through every zoom since the last reset, compounded or
  // not; QPoint(-1, -1) where no picture pixel is drawn (the border, the white past the
  // picture's edge, no picture).
  QPoint pixelAt(const QPointF& pos) const;
  // Continuous coordinates, pixel (i, j) covering [i, i+1) x [j, j+1) in the picture as on the
  // screen: the display's scale per axis, as zoom() gives it. At the centre of a device pixel
  // after one zoom, floor(mapToPicture(pos)) is pixelAt(pos). QPointF(-1, -1) without a
  // picture.
  QPointF mapToPicture(const QPointF& pos) const;
  QPointF mapFromPicture(const QPointF& picturePos) const;
  // The display size over the original's size per axis: 1.0 is 100 %, one picture pixel per
  // device pixel. (1, 1) without a picture.
  QSizeF zoom() const;
  // The original's pixels under the crop selection, clipped to the picture; null when none.
  // The band covers [start, end) on each axis, as the selection does.
  QRect selectionInPicture() const;
  // Where a mouse or wheel event delivered to the widget lies, at device precision, in widget
  // coordinates: the position the widget itself acts on. On X, Qt rounds pointer positions to
  // whole logical pixels, so at a fractional ratio the device pixel under the pointer is read
  // from the X event itself; elsewhere, and for events sent to the widget, it is
  // event.position(). An event filter on the widget gets the same answer as the widget: with
  // pixelAt, the pixel under the pointer as the bands and the wheel take it.
  QPointF pointerPosition(const QSinglePointEvent& event) const;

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
  PanMode panMode() const;
  bool smoothZoomOut() const;
  bool colorManaged() const;
  Qt::Alignment alignment() const;
  QColor backgroundColor() const;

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
  void setPanMode(PanMode mode);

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
  void setColorManaged(bool value);
  void setAlignment(Qt::Alignment value);
  void setBackgroundColor(const QColor& value);
  // The display size and scroll position of the step before or after the current one
  // (Alt+Left / Alt+Right, the mouse's back and forward buttons). The scroll position of the
  // step left is kept as it is now, so going forward again returns there.
  void back();
  void forward();

 signals:
  // After any zoom, fit, reset or pan step; once per change. A step or reset that leaves the
  // display bitmap and the scroll position as they were is no change.
  void viewChanged();
  // After every reset (setImage, reset(), a double-click, a press on the corner square), also
  // one that changes nothing shown.
  void viewReset();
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
  void panModeChanged(qx::ImageEffectWidget::PanMode mode);
  void smoothZoomOutChanged(bool value);
  void colorManagedChanged(bool value);
  void alignmentChanged(Qt::Alignment value);
  void backgroundColorChanged(const QColor& value);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Arrows pan by a tenth of the picture area (Shift: one picture pixel), + and - zoom by 2
  // about its centre, 0 or Home resets, F fits, Escape ends a band without zooming, Alt+Left
  // and Alt+Right go back and forward.
  void keyPressEvent(QKeyEvent* event) override;
  // The wheel zooms about the pointer; with wheelZoomNeedsCtrl and Ctrl up, a touchpad's
  // two-finger scroll (a pixel delta) pans instead.
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // The mouse's back and forward buttons go back and forward; the others are the view's.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  // A pinch (QNativeGestureEvent, ZoomNativeGesture) zooms about its centre.
  bool event(QEvent* event) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace qx
