// The viewer's first look at a large JPEG: the whole decode, and the decode reduced by the
// decoder's DCT scaling to the smallest eighth, quarter or half that still covers a 960 x 720
// view, as the viewer shows it first. And at a large PNG: the read, and what the reading thread
// does with it before the window shows it.

#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>

#include "bench/BenchSupport.h"
#ifdef QX_BENCH_WIDGET
#include "qximageview/PreparedImage.h"
#endif
#include "viewer/PictureFile.h"

namespace qx::bench {
namespace {

constexpr int kPhotoW = 5640, kPhotoH = 3172;
constexpr int kScreenW = 5120, kScreenH = 2880;
const QSize kView(960, 720);

// A photograph's share of detail: smooth light with grain, so that the entropy decoding has as
// much to do as in a photograph; the same bytes on every run.
QImage PhotoLike(int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int grain = static_cast<int>(noise >> 27) - 16;
      row[3 * x] = static_cast<uchar>(std::clamp(x * 255 / width + grain, 0, 255));
      row[3 * x + 1] = static_cast<uchar>(std::clamp(y * 255 / height + grain, 0, 255));
      row[3 * x + 2] = static_cast<uchar>(std::clamp(128 + grain * 2, 0, 255));
    }
  }
  return image;
}

QString Written(const QString& name, int width, int height, const char* format, int quality) {
  static QTemporaryDir dir;
  const QString file = dir.filePath(name);
  QImageWriter writer(file, format);
  writer.setQuality(quality);
  return writer.write(PhotoLike(width, height)) ? file : QString();
}

const QString& PhotoJpeg() {
  static const QString path = Written("photo.jpg", kPhotoW, kPhotoH, "jpeg", 90);
  return path;
}

// A screenshot-sized RGB PNG with grain, large as such files are (about 29 MB).
const QString& GrainyPng() {
  static const QString path = Written("screen.png", kScreenW, kScreenH, "png", -1);
  return path;
}

// The size a picture fitted to the view is shown at.
QSize Fitted(QSize picture) {
  return picture.scaled(kView, Qt::KeepAspectRatio);
}

void ReaderWhole(benchmark::State& state, const QString& path) {
  for (auto _ : state) {
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) state.SkipWithError("the JPEG did not decode");
    benchmark::DoNotOptimize(image.constBits());
  }
}

void ViewerRead(benchmark::State& state, bool reduced) {
  for (auto _ : state) {
    viewer::TReadRequest request;
    request.Path = PhotoJpeg();
    if (reduced) request.ShownAt = Fitted;
    const viewer::TLoadedPicture picture = viewer::LoadPicture(request);
    if (!picture.Ok()) state.SkipWithError(picture.Error.toStdString().c_str());
    state.counters["reduction"] = picture.Reduction;
    state.counters["MB_picture"] = static_cast<double>(picture.Image.sizeInBytes()) / (1 << 20);
  }
}

// The viewer's reading thread on the PNG: the read, then as far as the step asks of what the
// window's loader does before the picture crosses to the window.
enum class TPngSteps { Read, Prepared, Zoomed };

void ViewerPng(benchmark::State& state, TPngSteps steps) {
  for (auto _ : state) {
    viewer::TReadRequest request;
    request.Path = GrainyPng();
    viewer::TLoadedPicture picture = viewer::LoadPicture(request);
    if (!picture.Ok()) state.SkipWithError(picture.Error.toStdString().c_str());
    if (steps == TPngSteps::Read) continue;
#ifdef QX_BENCH_WIDGET
    PreparedImage prepared(picture.Image);
    picture.Image = QImage();
    if (steps == TPngSteps::Zoomed) prepared.prepareZoom(Fitted(QSize(kScreenW, kScreenH)));
    benchmark::DoNotOptimize(prepared.byteCount());
#else
    state.SkipWithError("built without the widget");
#endif
  }
}

#ifdef QX_BENCH_WIDGET
// After the reduced decode, on the reading thread: the view's 24-bit picture, and with it the
// smooth zoom-out fitted to the view, as the viewer makes them ready before the window shows it.
void PrepareReduced(benchmark::State& state, bool zoom) {
  viewer::TReadRequest request;
  request.Path = PhotoJpeg();
  request.ShownAt = Fitted;
  const viewer::TLoadedPicture picture = viewer::LoadPicture(request);
  if (!picture.Ok()) {
    state.SkipWithError(picture.Error.toStdString().c_str());
    return;
  }
  for (auto _ : state) {
    PreparedImage prepared(picture.Image);
    if (zoom && !prepared.prepareZoom(Fitted(picture.ClaimedSize)))
      state.SkipWithError("the zoom was not made");
    benchmark::DoNotOptimize(prepared.byteCount());
  }
}
#endif

// The process's time: the conversion and the zoom of a picture this large run in parts on
// several threads, and all of their work counts.
void Timed(benchmark::internal::Benchmark* b, double minTime) {
  b->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->MinTime(minTime)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
}
}  // namespace

void RegisterDecodeBenchmarks() {
  const std::string group = "JPEG 5640x3172 first shown in a 960x720 view";
  SetReference(group, "QImageReader, whole");
  for (auto* b :
       {Figure(group, "QImageReader, whole",
               [](benchmark::State& s) { ReaderWhole(s, PhotoJpeg()); }),
        Figure(group, "LoadPicture, whole", [](benchmark::State& s) { ViewerRead(s, false); }),
        Figure(group, "LoadPicture, reduced by DCT scaling",
               [](benchmark::State& s) { ViewerRead(s, true); })}) {
    Timed(b, 0.2);
  }
  const std::string png = "PNG 5120x2880 RGB first shown in a 1280x800 view";
  SetReference(png, "QImageReader, whole");
  for (auto* b :
       {Figure(png, "QImageReader, whole",
               [](benchmark::State& s) { ReaderWhole(s, GrainyPng()); }),
        Figure(png, "LoadPicture", [](benchmark::State& s) { ViewerPng(s, TPngSteps::Read); }),
        Figure(png, "LoadPicture, 24-bit copy",
               [](benchmark::State& s) { ViewerPng(s, TPngSteps::Prepared); }),
        Figure(png, "LoadPicture, 24-bit copy, fitted zoom",
               [](benchmark::State& s) { ViewerPng(s, TPngSteps::Zoomed); })}) {
    Timed(b, 0.5);
  }

#ifdef QX_BENCH_WIDGET
  for (auto* b : {Figure(group, "the reduced picture made ready, 24 bits",
                         [](benchmark::State& s) { PrepareReduced(s, false); }),
                  Figure(group, "the reduced picture made ready, 24 bits and fitted zoom",
                         [](benchmark::State& s) { PrepareReduced(s, true); })}) {
    Timed(b, 0.2);
  }
#endif
}

}  // namespace qx::bench
