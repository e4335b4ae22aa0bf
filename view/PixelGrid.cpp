#include "qximageview/view/PixelGrid.h"

#include <algorithm>
#include <limits>

namespace qx {

namespace {

// The source index of destination index i in a nearest-neighbour resize: the source pixel
// under the destination pixel's centre, as the bitmaps' stretch takes it.
int64_t SourceIndex(int64_t i, int64_t sourceSize, int64_t size) {
  if (sourceSize == size) return i;
  const __int128 numerator = static_cast<__int128>(2 * i + 1) * sourceSize;
  return static_cast<int64_t>(numerator / (2 * static_cast<__int128>(size)));
}

}  // namespace

void TPictureAxis::Reset(int32_t size) {
  FSides.assign(1, std::max(size, 0));
  FSmallestRun = -1;
}

void TPictureAxis::Resized(int32_t sourceSize, int32_t size, bool fromPicture) {
  // A source that is not the display bitmap followed so far (the picture replaced behind the
  // view's back, or nothing shown yet) starts a new chain at that source.
  if (fromPicture || DisplaySize() != sourceSize) Reset(sourceSize);
  FSides.push_back(std::max(size, 0));
  FSmallestRun = -1;
}

int64_t TPictureAxis::PictureIndex(int64_t i) const {
  for (size_t k = FSides.size() - 1; k > 0; --k) i = SourceIndex(i, FSides[k - 1], FSides[k]);
  return i;
}

int64_t TPictureAxis::SmallestRun() const {
  if (FSmallestRun >= 0) return FSmallestRun;
  const int64_t size = DisplaySize();
  if (size == 0) {
    FSmallestRun = 0;
  } else if (FSides.size() == 1) {
    FSmallestRun = 1;
  } else if (FSides.size() == 2) {
    // One resize: the runs of a centre-sampled enlargement are the quotient of the sides
    // long, or one more; a reduction shows some pixels once.
    const int64_t source = FSides[0];
    FSmallestRun = size >= source ? size / source : 1;
  } else {
    // Compounded resizes: walk the display once (cached until the next resize).
    int64_t smallest = std::numeric_limits<int64_t>::max(), run = 0, last = -1;
    for (int64_t i = 0; i < size; ++i) {
      const int64_t p = PictureIndex(i);
      if (p != last && run > 0) smallest = std::min(smallest, run), run = 0;
      last = p;
      ++run;
    }
    FSmallestRun = std::min(smallest, run);
  }
  return FSmallestRun;
}

bool TPixelGrid::Shows(int32_t threshold) const {
  return Columns.SmallestRun() >= threshold && Rows.SmallestRun() >= threshold;
}

void TPixelGrid::Draw(TBitmap& target, const TRect& viewRect, TPoint scroll, int32_t threshold,
                      int32_t lineWidth) const {
  if (!Shows(threshold)) return;
  // The target pixels that show display pixels: the picture area within the target and within the
  // display bitmap's image on it. 64-bit: scroll and viewRect are unchecked.
  const int64_t originX = int64_t{viewRect.Left} - scroll.X;  // where display column 0 lies
  const int64_t originY = int64_t{viewRect.Top} - scroll.Y;
  const int64_t x0 = std::max({int64_t{viewRect.Left}, int64_t{0}, originX});
  const int64_t x1 =
      std::min({int64_t{viewRect.Right}, int64_t{target.Width()}, originX + Columns.DisplaySize()});
  const int64_t y0 = std::max({int64_t{viewRect.Top}, int64_t{0}, originY});
  const int64_t y1 =
      std::min({int64_t{viewRect.Bottom}, int64_t{target.Height()}, originY + Rows.DisplaySize()});
  if (x0 >= x1 || y0 >= y1) return;

  // A line on the first `width` display pixels of every picture pixel but the first: no wider
  // than leaves the narrowest picture pixel one of its own.
  auto lines = [lineWidth](const TPictureAxis& axis, int64_t first, int64_t count) {
    const int64_t width =
        std::max<int64_t>(1, std::min<int64_t>(lineWidth, axis.SmallestRun() - 1));
    std::vector<uint8_t> out(static_cast<size_t>(count));
    // Where the picture pixel shown at `first` starts, as far back as a line reaches.
    int64_t start = first;
    int64_t previous = axis.PictureIndex(first);
    while (start > 0 && first - start < width && axis.PictureIndex(start - 1) == previous) --start;
    for (int64_t k = 0; k < count; ++k) {
      const int64_t i = first + k;
      const int64_t p = axis.PictureIndex(i);
      if (p != previous) start = i;
      out[static_cast<size_t>(k)] = start > 0 && i - start < width;
      previous = p;
    }
    return out;
  };
  const std::vector<uint8_t> lineColumns = lines(Columns, x0 - originX, x1 - x0);
  const std::vector<uint8_t> lineRows = lines(Rows, y0 - originY, y1 - y0);
  const int64_t dot = std::max(1, lineWidth);

  std::vector<int64_t> columnsWithLine;
  for (int64_t x = x0; x < x1; ++x)
    if (lineColumns[static_cast<size_t>(x - x0)]) columnsWithLine.push_back(x);

  const int bits = target.BitsPerPixel();
  const bool direct = bits == 24 || bits == 32;
  auto plot = [&](uint8_t* row, int64_t x, int64_t y) {
    // Display coordinates of the pixel; negative ones cannot occur here.
    const bool dark = (((x - originX) / dot + (y - originY) / dot) & 1) == 0;
    if (direct) {
      uint8_t* p = row + x * (bits / 8);
      p[0] = p[1] = p[2] = dark ? 0 : 255;
    } else {
      target.SetPixelColor(static_cast<int32_t>(x), static_cast<int32_t>(y),
                           dark ? clBlack : clWhite);
    }
  };
  for (int64_t y = y0; y < y1; ++y) {
    const bool wholeRow = lineRows[static_cast<size_t>(y - y0)] != 0;
    if (!wholeRow && columnsWithLine.empty()) continue;
    uint8_t* row = direct ? target.ScanLine(static_cast<int32_t>(y)) : nullptr;
    if (wholeRow) {
      for (int64_t x = x0; x < x1; ++x) plot(row, x, y);
    } else {
      for (const int64_t x : columnsWithLine) plot(row, x, y);
    }
  }
}

}  // namespace qx
