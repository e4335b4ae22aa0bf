#include "qximageview/ImageEffectWidget.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "qximageview/platform/controls/Controls.h"
#include "qximageview/platform/controls/Screen.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/platform/qt/Application.h"
#include "qximageview/platform/qt/HostWidget.h"
#include "qximageview/platform/qt/QtConvert.h"

namespace qx {

namespace {

QRect ToSelection(const TRect& r) {
  if (!SelectionPresent(r)) return QRect();
  return QRect(r.Left, r.Top, static_cast<int>(int64_t{r.Right} - r.Left),
               static_cast<int>(int64_t{r.Bottom} - r.Top));
}

// The host of the embedded window, reporting after each event what the event changed.
class TEmbeddedHost final : public THostWidget {
 public:
  TEmbeddedHost(TWinControl& window, QWidget* parent,
                std::function<void(const std::function<void()>&)> observe)
      : THostWidget(window, parent), FObserve(std::move(observe)) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    FObserve([&] { THostWidget::paintEvent(event); });
  }
  void mousePressEvent(QMouseEvent* event) override {
    FObserve([&] { THostWidget::mousePressEvent(event); });
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    FObserve([&] { THostWidget::mouseDoubleClickEvent(event); });
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    FObserve([&] { THostWidget::mouseReleaseEvent(event); });
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    FObserve([&] { THostWidget::mouseMoveEvent(event); });
  }
  void resizeEvent(QResizeEvent* event) override {
    FObserve([&] { THostWidget::resizeEvent(event); });
  }

 private:
  std::function<void(const std::function<void()>&)> FObserve;
};

// What the signals report, taken before and after each entry into the view.
struct TObservedState {
  // Shares the display bitmap's pixels: a new display bitmap has other pixels.
  TBitmap Display;
  TPoint Scroll;
  TRect ImageRect;
  TRect Selection;
  bool AutoSize, ShowBorder, KeepAspect, CropMode, ForceRepaint, DblClkEnable, UseOriginal;
  int32_t BorderWidth;
};

}  // namespace

struct ImageEffectWidget::Impl {
  explicit Impl(ImageEffectWidget& self) : Self(self) {}

  ImageEffectWidget& Self;
  TWinControl Window{nullptr};
  TQXImageEffectView* View = nullptr;  // owned by Window
  THostWidget* Host = nullptr;         // a child of Self
  int Depth = 0;

  void Snapshot(TObservedState& s) const {
    s.Display.Assign(&View->DisplayBitmap());
    s.Scroll = View->ScrollPos();
    s.ImageRect = View->ImageRect();
    s.Selection = SelectionPresent(View->SelectRect()) ? View->SelectRect() : TRect{};
    s.AutoSize = View->AutoSize();
    s.ShowBorder = View->ShowBorder();
    s.KeepAspect = View->KeepAspect();
    s.CropMode = View->CropMode();
    s.ForceRepaint = View->ForceRepaint();
    s.DblClkEnable = View->DblClkEnable();
    s.UseOriginal = View->UseOriginalBitmap();
    s.BorderWidth = View->BorderWidth();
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
    Observe([&] { Host->Guarded(fn); });
  }

