// One paint of the view, and one pan step through the window's mouse path, next to a memset of
// the frame's bytes: at the demo's size with its picture, and at two full-screen sizes with a
// photograph-sized picture. Beside the large sizes, the peer a Qt viewer pays for a frame.

#include <algorithm>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "qximageview/platform/graphics/Exceptions.h"

#ifdef QX_BENCH_QT
#include <QImage>
#include <QPainter>
#endif
#ifdef QX_BENCH_WIDGET
#include <qximageview/ImageEffectWidget.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryFile>
#include <QWindow>
#endif

namespace qx::bench {
namespace {

constexpr int32_t kPhotoW = 4000, kPhotoH = 3000;

// A 24-bit photograph-sized picture with every byte varied, made once.
const TBitmap& Photograph() {
  static const std::unique_ptr<TBitmap> picture = [] {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(kPhotoW, kPhotoH);
    const int64_t stride = b->RowStride();
    for (int32_t y = 0; y < kPhotoH; ++y) {
      uint8_t* row = b->ScanLine(y);
      for (int64_t x = 0; x < stride; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 13);
    }
    return b;
  }();
  return *picture;
}

// FittedSmooth: the photograph fitted whole, aspect kept, by the smooth zoom-out, centred on
// grey as the viewer shows it.
enum class TZoom { Natural, Twice, Largest, FittedSmooth };

struct TViewSize {
  int32_t w, h;
  bool demo;  // the demo's view and picture, and its own band zooms
};

// The view of a size on a window with a margin, its picture shown by a reset, then zoomed.
struct TSizedView {
  TSizedView(const TViewSize& size, TZoom zoom) {
    window.AttachHost(&host);
    window.SetClientSize(size.w + 39, size.h + 35);
    view.SetBounds(10, 12, size.w, size.h);
    view.SetParent(&window);
    if (size.demo) {
      auto picture = DemoPicture();
      view.SetBitmap(picture.get());
      if (zoom != TZoom::Natural) view.ZoomToRect(zoom == TZoom::Twice ? kZoom200 : kZoomLargest);
    } else {
      view.SetBitmap(&Photograph());
      const int32_t vw = size.w - view.BorderWidth(), vh = size.h - view.BorderWidth();
      if (zoom == TZoom::Twice)
        view.ZoomToRect(TRect{vw / 4, vh / 4, vw / 4 + vw / 2, vh / 4 + vh / 2});
      if (zoom == TZoom::FittedSmooth) {
        view.SetSmoothZoomOut(true);
        view.SetHorizontalAlignment(paCenter);
        view.SetVerticalAlignment(paCenter);
        view.SetBackgroundColor(RGB(64, 64, 64));
        const double s = std::min(double(vw) / kPhotoW, double(vh) / kPhotoH);
        view.ZoomToSize(static_cast<int32_t>(kPhotoW * s), static_cast<int32_t>(kPhotoH * s),
                        TPoint{0, 0});
      }
      // The largest zoom a band gives this picture: the smallest square band whose zoom the
      // bitmap memory limit accepts.
      for (int32_t side = 5; zoom == TZoom::Largest; ++side) {
        try {
          view.ZoomToRect(TRect{vw / 3, vh / 3, vw / 3 + side, vh / 3 + side});
          break;
        } catch (const EOutOfResources&) {
        }
      }
    }
    window.PaintCycle();
  }
  ~TSizedView() { window.AttachHost(nullptr); }
  TWinControl window{nullptr};
  TNullHost host;
  TQXImageEffectView view{nullptr};
};

size_t FrameBytes(const TViewSize& size) {
  return size_t{4} * static_cast<size_t>(size.w) * static_cast<size_t>(size.h);
}

void Paint(benchmark::State& state, const TViewSize& size, TZoom zoom) {
  TSizedView sized(size, zoom);
  for (auto _ : state) {
    sized.view.Repaint();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FrameBytes(size)));
  state.counters["zoom_percent"] =
      100.0 * sized.view.DisplayBitmap().Width() / sized.view.Bitmap()->Width();
}

// A left-button drag inside the picture area, one pixel to and fro per step: with
// ForceRepaint each step pans and repaints at once.
void PanStep(benchmark::State& state, const TViewSize& size) {
  TSizedView sized(size, TZoom::Twice);
  TQXImageEffectView& view = sized.view;
  const TPoint press{view.Left() + 100, view.Top() + 100};
  sized.window.MousePress(mbLeft, TShiftState{ssLeft}, press, false);
  int32_t dx = 0;
  for (auto _ : state) {
    dx = dx == 0 ? 1 : 0;
    sized.window.MouseMoveTo(TShiftState{ssLeft}, TPoint{press.X + dx, press.Y});
    benchmark::ClobberMemory();
  }
  sized.window.MouseRelease(mbLeft, TShiftState{}, press);
}

#ifdef QX_BENCH_QT
// What a Qt viewer pays for one frame at least: a frame-sized image drawn onto a frame-sized
// image, as a paint event does with its backing store.
// At a device pixel ratio both are that many times larger on each side and carry the ratio, so
// that the logical frame covers the logical store one to one.
void DrawImagePeer(benchmark::State& state, const TViewSize& size, int ratio = 1) {
  QImage frame(size.w * ratio, size.h * ratio, QImage::Format_RGB32);
  frame.fill(Qt::white);
  frame.setDevicePixelRatio(ratio);
  QImage store(size.w * ratio, size.h * ratio, QImage::Format_RGB32);
  store.fill(Qt::black);
  store.setDevicePixelRatio(ratio);
  for (auto _ : state) {
    QPainter painter(&store);
    painter.drawImage(0, 0, frame);
    painter.end();
    benchmark::ClobberMemory();
  }
}
#endif

#ifdef QX_BENCH_WIDGET
// The application the widget needs, made once, on the offscreen platform unless one is named.
// Offscreen, two screens side by side: ratio 1, where the widget rows run, and ratio 2. The ratio
// is Qt's own scaling of that screen, as QT_SCALE_FACTOR gives: its backing store then holds a
// device pixel for each pixel of the frame (the platform's own ratio, which the offscreen
// platform can be given too, leaves the backing store at logical size, and Qt scales every frame
// down into it).
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "qx_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    static QTemporaryFile screens;
    if (screens.open()) {
      screens.write(R"({"screens": [
        {"name": "ratio1", "x": 0, "y": 0, "width": 3840, "height": 2160},
        {"name": "ratio2", "x": 3840, "y": 0, "width": 3840, "height": 2160}]})");
      screens.flush();
      qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.fileName()).toLocal8Bit());
      qputenv("QT_SCREEN_SCALE_FACTORS", "ratio1=1;ratio2=2");
    } else {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
  }
  // Never destroyed: the program's exit runs no Qt teardown after the benchmarks' own.
  static const QApplication* application = new QApplication(argc, argv);
  (void)application;
}

