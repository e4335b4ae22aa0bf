#pragma once

#include <QImage>
#include <algorithm>
#include <cstdlib>

#include "tests/view/ViewTestSupport.h"

namespace qx {

// The view tests' picture (every pixel different, none white, silver or black) as a QImage.
inline QImage PictureImage(int w = testing_support::kPictureW, int h = testing_support::kPictureH) {
  QImage image(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TColor c = testing_support::PictureColor(x, y);
      image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
  return image;
}

// The largest difference of one channel between two pictures of the same size.
inline int LargestChannelDifference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q))});
    }
  return worst;
}

}  // namespace qx
