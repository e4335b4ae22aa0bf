// Writes the demo's stored picture: a 315 x 415, 24-bit test card whose grid, corner colours
// and coordinate labels show at a glance which part of it is on screen and at what scale.
//
// Output: a 4-byte little-endian byte count followed by a BMP file of that many bytes.
// Everything is integer arithmetic, so the bytes are the same on every build.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 315;
constexpr int kHeight = 415;
constexpr int kRowSize = (kWidth * 3 + 3) / 4 * 4;  // 948
constexpr int kPixelOffset = 54;
constexpr int kImageSize = kRowSize * kHeight;        // 393420
constexpr int kFileSize = kPixelOffset + kImageSize;  // 393474
constexpr int kPixelsPerMetre = 5906;                 // 150 dpi

struct Rgb {
  uint8_t R, G, B;
};

class Picture {
 public:
  Picture() : FPixels(static_cast<size_t>(kWidth) * kHeight) {}

  void Set(int x, int y, Rgb c) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) FPixels[Index(x, y)] = c;
  }
  Rgb Get(int x, int y) const { return FPixels[Index(x, y)]; }
  void Fill(int left, int top, int right, int bottom, Rgb c) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) Set(x, y, c);
  }

 private:
  static size_t Index(int x, int y) { return static_cast<size_t>(y) * kWidth + x; }
  std::vector<Rgb> FPixels;
};

// Full-saturation hue, h in [0, 1536): red, yellow, green, cyan, blue, magenta.
Rgb Hue(int h) {
  const int f = h % 256;
  const auto up = static_cast<uint8_t>(f), down = static_cast<uint8_t>(255 - f);
  switch (h / 256) {
    case 0:
      return {255, up, 0};
    case 1:
      return {down, 255, 0};
    case 2:
      return {0, 255, up};
    case 3:
      return {0, down, 255};
    case 4:
      return {up, 0, 255};
    default:
      return {255, 0, down};
  }
}

// Hue across x (red to magenta, so the two edges differ), pastel enough that grid and labels
// stay readable; brighter at the top.
Rgb Background(int x, int y) {
  const Rgb pure = Hue(x * 1280 / kWidth);
  const int value = 255 - y * 120 / (kHeight - 1);
  auto channel = [value](uint8_t c) {
    const int pastel = 255 - (255 - c) * 55 / 100;
    return static_cast<uint8_t>(pastel * value / 255);
  };
  return {channel(pure.R), channel(pure.G), channel(pure.B)};
}

Rgb Darker(Rgb c) {
  return {static_cast<uint8_t>(c.R * 3 / 5), static_cast<uint8_t>(c.G * 3 / 5),
          static_cast<uint8_t>(c.B * 3 / 5)};
}

// 3 x 5 glyphs, one row per entry, bit 2 is the left column.
struct Glyph {
  char Ch;
  uint8_t Rows[5];
};
constexpr Glyph kFont[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 3, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}},
};

const Glyph* FindGlyph(char ch) {
  for (const Glyph& g : kFont)
    if (g.Ch == ch) return &g;
  return nullptr;
}

constexpr int kGlyphAdvance = 4;
constexpr int kLineAdvance = 6;

int TextWidth(const std::string& text) {
  return static_cast<int>(text.size()) * kGlyphAdvance - 1;
}

// Black lines of text on a white box with a one-pixel margin; (x, y) is the text's top-left
// corner.
void DrawLabel(Picture& picture, int x, int y, const std::vector<std::string>& lines) {
  int width = 0;
  for (const std::string& line : lines) width = std::max(width, TextWidth(line));
  const int height = static_cast<int>(lines.size()) * kLineAdvance - 1;
  picture.Fill(x - 1, y - 1, x + width + 1, y + height + 1, {255, 255, 255});
  for (size_t n = 0; n < lines.size(); ++n) {
    const int top = y + static_cast<int>(n) * kLineAdvance;
    for (size_t i = 0; i < lines[n].size(); ++i) {
      const Glyph* glyph = FindGlyph(lines[n][i]);
      if (!glyph) continue;
      const int left = x + static_cast<int>(i) * kGlyphAdvance;
      for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
          if (glyph->Rows[row] & (4 >> col)) picture.Set(left + col, top + row, {0, 0, 0});
    }
  }
}

Picture Compose() {
  Picture picture;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      Rgb c = Background(x, y);
      if (x % 50 == 0 || y % 50 == 0)
        c = {40, 40, 40};
      else if (x % 10 == 0 || y % 10 == 0)
        c = Darker(c);
      picture.Set(x, y, c);
    }
  }

  constexpr int kBlock = 20;
  picture.Fill(0, 0, kBlock, kBlock, {230, 20, 20});
  picture.Fill(kWidth - kBlock, 0, kWidth, kBlock, {20, 190, 40});
  picture.Fill(0, kHeight - kBlock, kBlock, kHeight, {30, 60, 230});
  picture.Fill(kWidth - kBlock, kHeight - kBlock, kWidth, kHeight, {250, 220, 0});

  // Each 50-pixel crossing gets its x above its y just below-right of it: one line of "x,y"
  // would not fit between two crossings.
  for (int gy = 0; gy < kHeight; gy += 50) {
    for (int gx = 0; gx < kWidth; gx += 50) {
      DrawLabel(picture, gx + 3, gy + 3, {std::to_string(gx), std::to_string(gy)});
    }
  }
  return picture;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::vector<uint8_t> Encode(const Picture& picture) {
  std::vector<uint8_t> out;
  out.reserve(4 + kFileSize);
  Put32(out, kFileSize);
  // File header.
  out.push_back('B');
  out.push_back('M');
  Put32(out, kFileSize);
  Put16(out, 0);
  Put16(out, 0);
  Put32(out, kPixelOffset);
  // Info header.
  Put32(out, 40);
  Put32(out, kWidth);
  Put32(out, kHeight);
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, kImageSize);
  Put32(out, kPixelsPerMetre);
  Put32(out, kPixelsPerMetre);
  Put32(out, 0);
  Put32(out, 0);
  // Rows bottom first, B G R, padded with zeros.
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWidth; ++x) {
      const Rgb c = picture.Get(x, y);
      out.push_back(c.B);
      out.push_back(c.G);
      out.push_back(c.R);
    }
    for (int pad = kWidth * 3; pad < kRowSize; ++pad) out.push_back(0);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-FILE\n", argc > 0 ? argv[0] : "make_picture");
    return 2;
  }
  const std::vector<uint8_t> bytes = Encode(Compose());
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "make_picture: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
