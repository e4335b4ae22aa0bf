// Writes a photograph-like picture made from nothing but arithmetic: a mountain lake at dusk,
// with clouds, a low sun, ranges fading into the haze, their reflection in rippled water, a dark
// shore and film grain. For screenshots and trials of the viewer without shipping anyone's
// photograph.
//
// Usage: make_photo OUTPUT [WIDTH HEIGHT]   (the format from OUTPUT's suffix; 1200 x 800)
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Value noise on a lattice, smoothly interpolated; the same numbers on every run.
double Lattice(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return ((h ^ (h >> 16)) & 0xFFFFFF) / double(0xFFFFFF);
}

double Noise(double x, double y, int seed) {
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  const double fx = x - ix, fy = y - iy;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
  const double c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

double Fractal(double x, double y, int seed, int octaves) {
  double sum = 0, amplitude = 0.5;
  for (int i = 0; i < octaves; ++i, x *= 2.03, y *= 2.03, amplitude *= 0.5)
    sum += amplitude * Noise(x, y, seed + i * 17);
  return sum;
}

struct Colour {
  double r, g, b;
};
Colour Mix(Colour a, Colour b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: make_photo OUTPUT [WIDTH HEIGHT]\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const int W = argc == 4 ? std::atoi(argv[2]) : 1200;
  const int H = argc == 4 ? std::atoi(argv[3]) : 800;
  if (W < 16 || H < 16 || W > 20000 || H > 20000) {
    std::fprintf(stderr, "make_photo: sizes from 16 to 20000\n");
    return 2;
  }
  const double horizon = 0.58 * H;  // the lake's far shore
  const double sunX = 0.68 * W, sunY = 0.40 * H, sunR = 0.035 * H;

  // The sky above the horizon, also what the water mirrors.
  auto sky = [&](double x, double y) {
    const double t = y / horizon;
    Colour c = Mix({38, 52, 104}, {236, 150, 92}, std::pow(t, 1.6));
    c = Mix(c, {255, 214, 150}, std::pow(std::max(0.0, t - 0.7) / 0.3, 2.0) * 0.7);
    const double d = std::hypot(x - sunX, (y - sunY) * 1.2);
    c = Mix(c, {255, 236, 190}, std::exp(-d / (0.16 * H)) * 0.8);
    if (d < sunR) c = Mix(c, {255, 250, 228}, 1.0 - d / sunR * 0.3);
    const double cloud = Fractal(x / (0.22 * W), y / (0.05 * H), 7, 6);
    const double amount = std::clamp((cloud - 0.52) * 3.2, 0.0, 1.0) * (1.0 - t * 0.6);
    const Colour lit = Mix({120, 84, 110}, {250, 180, 140}, std::exp(-d / (0.3 * H)));
    return Mix(c, lit, amount * 0.85);
  };
  // Ranges from far to near: each a ridge line over the horizon, hazier the farther.
  struct Range {
    double base, height, scale;
    int seed;
    Colour colour;
    double haze;
  };
  const std::vector<Range> ranges = {
      {horizon, 0.26 * H, 0.45 * W, 3, {96, 92, 128}, 0.55},
      {horizon, 0.17 * H, 0.30 * W, 11, {62, 66, 92}, 0.35},
      {horizon, 0.09 * H, 0.18 * W, 23, {34, 44, 52}, 0.12},
  };
  auto land = [&](double x, double y, Colour& out) {
    bool hit = false;
    for (const Range& r : ranges) {
      const double ridge = r.base - r.height * Fractal(x / r.scale, r.seed, r.seed, 7);
      if (y < ridge) continue;
      const double shade = Fractal(x / (r.scale * 0.08), y / (r.scale * 0.08), r.seed + 5, 4);
      Colour c = Mix(r.colour, {r.colour.r * 0.6, r.colour.g * 0.6, r.colour.b * 0.7}, shade);
      out = Mix(c, Mix({236, 150, 92}, {200, 150, 150}, 0.4), r.haze);
      hit = true;
    }
    return hit;
  };

  QImage image(W, H, QImage::Format_RGB888);
  for (int y = 0; y < H; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < W; ++x) {
      Colour c;
      if (y < horizon) {
        c = sky(x, y);
        land(x, y, c);
      } else {
        // The water: the scene mirrored about the shore, broken by ripples, darker nearer.
        const double depth = (y - horizon) / (H - horizon);
        const double ripple =
            (Fractal(x / (0.05 * W), y / (0.004 * H + depth * 0.02 * H), 41, 4) - 0.5) *
            (6 + 40 * depth);
        const double my = std::clamp(2 * horizon - y + ripple * 0.4, 0.0, horizon - 1);
        const double mx = std::clamp(x + ripple, 0.0, W - 1.0);
        c = sky(mx, my);
        land(mx, my, c);
        c = Mix(c, {18, 30, 44}, 0.25 + 0.5 * depth);
        const double glitter = std::exp(-std::abs(x - sunX) / (0.03 * W + depth * 0.08 * W));
        if (Noise(x / 3.0, y / 1.5, 53) > 0.82 - 0.2 * glitter)
          c = Mix(c, {255, 226, 170}, glitter * 0.9);
      }
      // The near shore: a dark band of grass and reeds along the bottom.
      const double shore = H - (0.07 * H) * (0.6 + Fractal(x / (0.1 * W), 0.5, 61, 5));
      const double reed = Noise(x / 2.2, 3.3, 67);
      if (y > shore - (reed > 0.85 ? 0.05 * H * (reed - 0.85) / 0.15 : 0))
        c = Mix({20, 24, 18}, {52, 48, 30}, Fractal(x / 9.0, y / 9.0, 71, 3));
      // Film grain, then the lens's darker corners.
      const double grain = (Lattice(x, y, 97) - 0.5) * 3;
      const double vx = (x - W / 2.0) / W, vy = (y - H / 2.0) / H;
      const double vignette = 1.0 - 0.55 * (vx * vx + vy * vy);
      auto channel = [&](double v) {
        return static_cast<uchar>(std::clamp(v * vignette + grain, 0.0, 255.0));
      };
      row[3 * x] = channel(c.r);
      row[3 * x + 1] = channel(c.g);
      row[3 * x + 2] = channel(c.b);
    }
  }
  if (!image.save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "make_photo: could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