void SendMouse(QWidget& widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
               QPoint at) {
  QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button, buttons,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &event);
}

// The pan step of the large views through the widget, shown offscreen: a mouse move with the
// left button held, to the point where Qt's backing store holds the new frame (with
// ForceRepaint the step repaints and presents before the event returns).
void WidgetPanStep(benchmark::State& state, const TViewSize& size, int ratio = 1) {
  EnsureApplication();
  ImageEffectWidget widget;
  widget.resize(size.w, size.h);
  if (ratio != 1) {
    // On the screen of that ratio, where the view runs in device pixels.
    QScreen* target = nullptr;
    for (QScreen* screen : QGuiApplication::screens())
      if (screen->devicePixelRatio() == ratio) target = screen;
    if (!target) {
      state.SkipWithError("no screen of that ratio (QT_QPA_PLATFORM names its own platform)");
      return;
    }
    widget.winId();
    widget.windowHandle()->setScreen(target);
    widget.move(target->geometry().topLeft());
  }
  const TBitmap& photo = Photograph();
  widget.setImage(QImage(photo.ScanLine(0), photo.Width(), photo.Height(),
                         static_cast<qsizetype>(photo.RowStride()), QImage::Format_BGR888));
  widget.show();
  QCoreApplication::processEvents();
  const int vw = size.w - widget.borderWidth(), vh = size.h - widget.borderWidth();
  widget.zoomToRect(QRect(vw / 4, vh / 4, vw / 2, vh / 2));
  QCoreApplication::processEvents();
  // The events go where Qt would send them: to the widget under the pointer, the one that
  // hosts the view's window.
  const QPoint press(100, 100);
  QWidget* target = widget.childAt(press);
  if (!target) target = &widget;
  SendMouse(*target, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, press);
  const QPoint before = widget.scrollPos();
  SendMouse(*target, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, press + QPoint(1, 0));
  if (widget.scrollPos() == before) state.SkipWithError("the pan did not move the picture");
  if (widget.devicePixelRatioF() != ratio) state.SkipWithError("the widget is not at the ratio");
  int dx = 1;
  for (auto _ : state) {
    dx = dx == 0 ? 1 : 0;
    SendMouse(*target, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, press + QPoint(dx, 0));
  }
  SendMouse(*target, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, press);
  QCoreApplication::processEvents();
}
#endif

