#pragma once

#include <QImage>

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

}  // namespace qx
