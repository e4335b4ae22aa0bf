#include "qximageview/ImageEffectWidget.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "qximageview/PreparedImageData.h"
#include "qximageview/platform/controls/Controls.h"
#include "qximageview/platform/controls/Screen.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/platform/qt/Application.h"
#include "qximageview/platform/qt/QtConvert.h"
#include "qximageview/platform/qt/QtHost.h"

namespace qx {

namespace {

QRect ToSelection(const TRect& r) {
  if (!SelectionPresent(r)) return QRect();
  return QRect(r.Left, r.Top, static_cast<int>(int64_t{r.Right} - r.Left),
               static_cast<int>(int64_t{r.Bottom} - r.Top));
}

// What the gesture-driven signals report, taken before and after each entry into the view.
struct TObservedState {
  // Shares the display bitmap's pixels: a new display bitmap has other pixels.
  TBitmap Display;
  TPoint Scroll;
  TRect ImageRect;
  TRect Selection;
  uint64_t Resets = 0;
};

}  // namespace

struct ImageEffectWidget::Impl {
  explicit Impl(ImageEffectWidget& self) : Self(self), Host(Window, self, true) {}

  ImageEffectWidget& Self;
  TWinControl Window{nullptr};
  TQtHost Host;                        // presents Window on Self, in device pixels
  TQXImageEffectView* View = nullptr;  // owned by Window
  int Depth = 0;
  int BorderWidth = 7;  // logical; the view's is round(BorderWidth x ratio)

  double Ratio() const { return Host.Ratio(); }
  int32_t DeviceBorder() const { return Clamp32(std::llround(BorderWidth * Ratio())); }
  // The view's fine lines at about one logical pixel, on whole device pixels.
  int32_t DeviceLine() const { return std::max<int32_t>(1, Clamp32(std::llround(Ratio()))); }
  bool ColorManaged = true;
  Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignTop;
  QColor Background = Qt::white;
  QColorSpace PictureSpace;
  bool PictureConverted = false;

  void Snapshot(TObservedState& s) const {
    s.Display.Assign(&View->DisplayBitmap());
    s.Scroll = View->ScrollPos();
    s.ImageRect = View->ImageRect();
    s.Selection = SelectionPresent(View->SelectRect()) ? View->SelectRect() : TRect{};
    s.Resets = View->ResetCount();
  }

  // Runs fn and then signals what it changed. Nested runs (a present inside a mouse event, a
  // slot reacting to an error) leave the signals to the outermost one, so that each change is
  // signalled once.
  void Observe(const std::function<void()>& fn) {
    if (Depth > 0) {
      fn();
      return;
    }
    TObservedState before;
    Snapshot(before);
    {
      ++Depth;
      struct Leave {
        int& depth;
        ~Leave() { --depth; }
      } leave{Depth};
      fn();
    }
    TObservedState after;
    Snapshot(after);
    EmitChanges(before, after);
  }

  // As Observe, with the errors fn raises reported.
  void Run(const std::function<void()>& fn) {
    Follow();
    Observe([&] { Host.Guarded(fn); });
  }

  // A hidden widget gets its resize event only when shown, and a widget moved to another
  // screen no event at all: what it reports and does follows its size and ratio at once.
  void Follow() {
    if (Host.RatioChanged() || View->Width() != Host.SurfaceWidth() ||
        View->Height() != Host.SurfaceHeight()) {
      Observe([this] { Layout(); });
    }
  }

  void EmitChanges(TObservedState& b, TObservedState& a) {
    const bool sameDisplay =
        (a.Display.Empty() && b.Display.Empty() && a.Display.Width() == b.Display.Width() &&
         a.Display.Height() == b.Display.Height()) ||
        a.Display.SharesPixelsWith(b.Display);
    const bool viewChanged = !sameDisplay || a.Display.Width() != b.Display.Width() ||
                             a.Display.Height() != b.Display.Height() || a.Scroll != b.Scroll ||
                             a.ImageRect != b.ImageRect;
    if (!sameDisplay) RecordStep(b);
    // No display bitmap is kept alive by the comparison while the slots run.
    a.Display.Assign(nullptr);
    b.Display.Assign(nullptr);
    if (viewChanged) emit Self.viewChanged();
    if (a.Resets != b.Resets && !Refining) emit Self.viewReset();
    if (a.Selection != b.Selection) emit Self.selectionChanged(Self.selection());
  }