// Every pixel of the picture area read by colour from the display bitmap, and the memory that
// the view holds afterwards, from before its zoom.
void ReadPictureArea(benchmark::State& state, const TRect& band) {
  const int64_t before = ResidentBytes();
  TDemoView demo(band);
  const TBitmap& shown = demo.view.DisplayBitmap();
  const TPoint at = demo.view.ScrollPos();
  const TRect area = demo.view.ViewRect();
  for (auto _ : state) {
    uint32_t sum = 0;
    for (int32_t y = area.Top; y < area.Bottom; ++y)
      for (int32_t x = area.Left; x < area.Right; ++x)
        sum += static_cast<uint32_t>(shown.PixelColor(at.X + x, at.Y + y));
    benchmark::DoNotOptimize(sum);
  }
  state.counters["MB_held"] = static_cast<double>(ResidentBytes() - before) / 1e6;
}

}  // namespace

void RegisterPaintBenchmarks() {
  for (const TViewSize size : {TViewSize{kViewW, kViewH, true}, TViewSize{1920, 1080, false},
                               TViewSize{3840, 2160, false}}) {
    const std::string g =
        "Paint " + std::to_string(size.w) + "x" + std::to_string(size.h) + " view";
    SetReference(g, "memset of the frame");
    std::vector<benchmark::internal::Benchmark*> figures{
        Figure(g, "Paint, natural size",
               [size](benchmark::State& s) { Paint(s, size, TZoom::Natural); }),
        Figure(g, "Paint, zoomed 200%",
               [size](benchmark::State& s) { Paint(s, size, TZoom::Twice); }),
        Figure(g, "Paint, largest zoom",
               [size](benchmark::State& s) { Paint(s, size, TZoom::Largest); }),
        Figure(g, "pan step, ForceRepaint", [size](benchmark::State& s) { PanStep(s, size); }),
        Figure(g, "memset of the frame",
               [size](benchmark::State& s) { MemsetWarm(s, FrameBytes(size)); })};
    if (!size.demo)
      figures.push_back(Figure(g, "Paint, fitted by smooth zoom-out", [size](benchmark::State& s) {
        Paint(s, size, TZoom::FittedSmooth);
      }));
#ifdef QX_BENCH_QT
    if (!size.demo) {
#ifdef QX_BENCH_WIDGET
      figures.push_back(Figure(g, "pan step through the widget",
                               [size](benchmark::State& s) { WidgetPanStep(s, size); }));
#endif
      figures.push_back(Figure(g, "QPainter drawImage peer",
                               [size](benchmark::State& s) { DrawImagePeer(s, size); }));
      // A 1920 x 1080 widget at ratio 2 shows a 3840 x 2160 device frame.
      if (size.w == 1920) {
#ifdef QX_BENCH_WIDGET
        figures.push_back(Figure(g, "pan step through the widget, ratio 2",
                                 [size](benchmark::State& s) { WidgetPanStep(s, size, 2); }));
#endif
        figures.push_back(Figure(g, "QPainter drawImage peer, ratio 2",
                                 [size](benchmark::State& s) { DrawImagePeer(s, size, 2); }));
        figures.push_back(
            Figure(g, "memset of the device frame, ratio 2",
                   [size](benchmark::State& s) { MemsetWarm(s, 4 * FrameBytes(size)); }));
      }
    }
#endif
    // The process's time: a full-screen frame is written in parts on several threads, and all
    // of their work counts.
    for (auto* b : figures) {
      b->Unit(benchmark::kMicrosecond)
          ->MeasureProcessCPUTime()
          ->MinTime(size.demo ? 0.1 : 0.2)
          ->Repetitions(size.demo ? 9 : 5)
          ->ReportAggregatesOnly(true);
    }
  }
  const std::string read = "Read largest zoom";
  SetReference(read, "PixelColor, natural size");
  for (auto* b : {Figure(read, "PixelColor over the picture area",
                         [](benchmark::State& s) { ReadPictureArea(s, kZoomLargest); }),
                  Figure(read, "PixelColor, natural size",
                         [](benchmark::State& s) { ReadPictureArea(s, {}); })}) {
    b->Unit(benchmark::kMicrosecond)->MinTime(0.1)->Repetitions(3)->ReportAggregatesOnly(true);
  }
}

}  // namespace qx::bench
