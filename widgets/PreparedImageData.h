#pragma once

// What a PreparedImage holds; the widget's own, not installed.

#include "qximageview/PreparedImage.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/view/QX_ImageEffectView.h"

namespace qx {

struct PreparedImage::Data {
  TBitmap Picture;                         // 24-bit, as the view takes it
  TQXImageEffectView::TPreparedZoom Zoom;  // Display empty: none prepared
  QColorSpace Space;
  bool Converted = false;
  bool ColorManaged = true;
  QColor Background = Qt::white;
  bool HasAlpha = false;
  QString Error;
};

}  // namespace qx