  // A hidden widget gets its resize event only when shown; what it reports and does follows its
  // size at once all the same.
  void Follow() {
    if (View->Width() != Self.width() || View->Height() != Self.height() ||
        Host->size() != Self.size()) {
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
    if (a.AutoSize != b.AutoSize) emit Self.autoSizeChanged(a.AutoSize);
    if (a.ShowBorder != b.ShowBorder) emit Self.showBorderChanged(a.ShowBorder);
    if (a.KeepAspect != b.KeepAspect) emit Self.keepAspectChanged(a.KeepAspect);
    if (a.BorderWidth != b.BorderWidth) emit Self.borderWidthChanged(a.BorderWidth);
    if (a.CropMode != b.CropMode) emit Self.cropModeChanged(a.CropMode);
    if (a.ForceRepaint != b.ForceRepaint) emit Self.forceRepaintChanged(a.ForceRepaint);
    if (a.DblClkEnable != b.DblClkEnable) emit Self.dblClkEnableChanged(a.DblClkEnable);
    if (a.UseOriginal != b.UseOriginal) emit Self.useOriginalBitmapChanged(a.UseOriginal);
    if (viewChanged) emit Self.viewChanged();
    if (a.Selection != b.Selection) emit Self.selectionChanged(ToSelection(a.Selection));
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

  // ---- The view history ----
  struct TStep {
    int32_t W = 0, H = 0;
    TPoint Scroll;
    friend bool operator==(const TStep&, const TStep&) = default;
  };
  std::vector<TStep> History;
  size_t Current = 0;
  bool Restoring = false;
  bool WheelZoom = true;
  double WheelZoomFactor = 1.25;
  bool WheelZoomNeedsCtrl = false;

  TStep Now() const {
    return TStep{View->DisplayBitmap().Width(), View->DisplayBitmap().Height(), View->ScrollPos()};
  }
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

  // The picture area's size, the border subtracted as the zoom and the pan do.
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

  // The window, the view and the host all take the widget's size.
  void Layout() {
    const int w = Self.width(), h = Self.height();
    Host->Guarded([&] {
      Window.SetBounds(0, 0, w, h);
      View->SetBounds(0, 0, w, h);
    });
    Host->setGeometry(0, 0, w, h);
  }
};

ImageEffectWidget::ImageEffectWidget(QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>(*this)) {
  // Without an application object nobody shows the application-wide cursor (the pan's hand).
  if (!Screen->OnCursorChanged) Screen->OnCursorChanged = ShowScreenCursor;
  d->View = new TQXImageEffectView(&d->Window);
  d->View->SetAllowEmptyPicture(true);
  d->View->SetParent(&d->Window);
  d->Host = new TEmbeddedHost(d->Window, this,
                              [this](const std::function<void()>& fn) { d->Observe(fn); });
  d->Host->OnError = [this](const std::exception& e) { d->ReportError(e); };
  d->Window.AttachHost(d->Host);
  // A widget without a picture is empty, as after setImage(QImage()).
  d->Host->Guarded([this] { d->View->SetBitmap(nullptr); });
  d->Layout();
  // Keys: focus by click (on the host, which passes it here) and by Tab.
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(tr("Image view"));
  setAccessibleDescription(
      tr("Shows a picture. Drag with the left button or use the arrow keys to pan; drag with the "
         "right button, turn the wheel or press + and - to zoom; double-click, 0 or Home resets; "
         "F fits; Alt+Left and Alt+Right go back and forward."));
  d->Host->installEventFilter(this);
  d->ClearHistory();
}

ImageEffectWidget::~ImageEffectWidget() {
  // A pan in progress holds the application-wide cursor.
  if (d->View->MouseMode() == mmPan) Screen->SetCursor(crDefault);
  d->Window.AttachHost(nullptr);
  delete d->Host;
  d->Host = nullptr;
}

void ImageEffectWidget::setImage(const QImage& image) {
  d->Run([&] {
    const std::unique_ptr<TBitmap> bitmap = ToBitmap(image);
    d->View->SetBitmap(bitmap.get());
  });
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
  d->Run([&] {
    const std::unique_ptr<TBitmap> bitmap = ToBitmap(image);
    d->View->SetBitmap(bitmap.get());
    if (moved) d->View->ZoomToSize(w, h, scroll);
    d->View->Invalidate();
  });
}

void ImageEffectWidget::setView(const QSize& displaySize, const QPoint& scrollPos) {
  d->Run([&] {
    if (displaySize.width() < 1 || displaySize.height() < 1)
      throw EInvalidGraphicOperation("The display size must be at least one pixel");
    d->View->ZoomToSize(displaySize.width(), displaySize.height(),
                        TPoint{scrollPos.x(), scrollPos.y()});
    d->View->Invalidate();
  });
}

QImage ImageEffectWidget::image() const {
  const TBitmap* original = d->View->GetBitmap();
  return original ? ToQImage(*original) : QImage();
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

QRect ImageEffectWidget::pictureArea() const {
  // The picture area as the view's paint sets it, also before the paint after a resize.
  d->Follow();
  const TQXImageEffectView& v = *d->View;
  const TRect client = v.ClientRect();
  if (!v.ShowBorder()) return ToQRect(client);
  return ToQRect(TRect{client.Left, client.Top, Clamp32(int64_t{client.Right} - v.BorderWidth()),
                       Clamp32(int64_t{client.Bottom} - v.BorderWidth())});
}

QRect ImageEffectWidget::selection() const {
  return ToSelection(d->View->SelectRect());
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
  return d->View->BorderWidth();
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

QSize ImageEffectWidget::sizeHint() const {
  // The picture at its natural size with the border, or the control's own default size.
  const TBitmap* original = d->View->GetBitmap();
  const int border = showBorder() ? std::max(borderWidth(), 0) : 0;
  if (!original || original->Width() == 0 || original->Height() == 0) return QSize(100, 150);
  return QSize(Clamp32(int64_t{original->Width()} + border),
               Clamp32(int64_t{original->Height()} + border));
}

QSize ImageEffectWidget::minimumSizeHint() const {
  // Some picture area beside the border: a pan divides by the sides without it.
  const int side = Clamp32(int64_t{std::max(borderWidth(), 0)} + 16);
  return QSize(side, side);
}

void ImageEffectWidget::setAutoSize(bool value) {
  if (value == autoSize()) return;
  d->Run([&] { d->View->SetAutoSize(value); });
}

void ImageEffectWidget::setShowBorder(bool value) {
  if (value == showBorder()) return;
  d->Run([&] { d->View->SetShowBorder(value); });
  updateGeometry();
}

void ImageEffectWidget::setKeepAspect(bool value) {
  if (value == keepAspect()) return;
  d->Run([&] { d->View->SetKeepAspect(value); });
}

void ImageEffectWidget::setBorderWidth(int value) {
  if (value == borderWidth()) return;
  d->Run([&] { d->View->SetBorderWidth(value); });
  updateGeometry();
}

void ImageEffectWidget::setCropMode(bool value) {
  d->Run([&] { d->View->SetCropMode(value); });
}

void ImageEffectWidget::setForceRepaint(bool value) {
  d->Run([&] { d->View->SetForceRepaint(value); });
}

void ImageEffectWidget::setDblClkEnable(bool value) {
  d->Run([&] { d->View->SetDblClkEnable(value); });
}

void ImageEffectWidget::setUseOriginalBitmap(bool value) {
  d->Run([&] { d->View->SetUseOriginalBitmap(value); });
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
    d->View->ZoomToRect(
        TRect{r.x(), r.y(), static_cast<int32_t>(right), static_cast<int32_t>(bottom)});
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
  if (value == pixelGrid()) return;
  d->Run([&] { d->View->SetPixelGrid(value); });
  emit pixelGridChanged(value);
}

void ImageEffectWidget::setPixelGridThreshold(int value) {
  if (value == pixelGridThreshold()) return;
  d->Run([&] { d->View->SetPixelGridThreshold(value); });
  if (pixelGridThreshold() == value) emit pixelGridThresholdChanged(value);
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
  const TPoint visible = d->VisibleSize();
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
  if (!d->WheelZoom || (d->WheelZoomNeedsCtrl && !ctrl)) {
    event->ignore();
    return;
  }
  event->accept();
  const int delta =
      !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y();
  if (delta == 0) return;
  const double factor = std::pow(d->WheelZoomFactor, delta / 120.0);
  // The pointer, held inside the picture area.
  const TPoint visible = d->VisibleSize();
  const QPoint p = event->position().toPoint();
  const TPoint anchor{std::clamp(p.x(), 0, std::max(0, visible.X - 1)),
                      std::clamp(p.y(), 0, std::max(0, visible.Y - 1))};
  d->ZoomAbout(factor, anchor);
}

bool ImageEffectWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == d->Host && event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::BackButton) {
      back();
      return true;
    }
    if (mouse->button() == Qt::ForwardButton) {
      forward();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qx
