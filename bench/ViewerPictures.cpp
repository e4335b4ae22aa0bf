// qx_viewer_pictures: writes the pictures scripts/bench-viewer shows in every viewer, the same
// bytes on every run (fixed seed):
//   photo/photo.jpg      5640 x 3172, quality 90
//   screen/screen.png    5120 x 2880
//   folder/01.jpg...12.jpg  6000 x 4000 (24 megapixels), quality 90
// Each file is photo-like (smooth gradients, fine noise, hard edges), with a marker of one
// saturated colour over the middle 40 % of each side that no viewer's background or frame has:
// the screen probe knows the picture is shown when the middle of the screen has that colour.
// Prints one line per file: its path and its marker as RRGGBB.
//   qx_viewer_pictures DIRECTORY
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct TColour {
  int R, G, B;
};

// Saturated, and each far from the one before it in at least one channel, so that the next
// picture's marker is never taken for the last one's.
constexpr std::array<TColour, 14> kMarkers{{{230, 30, 220},
                                            {30, 220, 60},
                                            {240, 140, 0},
                                            {20, 60, 240},
                                            {250, 240, 20},
                                            {200, 0, 40},
                                            {0, 210, 230},
                                            {130, 0, 200},
                                            {240, 90, 150},
                                            {0, 150, 60},
                                            {250, 200, 120},
                                            {60, 0, 120},
                                            {255, 60, 0},
                                            {0, 120, 255}}};

class TRandom {
 public:
  explicit TRandom(uint64_t seed) : FState(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next() {
    FState ^= FState << 13;
    FState ^= FState >> 7;
    FState ^= FState << 17;
    return static_cast<uint32_t>(FState >> 32);
  }
  // -amplitude..amplitude
  int Noise(int amplitude) { return static_cast<int>(Next() % (2 * amplitude + 1)) - amplitude; }

 private:
  uint64_t FState;
};

int Clamp(int value) {
  return std::clamp(value, 0, 255);
}

QImage MakePicture(int width, int height, uint64_t seed, TColour marker) {
  QImage image(width, height, QImage::Format_RGB888);
  if (image.isNull()) return image;
  TRandom random(seed);
  // Gradients: two slow waves per channel, their phases from the seed.
  std::array<double, 6> phase{};
  for (double& p : phase) p = (random.Next() % 6283) / 1000.0;
  // Edges: a few hard-edged bars and discs of muted colours across the picture.
  struct TShape {
    int X0, Y0, X1, Y1;
    bool Disc;
    TColour Colour;
  };
  std::array<TShape, 24> shapes{};
  for (TShape& s : shapes) {
    const int w = 1 + static_cast<int>(random.Next() % (width / 6));
    const int h = 1 + static_cast<int>(random.Next() % (height / 6));
    s.X0 = static_cast<int>(random.Next() % width);
    s.Y0 = static_cast<int>(random.Next() % height);
    s.X1 = s.X0 + w;
    s.Y1 = s.Y0 + h;
    s.Disc = random.Next() % 2 == 0;
    s.Colour = {60 + static_cast<int>(random.Next() % 120),
                60 + static_cast<int>(random.Next() % 120),
                60 + static_cast<int>(random.Next() % 120)};
  }
  // The gradients are a column's wave plus a row's, worked out once per column and per row.
  std::vector<std::array<int, 3>> columns(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) {
    const double f = static_cast<double>(x) / width;
    columns[static_cast<size_t>(x)] = {static_cast<int>(45 * std::sin(5 * f + phase[0])),
                                       static_cast<int>(35 * std::sin(13 * f + phase[2])),
                                       static_cast<int>(45 * std::sin(3 * f + phase[4]))};
  }
  const int mx0 = width * 3 / 10, mx1 = width * 7 / 10, my0 = height * 3 / 10,
            my1 = height * 7 / 10;
  std::vector<const TShape*> crossing;
  for (int y = 0; y < height; ++y) {
    uchar* row = image.scanLine(y);
    const double fy = static_cast<double>(y) / height;
    const int rowR = 120 + static_cast<int>(25 * std::sin(17 * fy + phase[1]));
    const int rowG = 120 + static_cast<int>(45 * std::sin(4 * fy + phase[3]));
    const int rowB = 120 + static_cast<int>(30 * std::sin(7 * fy + phase[5]));
    crossing.clear();
    for (const TShape& s : shapes)
      if (y >= s.Y0 && y < s.Y1) crossing.push_back(&s);
    const bool markerRow = y >= my0 && y < my1;
    for (int x = 0; x < width; ++x) {
      int r, g, b, amplitude;
      if (markerRow && x >= mx0 && x < mx1) {
        r = marker.R, g = marker.G, b = marker.B, amplitude = 8;
      } else {
        // Muted tones, so that only the marker is saturated.
        const auto& column = columns[static_cast<size_t>(x)];
        r = rowR + column[0], g = rowG + column[1], b = rowB + column[2], amplitude = 14;
        for (const TShape* s : crossing) {
          if (x < s->X0 || x >= s->X1) continue;
          if (s->Disc) {
            const double dx = (x - (s->X0 + s->X1) / 2.0) / ((s->X1 - s->X0) / 2.0);
            const double dy = (y - (s->Y0 + s->Y1) / 2.0) / ((s->Y1 - s->Y0) / 2.0);
            if (dx * dx + dy * dy > 1) continue;
          }
          r = s->Colour.R, g = s->Colour.G, b = s->Colour.B;
        }
      }
      // One draw for the three channels' noise keeps the generation quick.
      const uint32_t n = random.Next();
      const int span = 2 * amplitude + 1;
      row[3 * x] = static_cast<uchar>(Clamp(r + static_cast<int>(n % span) - amplitude));
      row[3 * x + 1] =
          static_cast<uchar>(Clamp(g + static_cast<int>((n >> 10) % span) - amplitude));
      row[3 * x + 2] =
          static_cast<uchar>(Clamp(b + static_cast<int>((n >> 20) % span) - amplitude));
    }
  }
  return image;
}

bool Write(const QString& path, int width, int height, uint64_t seed) {
  const TColour marker = kMarkers[seed % kMarkers.size()];
  const QImage image = MakePicture(width, height, seed, marker);
  QImageWriter writer(path);
  if (path.endsWith(QLatin1String(".jpg"))) writer.setQuality(90);
  if (image.isNull() || !writer.write(image)) {
    std::fprintf(stderr, "qx_viewer_pictures: cannot write %s: %s\n", qPrintable(path),
                 image.isNull() ? "out of memory" : qPrintable(writer.errorString()));
    return false;
  }
  std::printf("%s %02x%02x%02x\n", qPrintable(path), marker.R, marker.G, marker.B);
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qx_viewer_pictures DIRECTORY\n");
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  if (!dir.mkpath(QStringLiteral("folder")) || !dir.mkpath(QStringLiteral("screen")) ||
      !dir.mkpath(QStringLiteral("photo"))) {
    std::fprintf(stderr, "qx_viewer_pictures: cannot make the folders in %s\n", argv[1]);
    return 1;
  }
  // Each first picture sits alone in its folder, so that no viewer reads a neighbour ahead.
  bool ok = Write(dir.filePath(QStringLiteral("photo/photo.jpg")), 5640, 3172, 12) &&
            Write(dir.filePath(QStringLiteral("screen/screen.png")), 5120, 2880, 13);
  for (int i = 0; ok && i < 12; ++i)
    ok = Write(dir.filePath(QStringLiteral("folder/%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'))),
               6000, 4000, static_cast<uint64_t>(i));
  return ok ? 0 : 1;
}