  void ReportError(const std::exception& error) {
    // As the application's handler does: a gesture that holds the mouse ends before anything
    // else can happen, a message box above all.
    try {
      Window.CancelMode();
    } catch (...) {
      // The error being reported is the one that matters.
    }
    const QString message = QString::fromUtf8(error.what());
    if (Self.isSignalConnected(QMetaMethod::fromSignal(&ImageEffectWidget::errorOccurred))) {
      emit Self.errorOccurred(message);
    } else {
      QMessageBox::critical(&Self, QGuiApplication::applicationDisplayName(), message);
    }
  }

  // Qt's idiom for a property of the view: an unchanged value returns at once; otherwise the
  // view takes it and the signal follows when it did (an error changes nothing).
  template <typename T>
  void SetViewProperty(T value, T (TQXImageEffectView::*get)() const,
                       void (TQXImageEffectView::*set)(T), void (ImageEffectWidget::*changed)(T)) {
    if ((View->*get)() == value) return;
    Run([&] { (View->*set)(value); });
    if ((View->*get)() == value) emit(Self.*changed)(value);
  }

  // ---- The view history ----
  struct TStep {
    int32_t W = 0, H = 0;
    TPoint Scroll;
    friend bool operator==(const TStep&, const TStep&) = default;
  };
  std::vector<TStep> History;
  size_t Current = 0;
  bool Restoring = false;
  bool Refining = false;  // a picture in place of the original: the view's reset inside is none
  bool WheelZoom = true;
  double WheelZoomFactor = 1.25;
  bool WheelZoomNeedsCtrl = false;

  TStep Now() const {
    return TStep{View->DisplayBitmap().Width(), View->DisplayBitmap().Height(), View->ScrollPos()};
  }
  void SetPicture(const QImage& image);
  void SetPicture(const PreparedImage& picture);
  template <class TPicture>
  void Refine(const TPicture& image);
  void ClearHistory() {
    History.assign(1, Now());
    Current = 0;
  }
  // A zoom, fit or reset completed: a step after the current one, replacing any forward steps.
  void RecordStep(const TObservedState& before) {
    if (Restoring) return;
    if (History.empty()) History.push_back(Now());
    TStep& left = History[Current];
    if (left.W == before.Display.Width() && left.H == before.Display.Height())
      left.Scroll = before.Scroll;
    History.resize(Current + 1);
    if (History.back() == Now()) return;
    History.push_back(Now());
    Current = History.size() - 1;
  }
  void GoTo(size_t index) {
    if (index >= History.size() || index == Current) return;
    History[Current].Scroll = View->ScrollPos();
    const TStep target = History[index];
    const TStep before = Now();
    Restoring = true;
    Run([&] {
      View->ZoomToSize(target.W, target.H, target.Scroll);
      View->Invalidate();
    });
    Restoring = false;
    // A failed resize (the memory limit) leaves the view, and so the history, where it was.
    if (!(Now() == before) || target == before) Current = index;
  }

  // The picture area's size in device pixels, the border subtracted as the zoom and the pan do.
  TPoint VisibleSize() const {
    return TPoint{Clamp32(int64_t{View->Width()} - View->BorderWidth()),
                  Clamp32(int64_t{View->Height()} - View->BorderWidth())};
  }
  void ZoomAbout(double factor, TPoint anchor) {
    Run([&] {
      View->ZoomAt(factor, anchor);
      View->Invalidate();
    });
  }
  // A zoom about a widget position (logical), the device pixel under it held in the picture
  // area.
  void ZoomAbout(double factor, const QPointF& position) {
    const TPoint visible = VisibleSize();
    const TPoint p = Host.ToSurface(position);
    ZoomAbout(factor, TPoint{std::clamp(p.X, 0, std::max(0, visible.X - 1)),
                             std::clamp(p.Y, 0, std::max(0, visible.Y - 1))});
  }

  // The window and the view take the widget's size in device pixels, the border its width.
  void Layout() {
    Host.Resized();
    const int32_t w = Host.SurfaceWidth(), h = Host.SurfaceHeight();
    Host.Guarded([&] {
      Window.SetBounds(0, 0, w, h);
      View->SetBounds(0, 0, w, h);
      if (View->BorderWidth() != DeviceBorder()) View->SetBorderWidth(DeviceBorder());
      View->SetLineWidth(DeviceLine());
    });
  }

