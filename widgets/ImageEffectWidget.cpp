#include "qximageview/ImageEffectWidget.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaMethod>
#include <QResizeEvent>
#include <algorithm>
#include <functional>
#include <limits>

#include "qximageview/controls/Controls.h"
#include "qximageview/controls/Screen.h"
#include "qximageview/graphics/Bitmap.h"
#include "qximageview/graphics/Exceptions.h"
#include "qximageview/qt/Application.h"
#include "qximageview/qt/HostWidget.h"
#include "qximageview/qt/QtConvert.h"

namespace qx {

namespace {

// Rows converted at a time: the conversion's copy stays small however large the picture is.
constexpr int64_t kStripBytes = int64_t{1} << 20;

bool SelectionPresent(const TRect& r) {
  return r.Right != r.Left || r.Bottom != r.Top;
}

QRect ToSelection(const TRect& r) {
  if (!SelectionPresent(r)) return QRect();
  return QRect(r.Left, r.Top, static_cast<int>(int64_t{r.Right} - r.Left),
               static_cast<int>(int64_t{r.Bottom} - r.Top));
}

// The picture as 24-bit rows (blue, green, red), converted as QImage converts to RGB888; null
// for a null image.
std::unique_ptr<TBitmap> ToBitmap(const QImage& image) {
  if (image.isNull()) return nullptr;
  const int w = image.width(), h = image.height();
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  // Checks the size against the memory limit before anything is allocated.
  bitmap->SetSizeForOverwrite(w, h);
  const int64_t rowBytes = int64_t{w} * 3;
  const int stripRows = static_cast<int>(std::clamp<int64_t>(kStripBytes / rowBytes, 1, h));
  const qsizetype sourceStride = image.bytesPerLine();
  for (int top = 0; top < h; top += stripRows) {
    const int rows = std::min(stripRows, h - top);
    // The strip's rows of the source, read in place.
    QImage strip(image.constBits() + static_cast<qsizetype>(top) * sourceStride, w, rows,
                 sourceStride, image.format());
    if (image.colorCount() > 0) strip.setColorTable(image.colorTable());
    const QImage rgb = strip.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) throw EOutOfResources();
    for (int y = 0; y < rows; ++y) {
      const uchar* from = rgb.constScanLine(y);
      uint8_t* to = bitmap->ScanLine(top + y);
      for (int64_t i = 0; i < rowBytes; i += 3) {
        to[i] = from[i + 2];
        to[i + 1] = from[i + 1];
        to[i + 2] = from[i];
      }
    }
  }
  return bitmap;
}

QImage ToImage(const TBitmap& bitmap) {
  if (bitmap.Empty() || bitmap.Width() <= 0 || bitmap.Height() <= 0) return QImage();
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB888);
  if (image.isNull()) return image;  // the allocation failed
  const int w = bitmap.Width();
  for (int y = 0; y < bitmap.Height(); ++y) {
    uchar* to = image.scanLine(y);
    if (bitmap.PixelFormat() == pf24bit) {
      const uint8_t* from = bitmap.ScanLine(y);
      for (int64_t i = 0; i < int64_t{w} * 3; i += 3) {
        to[i] = from[i + 2];
        to[i + 1] = from[i + 1];
        to[i + 2] = from[i];
      }
    } else {
      // Another format, put in through view(): read by colour.
      for (int x = 0; x < w; ++x) {
        const TColor c = bitmap.PixelColor(x, y);
        to[int64_t{x} * 3] = GetRValue(c);
        to[int64_t{x} * 3 + 1] = GetGValue(c);
        to[int64_t{x} * 3 + 2] = GetBValue(c);
      }
    }
  }
  return image;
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
  updateGeometry();
}

QImage ImageEffectWidget::image() const {
  const TBitmap* original = d->View->GetBitmap();
  return original ? ToImage(*original) : QImage();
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

void ImageEffectWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  d->Observe([this] { d->Layout(); });
}

}  // namespace qx
