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

#include "qximageview/PreparedImage.h"
#include "qximageview/WidgetsExport.h"
#include "qximageview/view/QX_ImageEffectView.h"

class QSinglePointEvent;

namespace qx {

/// The image view control as an ordinary QWidget: it hosts one TQXImageEffectView that fills
/// it and follows its size. Gestures, paint, reset and errors are the view's own. It needs no
/// application object of ours: any QApplication will do. Every event sent to the widget, by the
/// window system, QTest or sendEvent, reaches the view as a real one does.
///
/// Device pixels: the view runs in the screen's device pixels, so 100 % (the reset) shows one
/// picture pixel per device pixel at any device pixel ratio, and Qt scales nothing on top. The
/// widget's own API speaks logical coordinates, as Qt widgets do; view() is the control itself,
/// in device pixels. The frame's parts fall on whole device pixels, crisp, at about their
/// logical size: the border is round(borderWidth x ratio) device pixels wide; the band's and the
/// selection's dotted line, the pixel grid's line and the thumbs' insets (two lines) are
/// max(1, round(ratio)) device pixels a line (1 at 1 and 1.25, 2 at 1.5 and 2, 3 at 3), the
/// dots squares of that side; the outlines of the strips and the corner square stay one device
/// pixel. A pointer position names the device pixel under it, floor(position x ratio), read at
/// device precision also where Qt rounds it (see pointerPosition).
///
/// No call of the widget and none of its events throws: an error raised by the view (or by a
/// picture too large for the memory limit) leaves the view as the control leaves it, cancels a
/// gesture in progress and is emitted as errorOccurred.
///
/// Each property's ...Changed signal carries the new value and is emitted only when the value
/// changes, never for setting the value it holds.
class QX_WIDGETS_EXPORT ImageEffectWidget : public QWidget {
  Q_OBJECT
  /// The reset shows the picture at natural size (on, the default) or fitted to the picture area;
  /// off also turns keepAspect off and fits the picture at once.
  Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize NOTIFY autoSizeChanged)
  /// The white border strips right and below, the silver corner square and the position thumbs; on
  /// by default.
  Q_PROPERTY(bool showBorder READ showBorder WRITE setShowBorder NOTIFY showBorderChanged)
  /// Zooms keep the picture's aspect ratio: on by default.
  Q_PROPERTY(bool keepAspect READ keepAspect WRITE setKeepAspect NOTIFY keepAspectChanged)
  /// The border strips' width in logical pixels (7 by default), drawn round(borderWidth x ratio)
  /// device pixels wide.
  Q_PROPERTY(int borderWidth READ borderWidth WRITE setBorderWidth NOTIFY borderWidthChanged)
  /// A right drag draws a crop selection (selectionChanged) instead of zooming into the band; off
  /// by default.
  Q_PROPERTY(bool cropMode READ cropMode WRITE setCropMode NOTIFY cropModeChanged)
  /// The view's ForceRepaint, kept for forms that set it (on by default); the widget repaints what
  /// changes either way.
  Q_PROPERTY(bool forceRepaint READ forceRepaint WRITE setForceRepaint NOTIFY forceRepaintChanged)
  /// The view's DblClkEnable, kept for forms that set it (off by default); a double-click resets
  /// either way.
  Q_PROPERTY(bool dblClkEnable READ dblClkEnable WRITE setDblClkEnable NOTIFY dblClkEnableChanged)
  /// Zooms resize the original (on, the default) or the picture shown, so that zooms compound.
  Q_PROPERTY(bool useOriginalBitmap READ useOriginalBitmap WRITE setUseOriginalBitmap NOTIFY
                 useOriginalBitmapChanged)
  /// The wheel zooms about the pointer: on by default; one notch (120 units) zooms by
  /// wheelZoomFactor (above 1, default 1.25), a touchpad's pixel delta in proportion. With
  /// wheelZoomNeedsCtrl only Ctrl+wheel zooms and a plain wheel goes on to the parent (a
  /// scrolling page).
  Q_PROPERTY(bool wheelZoom READ wheelZoom WRITE setWheelZoom NOTIFY wheelZoomChanged)
  /// The zoom of one wheel notch, above 1; 1.25 by default (see wheelZoom).
  Q_PROPERTY(double wheelZoomFactor READ wheelZoomFactor WRITE setWheelZoomFactor NOTIFY
                 wheelZoomFactorChanged)
  /// Only Ctrl+wheel zooms; off by default (see wheelZoom).
  Q_PROPERTY(bool wheelZoomNeedsCtrl READ wheelZoomNeedsCtrl WRITE setWheelZoomNeedsCtrl NOTIFY
                 wheelZoomNeedsCtrlChanged)
  /// The view's pixel grid (off by default) and its threshold (at least 2, default 8).
  Q_PROPERTY(bool pixelGrid READ pixelGrid WRITE setPixelGrid NOTIFY pixelGridChanged)
  /// The screen pixels a picture pixel must cover on both axes for the grid to show (see
  /// pixelGrid).
  Q_PROPERTY(int pixelGridThreshold READ pixelGridThreshold WRITE setPixelGridThreshold NOTIFY
                 pixelGridThresholdChanged)
  /// How a left drag pans: ScrollBarPan (the default, the control's own: the drag moves the
  /// scroll position as a scroll bar's thumb) or GrabPan (the picture point under the pointer
  /// stays under it, one to one in device pixels, stopping at the edges).
  Q_PROPERTY(PanMode panMode READ panMode WRITE setPanMode NOTIFY panModeChanged)
  /// Off by default, the control's: on, a zoom below 100 % averages the picture in linear light
  /// along each axis that shrinks (the view's SmoothZoomOut); sizes and scroll stay the
  /// nearest-neighbour zoom's. A change re-makes the zoom shown from the original.
  Q_PROPERTY(
      bool smoothZoomOut READ smoothZoomOut WRITE setSmoothZoomOut NOTIFY smoothZoomOutChanged)
  /// On by default: setImage converts a picture tagged with a valid colour space other than sRGB
  /// to sRGB (QImage::convertToColorSpace); an invalid or unparsable one leaves its values as
  /// they are. Off: the values are shown as they are. Applies from the next setImage.
  Q_PROPERTY(bool colorManaged READ colorManaged WRITE setColorManaged NOTIFY colorManagedChanged)
  /// Where a display bitmap narrower or shorter than the picture area lies along that axis:
  /// top-left by default, the control's; Qt::AlignCenter centres it. The maps, the bands, the
  /// selection and the grid follow.
  Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)
  /// The picture area where the display bitmap does not reach (white by default), and what a
  /// picture with alpha is composed over at setImage. An invalid colour is refused with
  /// errorOccurred; the alpha of the colour is not used.
  Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY
                 backgroundColorChanged)

 public:
  /// How a left drag pans; see panMode.
  enum PanMode {
    ScrollBarPan,  ///< The drag moves the scroll position as a scroll bar's thumb: the default.
    GrabPan,       ///< The picture point under the pointer stays under it.
  };
  Q_ENUM(PanMode)

  /// An empty widget (no picture) with the control's defaults; parent owns it as any QWidget.
  explicit ImageEffectWidget(QWidget* parent = nullptr);
  /// Ends a pan's cursor and frees the view and the pictures.
  ~ImageEffectWidget() override;

  /// Any format; copied and converted to 24 bits, then handed to the view as SetBitmap does, so
  /// the view resets. A null image empties it. With colorManaged its colours are converted to
  /// sRGB first; a picture with alpha is composed over backgroundColor (source-over, as QPainter
  /// does).
  void setImage(const QImage& image);
  /// The same for a picture prepared ahead (on any thread), without copying its pixels: the
  /// frames are those setImage(image) gives. With smoothZoomOut, a zoom of the original to the
  /// display size it prepared takes the display bitmap it made. One that could not be made is
  /// refused with errorOccurred naming its error, as is one made with a colorManaged or
  /// backgroundColor other than the widget's where they shape its colours; the picture shown
  /// stays. A null one empties the widget.
  void setImage(const PreparedImage& picture);
  /// The colour space the picture last given was tagged with (invalid when it had none, or one
  /// Qt could not parse), and whether its colours were converted from it: what a status bar
  /// names (QColorSpace::description()).
  QColorSpace pictureColorSpace() const;
  /// Whether setImage converted the colours of the last picture to sRGB; see pictureColorSpace.
  bool pictureColorConverted() const;
  /// The original picture, as QImage::Format_RGB888.
  QImage image() const;
  /// A picture of the same size in place of the original (the next frame of an animation, an
  /// edit): the display size and scroll position stay, the view does not reset (no viewReset)
  /// and the history stays; viewChanged says that the pixels shown changed. A picture of another
  /// size is taken as setImage takes it.
  void replaceImage(const QImage& image);
  /// The same picture at another resolution in place of the original (one decoded reduced for a
  /// quick first look, then whole): the screen shows the same, the display size, the scroll
  /// position and the history stay, with steps at the old picture's natural size now at the new
  /// one's; only the pixels become the new picture's. A null image empties the view as setImage.
  void refineImage(const QImage& image);
  /// The same for a picture prepared ahead (setImage(const PreparedImage&) says how it is taken).
  void refineImage(const PreparedImage& picture);
  /// Zooms the original to that display size (zoomed once, from the original) at that scroll
  /// position, both in the display bitmap's own (device) pixels as displaySize() and
  /// scrollPos() give them, as one step of the history. The scroll position is held within the
  /// pan range on each axis, from 0 up to the display side less the picture area's, where a pan
  /// stops. Sides below 1 are refused with errorOccurred.
  void setView(const QSize& displaySize, const QPoint& scrollPos);
  /// Its size; (0, 0) without a picture.
  QSize imageSize() const;
  /// The colour of one of its pixels; invalid outside it.
  QColor pixelColor(const QPoint& picturePixel) const;

  /// The control itself, for everything else.
  TQXImageEffectView& view();
  /// The control itself, to read.
  const TQXImageEffectView& view() const;

  QSize displaySize() const;  ///< the display bitmap's size, in its own (device) pixels
  QPoint scrollPos() const;   ///< in display-bitmap pixels
  /// ViewRect in widget coordinates; pictureArea() with each edge rounded to whole logical
  /// pixels (at ratio 1 they are whole already).
  QRectF pictureAreaF() const;
  /// pictureAreaF with each edge rounded to whole logical pixels.
  QRect pictureArea() const;
  /// The crop selection as QRect(Left, Top, Right - Left, Bottom - Top), in widget coordinates;
  /// null when none. selection() rounds each edge as pictureArea() does.
  QRectF selectionF() const;
  /// selectionF with each edge rounded as pictureArea rounds it; null when none.
  QRect selection() const;
  /// Device pixels per logical pixel of the view now (the widget's device pixel ratio).
  double devicePixelScale() const;

  /// The original's pixel drawn at pos, through every zoom since the last reset, compounded or
  /// not; QPoint(-1, -1) where no picture pixel is drawn (the border, the white past the
  /// picture's edge, no picture).
  QPoint pixelAt(const QPointF& pos) const;
  /// Continuous coordinates, pixel (i, j) covering [i, i+1) x [j, j+1) in the picture as on the
  /// screen: the display's scale per axis, as zoom() gives it. At the centre of a device pixel
  /// after one zoom, floor(mapToPicture(pos)) is pixelAt(pos). QPointF(-1, -1) without a
  /// picture.
  QPointF mapToPicture(const QPointF& pos) const;
  /// The inverse of mapToPicture: the widget position of a picture point; QPointF(-1, -1) without a
  /// picture.
  QPointF mapFromPicture(const QPointF& picturePos) const;
  /// The display size over the original's size per axis: 1.0 is 100 %, one picture pixel per
  /// device pixel. (1, 1) without a picture.
  QSizeF zoom() const;
  /// The original's pixels under the crop selection, clipped to the picture; null when none.
  /// The band covers [start, end) on each axis, as the selection does.
  QRect selectionInPicture() const;
  /// Where a mouse or wheel event delivered to the widget lies, at device precision, in widget
  /// coordinates: the position the widget itself acts on. On X, Qt rounds pointer positions to
  /// whole logical pixels, so at a fractional ratio the device pixel under the pointer is read
  /// from the X event itself; elsewhere, and for events sent to the widget, it is
  /// event.position(). An event filter on the widget gets the same answer as the widget: with
  /// pixelAt, the pixel under the pointer as the bands and the wheel take it.
  QPointF pointerPosition(const QSinglePointEvent& event) const;

  /// Whether the reset shows the picture at natural size; see autoSize.
  bool autoSize() const;
  /// Whether the border, corner square and thumbs are drawn; see showBorder.
  bool showBorder() const;
  /// Whether zooms keep the aspect ratio; see keepAspect.
  bool keepAspect() const;
  /// The border's width in logical pixels; see borderWidth.
  int borderWidth() const;
  /// Whether a right drag selects instead of zooming; see cropMode.
  bool cropMode() const;
  /// The forceRepaint setting.
  bool forceRepaint() const;
  /// The dblClkEnable setting.
  bool dblClkEnable() const;
  /// Whether zooms start from the original; see useOriginalBitmap.
  bool useOriginalBitmap() const;
  /// Whether the wheel zooms; see wheelZoom.
  bool wheelZoom() const;
  /// The zoom of one wheel notch; see wheelZoomFactor.
  double wheelZoomFactor() const;
  /// Whether only Ctrl+wheel zooms; see wheelZoomNeedsCtrl.
  bool wheelZoomNeedsCtrl() const;
  /// Whether the pixel grid is on; see pixelGrid.
  bool pixelGrid() const;
  /// The pixel grid's threshold; see pixelGridThreshold.
  int pixelGridThreshold() const;
  /// How a left drag pans; see panMode.
  PanMode panMode() const;
  /// Whether zooms below 100 % average; see smoothZoomOut.
  bool smoothZoomOut() const;
  /// Whether setImage converts to sRGB; see colorManaged.
  bool colorManaged() const;
  /// Where a small display bitmap lies; see alignment.
  Qt::Alignment alignment() const;
  /// The picture area's background; see backgroundColor.
  QColor backgroundColor() const;

  /// The view history: every completed zoom, fit and reset is a step; setImage clears it.
  /// Whether back has a step to go to.
  bool canGoBack() const;
  /// Whether forward has a step to go to.
  bool canGoForward() const;

  /// The picture at its natural size with the border, in logical pixels; 100 by 150 without a
  /// picture.
  QSize sizeHint() const override;
  /// Some picture area beside the border: borderWidth + 16 on both sides.
  QSize minimumSizeHint() const override;

 public slots:
  /// Sets autoSize; turning it off also turns keepAspect off and fits, each change signalled.
  void setAutoSize(bool value);
  /// Sets showBorder.
  void setShowBorder(bool value);
  /// Sets keepAspect; the next zoom follows it.
  void setKeepAspect(bool value);
  /// Sets borderWidth.
  void setBorderWidth(int value);
  /// Sets cropMode; it applies from the next press.
  void setCropMode(bool value);
  /// Sets forceRepaint.
  void setForceRepaint(bool value);
  /// Sets dblClkEnable.
  void setDblClkEnable(bool value);
  /// Sets useOriginalBitmap; the next zoom follows it.
  void setUseOriginalBitmap(bool value);
  /// Sets panMode; it applies from the next press.
  void setPanMode(PanMode mode);

  /// The view's DblClick (reset), FitToView and ZoomToRect, each followed by the repaint the
  /// view would get. zoomToRect(r) zooms the band from r.topLeft() to
  /// r.topLeft() + QPoint(r.width(), r.height()).
  void reset();
  /// The whole picture in the picture area (FitToView), repainted.
  void fitToView();
  /// Zooms so that the band r (widget coordinates) fills the picture area (ZoomToRect), repainted.
  void zoomToRect(const QRect& r);
  /// The keys + and -: twice or half the size about the picture area's centre, never below the
  /// fit of the whole picture.
  void zoomIn();
  /// Half the size about the picture area's centre, never below the fit of the whole picture (the
  /// key -).
  void zoomOut();

  /// Sets wheelZoom.
  void setWheelZoom(bool value);
  /// Values that are not above 1 (or not finite) are refused with errorOccurred.
  void setWheelZoomFactor(double value);
  /// Sets wheelZoomNeedsCtrl.
  void setWheelZoomNeedsCtrl(bool value);
  /// Sets pixelGrid.
  void setPixelGrid(bool value);
  /// Values below 2 are refused with errorOccurred.
  void setPixelGridThreshold(int value);
  /// Sets smoothZoomOut; the zoom shown is made again with the new filter.
  void setSmoothZoomOut(bool value);
  /// Sets colorManaged; it applies from the next setImage.
  void setColorManaged(bool value);
  /// Sets alignment; the picture moves at once.
  void setAlignment(Qt::Alignment value);
  /// Sets backgroundColor (its alpha dropped); an invalid colour is refused with errorOccurred.
  void setBackgroundColor(const QColor& value);
  /// The display size and scroll position of the step before or after the current one
  /// (Alt+Left / Alt+Right, the mouse's back and forward buttons). The scroll position of the
  /// step left is kept as it is now, so going forward again returns there.
  void back();
  /// Goes to the step after the current one; see back.
  void forward();

 signals:
  /// After any zoom, fit, reset or pan step; once per change. A step or reset that leaves the
  /// display bitmap and the scroll position as they were is no change.
  void viewChanged();
  /// After every reset (setImage, reset(), a double-click, a press on the corner square), also
  /// one that changes nothing shown.
  void viewReset();
  /// A crop band ended, or a shown selection was erased (null rect).
  void selectionChanged(const QRect& selection);
  /// An error raised by the view; with nothing connected it is shown in a message box.
  void errorOccurred(const QString& message);

  /// autoSize changed.
  void autoSizeChanged(bool value);
  /// showBorder changed.
  void showBorderChanged(bool value);
  /// keepAspect changed, also when setAutoSize(false) turned it off.
  void keepAspectChanged(bool value);
  /// borderWidth changed.
  void borderWidthChanged(int value);
  /// cropMode changed.
  void cropModeChanged(bool value);
  /// forceRepaint changed.
  void forceRepaintChanged(bool value);
  /// dblClkEnable changed.
  void dblClkEnableChanged(bool value);
  /// useOriginalBitmap changed.
  void useOriginalBitmapChanged(bool value);
  /// wheelZoom changed.
  void wheelZoomChanged(bool value);
  /// wheelZoomFactor changed.
  void wheelZoomFactorChanged(double value);
  /// wheelZoomNeedsCtrl changed.
  void wheelZoomNeedsCtrlChanged(bool value);
  /// pixelGrid changed.
  void pixelGridChanged(bool value);
  /// pixelGridThreshold changed.
  void pixelGridThresholdChanged(int value);
  /// panMode changed.
  void panModeChanged(qx::ImageEffectWidget::PanMode mode);
  /// smoothZoomOut changed.
  void smoothZoomOutChanged(bool value);
  /// colorManaged changed.
  void colorManagedChanged(bool value);
  /// alignment changed.
  void alignmentChanged(Qt::Alignment value);
  /// backgroundColor changed.
  void backgroundColorChanged(const QColor& value);

 protected:
  /// The view follows the widget's size in device pixels.
  void resizeEvent(QResizeEvent* event) override;
  /// Arrows pan by a tenth of the picture area (Shift: one picture pixel), + and - zoom by 2
  /// about its centre, 0 or Home resets, F fits, Escape ends a band without zooming, Alt+Left
  /// and Alt+Right go back and forward.
  void keyPressEvent(QKeyEvent* event) override;
  /// The wheel zooms about the pointer; with wheelZoomNeedsCtrl and Ctrl up, a touchpad's
  /// two-finger scroll (a pixel delta) pans instead.
  void wheelEvent(QWheelEvent* event) override;
  /// Shows the view's surface; after a move to a screen of another ratio the frame is made anew
  /// first.
  void paintEvent(QPaintEvent* event) override;
  /// The mouse's back and forward buttons go back and forward; the others are the view's.
  void mousePressEvent(QMouseEvent* event) override;
  /// A double-click: the view's reset.
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  /// The view's release: the end of a pan or band.
  void mouseReleaseEvent(QMouseEvent* event) override;
  /// The view's move: a pan step or the band following, and the cursor.
  void mouseMoveEvent(QMouseEvent* event) override;
  /// A pinch (QNativeGestureEvent, ZoomNativeGesture) zooms about its centre.
  bool event(QEvent* event) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace qx