  // Logical coordinates of the widget from the view's device pixels, and back.
  QRectF ToLogical(const TRect& r) const {
    const double k = Ratio();
    return QRectF(r.Left / k, r.Top / k, (int64_t{r.Right} - r.Left) / k,
                  (int64_t{r.Bottom} - r.Top) / k);
  }
  static QRect Rounded(const QRectF& r) {
    // Each edge to its nearest whole logical pixel; at ratio 1 the rectangle itself.
    const int left = Clamp32(std::llround(r.left())), top = Clamp32(std::llround(r.top()));
    return QRect(QPoint(left, top), QPoint(Clamp32(std::llround(r.left() + r.width())) - 1,
                                           Clamp32(std::llround(r.top() + r.height())) - 1));
  }
};

ImageEffectWidget::ImageEffectWidget(QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>(*this)) {
  // Without an application object nobody shows the application-wide cursor (the pan's hand).
  if (!Screen->OnCursorChanged) Screen->OnCursorChanged = ShowScreenCursor;
  // Every pixel comes from the surface: Qt need not clear anything first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  d->View = new TQXImageEffectView(&d->Window);
  d->View->SetAllowEmptyPicture(true);
  d->View->SetParent(&d->Window);
  d->Host.OnError = [this](const std::exception& e) { d->ReportError(e); };
  d->Window.AttachHost(&d->Host);
  // A widget without a picture is empty, as after setImage(QImage()).
  d->Host.Guarded([this] { d->View->SetBitmap(nullptr); });
  d->Layout();
  // Keys: focus by click and by Tab.
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(tr("Image view"));
  setAccessibleDescription(
      tr("Shows a picture. Drag with the left button or use the arrow keys to pan; drag with the "
         "right button, turn the wheel or press + and - to zoom; double-click, 0 or Home resets; "
         "F fits; Alt+Left and Alt+Right go back and forward."));
  d->ClearHistory();
}

ImageEffectWidget::~ImageEffectWidget() {
  // A pan in progress holds the application-wide cursor.
  if (d->View->MouseMode() == mmPan) Screen->SetCursor(crDefault);
  d->Window.AttachHost(nullptr);
}

// The picture handed to the view as SetBitmap takes it (the view resets), its colours as the
// widget's settings make them. Runs inside Run.
void ImageEffectWidget::Impl::SetPicture(const QImage& image) {
  const TPictureColours colours{ColorManaged, Background};
  const std::unique_ptr<TBitmap> bitmap = ToBitmap(image, colours);
  View->SetBitmap(bitmap.get());
  PictureSpace = image.colorSpace();
  PictureConverted = colours.ToSrgb && ConvertsToSrgb(PictureSpace);
}

// The prepared picture's pixels shared with the view, as SetPicture would have made them.
void ImageEffectWidget::Impl::SetPicture(const PreparedImage& picture) {
  if (!picture.error().isEmpty()) throw EInvalidGraphicOperation(picture.error().toStdString());
  if (picture.isNull()) {
    SetPicture(QImage());
    return;
  }
  if (picture.dependsOnColorManagement() && picture.colorManaged() != ColorManaged)
    throw EInvalidGraphicOperation(
        "The picture was prepared with another colour management setting than the widget's");
  if (picture.dependsOnBackground() && picture.background().rgb() != Background.rgb())
    throw EInvalidGraphicOperation(
        "The picture was prepared over another background colour than the widget's");
  const PreparedImage::Data& data = *picture.d;
  View->SetBitmap(&data.Picture);
  if (!data.Zoom.Display.Empty()) View->OfferZoom(data.Zoom);
  PictureSpace = data.Space;
  PictureConverted = data.Converted;
}

void ImageEffectWidget::setImage(const QImage& image) {
  d->Run([&] { d->SetPicture(image); });
  d->ClearHistory();
  updateGeometry();
}

void ImageEffectWidget::setImage(const PreparedImage& picture) {
  d->Run([&] { d->SetPicture(picture); });
  d->ClearHistory();
  updateGeometry();
}

void ImageEffectWidget::replaceImage(const QImage& image) {
  const TBitmap* original = d->View->GetBitmap();
  if (!original || image.isNull() || original->Width() != image.width() ||
      original->Height() != image.height()) {
    setImage(image);
    return;
  }
  const TBitmap& display = d->View->DisplayBitmap();
  const int32_t w = display.Width(), h = display.Height();
  const TPoint scroll = d->View->ScrollPos();
  // The reset of SetBitmap takes the view to natural size at the corner: back to where it was.
  const bool moved =
      w != original->Width() || h != original->Height() || scroll.X != 0 || scroll.Y != 0;
  // The view's reset inside is no reset, and the view where it was no step.
  d->Restoring = true;
  d->Refining = true;
  d->Run([&] {
    d->SetPicture(image);
    if (moved) d->View->ZoomToSize(w, h, scroll);
    d->View->Invalidate();
  });
  d->Restoring = false;
  d->Refining = false;
}

// QImage or PreparedImage alike.
template <class TPicture>
void ImageEffectWidget::Impl::Refine(const TPicture& image) {
  const TBitmap* original = View->GetBitmap();
  if (!original || original->Empty() || image.isNull()) {
    Self.setImage(image);
    return;
  }
  const int32_t oldW = original->Width(), oldH = original->Height();
  const TBitmap& display = View->DisplayBitmap();
  const int32_t w = display.Width(), h = display.Height();
  const TPoint scroll = View->ScrollPos();
  Restoring = true;  // the view is where it was: no step
  Refining = true;
  Run([&] {
    SetPicture(image);
    View->ZoomToSize(w, h, scroll);
    View->Invalidate();
  });
  Restoring = false;
  Refining = false;
  const TBitmap* now = View->GetBitmap();
  if (!now || now->Width() != image.size().width() || now->Height() != image.size().height())
    return;
  for (TStep& step : History) {
    if (step.W != oldW || step.H != oldH) continue;
    step.W = image.size().width();
    step.H = image.size().height();
    step.Scroll = TPoint{Clamp32(int64_t{step.Scroll.X} * step.W / oldW),
                         Clamp32(int64_t{step.Scroll.Y} * step.H / oldH)};
  }
  Self.updateGeometry();
}

void ImageEffectWidget::refineImage(const QImage& image) {
  d->Refine(image);
}

void ImageEffectWidget::refineImage(const PreparedImage& picture) {
  d->Refine(picture);
}

void ImageEffectWidget::setView(const QSize& displaySize, const QPoint& scrollPos) {
  d->Run([&] {
    if (displaySize.width() < 1 || displaySize.height() < 1)
      throw EInvalidGraphicOperation("The display size must be at least one pixel");
    d->View->ZoomToSize(displaySize.width(), displaySize.height(), d->View->ScrollPos());
    // Held within the pan range, where the view's own pan stops.
    d->View->SetScrollPos(scrollPos.x(), scrollPos.y());
    d->View->Invalidate();
  });
}

QColorSpace ImageEffectWidget::pictureColorSpace() const {
  return d->PictureSpace;
}

bool ImageEffectWidget::pictureColorConverted() const {
  return d->PictureConverted;
}

QImage ImageEffectWidget::image() const {
  const TBitmap* original = d->View->GetBitmap();
  return original ? ToQImage(*original) : QImage();
}

QSize ImageEffectWidget::imageSize() const {
  const TBitmap* original = d->View->GetBitmap();
  return original ? QSize(original->Width(), original->Height()) : QSize(0, 0);
}

QColor ImageEffectWidget::pixelColor(const QPoint& picturePixel) const {
  const TBitmap* original = d->View->GetBitmap();
  if (!original || original->Empty() || picturePixel.x() < 0 || picturePixel.y() < 0 ||
      picturePixel.x() >= original->Width() || picturePixel.y() >= original->Height())
    return QColor();
  const TColor c = original->PixelColor(picturePixel.x(), picturePixel.y());
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TQXImageEffectView& ImageEffectWidget::view() {
  d->Follow();
  return *d->View;
}

const TQXImageEffectView& ImageEffectWidget::view() const {
  d->Follow();
  return *d->View;
}

QSize ImageEffectWidget::displaySize() const {
  const TBitmap& display = d->View->DisplayBitmap();
  return QSize(display.Width(), display.Height());
}

QPoint ImageEffectWidget::scrollPos() const {
  const TPoint p = d->View->ScrollPos();
  return QPoint(p.X, p.Y);
}

QRectF ImageEffectWidget::pictureAreaF() const {
  // The picture area as the view's paint sets it, also before the paint after a resize.
  d->Follow();
  return d->ToLogical(d->View->Layout().PictureArea);
}

QRect ImageEffectWidget::pictureArea() const {
  return Impl::Rounded(pictureAreaF());
}

QRectF ImageEffectWidget::selectionF() const {
  const TRect r = d->View->SelectRect();
  if (!SelectionPresent(r)) return QRectF();
  return d->ToLogical(r);
}

QRect ImageEffectWidget::selection() const {
  const TRect r = d->View->SelectRect();
  if (!SelectionPresent(r)) return QRect();
  if (d->Ratio() == 1) return ToSelection(r);
  return Impl::Rounded(selectionF());
}

QPoint ImageEffectWidget::pixelAt(const QPointF& pos) const {
  d->Follow();
  const TPoint p = d->View->PicturePixelAt(d->Host.ToSurface(pos));
  return QPoint(p.X, p.Y);
}

QPointF ImageEffectWidget::mapToPicture(const QPointF& pos) const {
  d->Follow();
  long double px, py;
  if (!d->View->MapToPicture(static_cast<long double>(pos.x()) * d->Ratio(),
                             static_cast<long double>(pos.y()) * d->Ratio(), px, py))
    return QPointF(-1, -1);
  return QPointF(static_cast<double>(px), static_cast<double>(py));
}

QPointF ImageEffectWidget::mapFromPicture(const QPointF& picturePos) const {
  d->Follow();
  long double x, y;
  if (!d->View->MapFromPicture(picturePos.x(), picturePos.y(), x, y)) return QPointF(-1, -1);
  return QPointF(static_cast<double>(x / d->Ratio()), static_cast<double>(y / d->Ratio()));
}

QSizeF ImageEffectWidget::zoom() const {
  const QSize picture = imageSize();
  const QSize display = displaySize();
  if (picture.isEmpty()) return QSizeF(1, 1);
  return QSizeF(static_cast<double>(display.width()) / picture.width(),
                static_cast<double>(display.height()) / picture.height());
}

QRect ImageEffectWidget::selectionInPicture() const {
  const TRect r = d->View->SelectionInPicture();
  if (r.IsEmpty()) return QRect();
  return ToQRect(r);
}

QPointF ImageEffectWidget::pointerPosition(const QSinglePointEvent& event) const {
  return d->Host.PointerPosition(event);
}

double ImageEffectWidget::devicePixelScale() const {
  d->Follow();
  return d->Ratio();
}

bool ImageEffectWidget::autoSize() const {
  return d->View->AutoSize();
}
bool ImageEffectWidget::showBorder() const {
  return d->View->ShowBorder();
}
bool ImageEffectWidget::keepAspect() const {
  return d->View->KeepAspect();
}
int ImageEffectWidget::borderWidth() const {
  return d->BorderWidth;
}
bool ImageEffectWidget::cropMode() const {
  return d->View->CropMode();
}
bool ImageEffectWidget::forceRepaint() const {
  return d->View->ForceRepaint();
}
bool ImageEffectWidget::dblClkEnable() const {
  return d->View->DblClkEnable();
}
bool ImageEffectWidget::useOriginalBitmap() const {
  return d->View->UseOriginalBitmap();
}
ImageEffectWidget::PanMode ImageEffectWidget::panMode() const {
  return d->View->GrabPan() ? GrabPan : ScrollBarPan;
}

QSize ImageEffectWidget::sizeHint() const {
  // The picture at its natural size (one picture pixel per device pixel) with the border, or
  // the control's own default size.
  const TBitmap* original = d->View->GetBitmap();
  const int border = showBorder() ? std::max(borderWidth(), 0) : 0;
  if (!original || original->Width() == 0 || original->Height() == 0) return QSize(100, 150);
  const double k = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1;
  return QSize(Clamp32(static_cast<int64_t>(std::ceil(original->Width() / k)) + border),
               Clamp32(static_cast<int64_t>(std::ceil(original->Height() / k)) + border));
}

QSize ImageEffectWidget::minimumSizeHint() const {
  // Some picture area beside the border: a pan divides by the sides without it.
  const int side = Clamp32(int64_t{std::max(borderWidth(), 0)} + 16);
  return QSize(side, side);
}

void ImageEffectWidget::setAutoSize(bool value) {
  if (value == autoSize()) return;
  const bool keepAspectBefore = keepAspect();
  d->Run([&] { d->View->SetAutoSize(value); });
  // Off also turns KeepAspect off (and fits); each change is signalled.
  if (autoSize() == value) emit autoSizeChanged(value);
  if (keepAspect() != keepAspectBefore) emit keepAspectChanged(keepAspect());
}

void ImageEffectWidget::setShowBorder(bool value) {
  d->SetViewProperty(value, &TQXImageEffectView::ShowBorder, &TQXImageEffectView::SetShowBorder,
                     &ImageEffectWidget::showBorderChanged);
  updateGeometry();
}

void ImageEffectWidget::setKeepAspect(bool value) {
  d->SetViewProperty(value, &TQXImageEffectView::KeepAspect, &TQXImageEffectView::SetKeepAspect,
                     &ImageEffectWidget::keepAspectChanged);
}

void ImageEffectWidget::setBorderWidth(int value) {
  if (value == d->BorderWidth) return;
  d->BorderWidth = value;
  d->Run([&] { d->View->SetBorderWidth(d->DeviceBorder()); });
  updateGeometry();
  emit borderWidthChanged(value);
}

void ImageEffectWidget::setCropMode(bool value) {
  d->SetViewProperty(value, &TQXImageEffectView::CropMode, &TQXImageEffectView::SetCropMode,
                     &ImageEffectWidget::cropModeChanged);
}

void ImageEffectWidget::setForceRepaint(bool value) {
  d->SetViewProperty(value, &TQXImageEffectView::ForceRepaint, &TQXImageEffectView::SetForceRepaint,
                     &ImageEffectWidget::forceRepaintChanged);
}

void ImageEffectWidget::setDblClkEnable(bool value) {
  d->SetViewProperty(value, &TQXImageEffectView::DblClkEnable, &TQXImageEffectView::SetDblClkEnable,
                     &ImageEffectWidget::dblClkEnableChanged);
}

void ImageEffectWidget::setUseOriginalBitmap(bool value) {
  d->SetViewProperty(value, &TQXImageEffectView::UseOriginalBitmap,
                     &TQXImageEffectView::SetUseOriginalBitmap,
                     &ImageEffectWidget::useOriginalBitmapChanged);
}

void ImageEffectWidget::setPanMode(PanMode mode) {
  if (mode == panMode()) return;
  d->View->SetGrabPan(mode == GrabPan);
  emit panModeChanged(mode);
}

void ImageEffectWidget::reset() {
  d->Run([&] { d->View->DblClick(); });
}

void ImageEffectWidget::fitToView() {
  d->Run([&] {
    d->View->FitToView();
    d->View->Invalidate();
  });
}

void ImageEffectWidget::zoomToRect(const QRect& r) {
  d->Run([&] {
    const int64_t right = int64_t{r.x()} + r.width();
    const int64_t bottom = int64_t{r.y()} + r.height();
    if (right != Clamp32(right) || bottom != Clamp32(bottom)) {
      throw EInvalidGraphicOperation("Zoom rectangle out of range");
    }
    // In device pixels, each edge to the nearest.
    const double k = d->Ratio();
    auto device = [k](int64_t v) { return k == 1 ? Clamp32(v) : Clamp32(std::llround(v * k)); };
    d->View->ZoomToBand(TRect{device(r.x()), device(r.y()), device(right), device(bottom)});
    d->View->Invalidate();
  });
}

void ImageEffectWidget::zoomIn() {
  const TPoint visible = d->VisibleSize();
  d->ZoomAbout(2, TPoint{visible.X / 2, visible.Y / 2});
}

void ImageEffectWidget::zoomOut() {
  const TPoint visible = d->VisibleSize();
  d->ZoomAbout(0.5, TPoint{visible.X / 2, visible.Y / 2});
}

void ImageEffectWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  d->Observe([this] { d->Layout(); });
}

void ImageEffectWidget::paintEvent(QPaintEvent* event) {
  d->Observe([&] {
    // Another screen: the frame is made anew at its ratio, as any entry follows it.
    d->Follow();
    d->Host.Paint(*event);
  });
}

void ImageEffectWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::BackButton) {
    back();
  } else if (event->button() == Qt::ForwardButton) {
    forward();
  } else {
    d->Follow();
    d->Observe([&] { d->Host.MousePress(*event, false); });
  }
  event->accept();
}

void ImageEffectWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  d->Follow();
  d->Observe([&] { d->Host.MousePress(*event, true); });
  event->accept();
}

void ImageEffectWidget::mouseReleaseEvent(QMouseEvent* event) {
  d->Follow();
  d->Observe([&] { d->Host.MouseRelease(*event); });
  event->accept();
}

void ImageEffectWidget::mouseMoveEvent(QMouseEvent* event) {
  d->Follow();
  d->Observe([&] { d->Host.MouseMove(*event); });
  event->accept();
}

}  // namespace qx

namespace qx {

bool ImageEffectWidget::wheelZoom() const {
  return d->WheelZoom;
}
double ImageEffectWidget::wheelZoomFactor() const {
  return d->WheelZoomFactor;
}
bool ImageEffectWidget::wheelZoomNeedsCtrl() const {
  return d->WheelZoomNeedsCtrl;
}
bool ImageEffectWidget::pixelGrid() const {
  return d->View->PixelGrid();
}
int ImageEffectWidget::pixelGridThreshold() const {
  return d->View->PixelGridThreshold();
}
Qt::Alignment ImageEffectWidget::alignment() const {
  return d->Alignment;
}
QColor ImageEffectWidget::backgroundColor() const {
  return d->Background;
}
bool ImageEffectWidget::colorManaged() const {
  return d->ColorManaged;
}
bool ImageEffectWidget::smoothZoomOut() const {
  return d->View->SmoothZoomOut();
}
bool ImageEffectWidget::canGoBack() const {
  return d->Current > 0;
}
bool ImageEffectWidget::canGoForward() const {
  return d->Current + 1 < d->History.size();
}

void ImageEffectWidget::setWheelZoom(bool value) {
  if (value == d->WheelZoom) return;
  d->WheelZoom = value;
  emit wheelZoomChanged(value);
}

void ImageEffectWidget::setWheelZoomFactor(double value) {
  if (!(value > 1) || !std::isfinite(value)) {
    d->ReportError(Exception("The wheel zoom factor must be a finite number above 1"));
    return;
  }
  if (value == d->WheelZoomFactor) return;
  d->WheelZoomFactor = value;
  emit wheelZoomFactorChanged(value);
}

void ImageEffectWidget::setWheelZoomNeedsCtrl(bool value) {
  if (value == d->WheelZoomNeedsCtrl) return;
  d->WheelZoomNeedsCtrl = value;
  emit wheelZoomNeedsCtrlChanged(value);
}

void ImageEffectWidget::setPixelGrid(bool value) {
  d->SetViewProperty(value, &TQXImageEffectView::PixelGrid, &TQXImageEffectView::SetPixelGrid,
                     &ImageEffectWidget::pixelGridChanged);
}

void ImageEffectWidget::setPixelGridThreshold(int value) {
  d->SetViewProperty<int32_t>(value, &TQXImageEffectView::PixelGridThreshold,
                              &TQXImageEffectView::SetPixelGridThreshold,
                              &ImageEffectWidget::pixelGridThresholdChanged);
}

void ImageEffectWidget::setAlignment(Qt::Alignment value) {
  if (value == d->Alignment) return;
  d->Alignment = value;
  auto along = [](Qt::Alignment a, Qt::AlignmentFlag center, Qt::AlignmentFlag end) {
    return a & center ? paCenter : a & end ? paEnd : paStart;
  };
  d->Run([&] {
    d->View->SetHorizontalAlignment(along(value, Qt::AlignHCenter, Qt::AlignRight));
    d->View->SetVerticalAlignment(along(value, Qt::AlignVCenter, Qt::AlignBottom));
  });
  emit alignmentChanged(value);
}

void ImageEffectWidget::setBackgroundColor(const QColor& value) {
  if (!value.isValid()) {
    d->ReportError(Exception("The background colour must be a valid colour"));
    return;
  }
  const QColor opaque(value.rgb());
  if (opaque == d->Background) return;
  d->Background = opaque;
  d->Run([&] {
    d->View->SetBackgroundColor(RGB(static_cast<uint8_t>(opaque.red()),
                                    static_cast<uint8_t>(opaque.green()),
                                    static_cast<uint8_t>(opaque.blue())));
  });
  emit backgroundColorChanged(opaque);
}

void ImageEffectWidget::setColorManaged(bool value) {
  if (value == d->ColorManaged) return;
  d->ColorManaged = value;
  emit colorManagedChanged(value);
}

void ImageEffectWidget::setSmoothZoomOut(bool value) {
  if (value == smoothZoomOut()) return;
  d->View->SetSmoothZoomOut(value);
  // The zoom shown, made again with the new filter; a compounded one has no source left.
  const TBitmap& display = d->View->DisplayBitmap();
  const TBitmap& original = *d->View->Bitmap();
  if (d->View->UseOriginalBitmap() && !original.Empty() &&
      (display.Width() != original.Width() || display.Height() != original.Height())) {
    const int32_t w = display.Width(), h = display.Height();
    const TPoint scroll = d->View->ScrollPos();
    d->Run([&] {
      d->View->ZoomToSize(w, h, scroll);
      d->View->Invalidate();
    });
  }
  emit smoothZoomOutChanged(value);
}

void ImageEffectWidget::back() {
  if (canGoBack()) d->GoTo(d->Current - 1);
}

void ImageEffectWidget::forward() {
  if (canGoForward()) d->GoTo(d->Current + 1);
}

void ImageEffectWidget::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const TPoint visible = d->VisibleSize();  // device pixels
  auto pan = [&](int sx, int sy) {
    int64_t stepX = std::max<int64_t>(1, visible.X / 10),
            stepY = std::max<int64_t>(1, visible.Y / 10);
    if (mods & Qt::ShiftModifier) {
      // One picture pixel: the display's pixels per pixel of the picture.
      const TBitmap* picture = d->View->GetBitmap();
      const TBitmap& display = d->View->DisplayBitmap();
      stepX = stepY = 1;
      if (picture && picture->Width() > 0 && picture->Height() > 0) {
        stepX = std::max<int64_t>(
            1, std::llround(static_cast<double>(display.Width()) / picture->Width()));
        stepY = std::max<int64_t>(
            1, std::llround(static_cast<double>(display.Height()) / picture->Height()));
      }
    }
    d->Run([&] { d->View->ScrollBy(sx * stepX, sy * stepY); });
  };
  const bool alt = (mods & Qt::AltModifier) != 0;
  switch (event->key()) {
    case Qt::Key_Left:
      alt ? back() : pan(-1, 0);
      break;
    case Qt::Key_Right:
      alt ? forward() : pan(1, 0);
      break;
    case Qt::Key_Up:
      pan(0, -1);
      break;
    case Qt::Key_Down:
      pan(0, 1);
      break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      zoomIn();
      break;
    case Qt::Key_Minus:
      zoomOut();
      break;
    case Qt::Key_0:
    case Qt::Key_Home:
      reset();
      break;
    case Qt::Key_F:
      d->Run([&] {
        // The band of the whole zoom source fills the picture area.
        const TBitmap& source = d->View->ZoomSource();
        d->View->ZoomToRect(TRect{0, 0, source.Width(), source.Height()});
        d->View->Invalidate();
      });
      break;
    case Qt::Key_Escape:
      // Without a band Escape is someone else's (a dialog closes on it).
      if (d->View->MouseMode() != mmZoomBand && d->View->MouseMode() != mmCropBand) {
        QWidget::keyPressEvent(event);
        return;
      }
      d->Run([&] { d->View->CancelBand(); });
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

void ImageEffectWidget::wheelEvent(QWheelEvent* event) {
  const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
  const QPoint pixels = event->pixelDelta();
  if (d->WheelZoomNeedsCtrl && !ctrl && !pixels.isNull()) {
    // A touchpad's two-finger scroll: the picture moves with the fingers, stopping at the ends.
    event->accept();
    const double k = d->Ratio();
    d->Run([&] {
      const TPoint scroll = d->View->ScrollPos();
      d->View->ScrollTo(int64_t{scroll.X} - std::llround(pixels.x() * k),
                        int64_t{scroll.Y} - std::llround(pixels.y() * k));
    });
    return;
  }
  if (!d->WheelZoom || (d->WheelZoomNeedsCtrl && !ctrl)) {
    event->ignore();
    return;
  }
  event->accept();
  const int delta = !pixels.isNull() ? pixels.y() : event->angleDelta().y();
  if (delta == 0) return;
  d->ZoomAbout(std::pow(d->WheelZoomFactor, delta / 120.0), d->Host.PointerPosition(*event));
}

bool ImageEffectWidget::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ScreenChangeInternal:
      // Another screen, perhaps of another ratio: the next paint follows it.
      update();
      break;
    case QEvent::NativeGesture: {
      // A pinch (Wayland, macOS): the zoom about its centre, by the gesture's own factor.
      const auto* gesture = static_cast<QNativeGestureEvent*>(event);
      if (gesture->gestureType() != Qt::ZoomNativeGesture) break;
      const double factor = 1 + gesture->value();
      if (d->WheelZoom && factor > 0 && std::isfinite(factor) && factor != 1)
        d->ZoomAbout(factor, gesture->position());
      event->accept();
      return true;
    }
    default:
      break;
  }
  return QWidget::event(event);
}

}  // namespace qx
