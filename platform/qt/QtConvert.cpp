#include "qximageview/platform/qt/QtConvert.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/platform/graphics/Parts.h"

namespace qx {

QColor ToQColor(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

QCursor ToQCursor(TCursor cursor) {
  switch (cursor) {
    case crHandPoint:
      return QCursor(Qt::PointingHandCursor);
    case crCross:
      return QCursor(Qt::CrossCursor);
    case crIBeam:
      return QCursor(Qt::IBeamCursor);
    case crHourGlass:
      return QCursor(Qt::WaitCursor);
    case crSizeAll:
      return QCursor(Qt::SizeAllCursor);
    case crNone:
      return QCursor(Qt::BlankCursor);
    default:
      return QCursor(Qt::ArrowCursor);
  }
}

QRect ToQRect(const TRect& r) {
  return QRect(r.Left, r.Top, static_cast<int>(r.Width()), static_cast<int>(r.Height()));
}

QString ToQString(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void RegisterFontSubstitutes() {
  // DejaVu Sans at 11 pixels measures a text height of 13, the height the form was laid out
  // for; Nanum Gothic carries the Hangul.
  QFont::insertSubstitutions("MS Sans Serif", {"DejaVu Sans", "NanumGothic"});
}

QFont ToQFont(const TFont& font) {
  QFont q(ToQString(font.Name));
  // In 64 bits: the negation and the product overflow 32 bits at the extremes.
  const int64_t height = font.Height;
  if (height < 0) {
    q.setPixelSize(static_cast<int>(std::min<int64_t>(-height, std::numeric_limits<int>::max())));
  } else if (height > 0) {
    // A cell height includes the leading; the character height is about 85 % of it.
    q.setPixelSize(static_cast<int>(std::max<int64_t>(1, height * 85 / 100)));
  }
  q.setBold(font.Style.Bold);
  q.setItalic(font.Style.Italic);
  q.setUnderline(font.Style.Underline);
  q.setStrikeOut(font.Style.StrikeOut);
  return q;
}

TShiftState ShiftStateOf(const QMouseEvent& event) {
  TShiftState s;
  const Qt::KeyboardModifiers keys = event.modifiers();
  if (keys & Qt::ShiftModifier) s = s + TShiftState{ssShift};
  if (keys & Qt::AltModifier) s = s + TShiftState{ssAlt};
  if (keys & Qt::ControlModifier) s = s + TShiftState{ssCtrl};
  const Qt::MouseButtons buttons = event.buttons();
  if (buttons & Qt::LeftButton) s = s + TShiftState{ssLeft};
  if (buttons & Qt::RightButton) s = s + TShiftState{ssRight};
  if (buttons & Qt::MiddleButton) s = s + TShiftState{ssMiddle};
  return s;
}

namespace {

// Rows converted at a time: the conversion's copy stays small however large the picture is.
constexpr int64_t kStripBytes = int64_t{1} << 20;
// Rows top to bottom - 1 of the picture into the bitmap, whose rows start at bits, a strip of
// stripRows at a time, with the colours first changed as colours asks.
void ConvertRows(const QImage& image, const TPictureColours& colours, uint8_t* bits,
                 int64_t bitsStride, int top, int bottom, int stripRows) {
  const int w = image.width();
  const qsizetype sourceStride = image.bytesPerLine();
  const bool toSrgb = colours.ToSrgb && ConvertsToSrgb(image.colorSpace());
  const bool compose = colours.Background.isValid() && image.hasAlphaChannel();
  if (!toSrgb && image.format() == QImage::Format_RGB32) {
    // What the decoders of photographs give, opaque and with no colours to change: the 24 bits
    // in one pass, with no strip copied between.
    for (int y = top; y < bottom; ++y) {
      const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      uint8_t* to = bits + y * bitsStride;
      for (int x = 0; x < w; ++x, to += 3) {
        const QRgb c = from[x];
        to[0] = static_cast<uint8_t>(qBlue(c));
        to[1] = static_cast<uint8_t>(qGreen(c));
        to[2] = static_cast<uint8_t>(qRed(c));
      }
    }
    return;
  }
  for (; top < bottom; top += stripRows) {
    const int rows = std::min(stripRows, bottom - top);
    // The strip's rows of the source, read in place (a change copies them).
    QImage strip(image.constBits() + static_cast<qsizetype>(top) * sourceStride, w, rows,
                 sourceStride, image.format());
    if (image.colorCount() > 0) strip.setColorTable(image.colorTable());
    // Colours first, on the file's values; then the composition, in the sRGB they now are.
    if (toSrgb) {
      strip.setColorSpace(image.colorSpace());
      strip.convertToColorSpace(QColorSpace::SRgb);
    }
    if (compose) {
      QImage over(w, rows, QImage::Format_RGB32);
      if (over.isNull()) throw EOutOfResources();
      over.fill(colours.Background.rgb());
      QPainter painter(&over);
      painter.drawImage(0, 0, strip);
      painter.end();
      strip = over;
    }
    // Qt's converter writes the bitmap's byte order itself (Format_BGR888), with the same
    // colours as its RGB888 conversion, so that each row is then one copy.
    const QImage bgr = strip.convertToFormat(QImage::Format_BGR888);
    if (bgr.isNull()) throw EOutOfResources();
    for (int y = 0; y < rows; ++y)
      std::memcpy(bits + (top + y) * bitsStride, bgr.constScanLine(y), static_cast<size_t>(w) * 3);
  }
}

}  // namespace

bool ConvertsToSrgb(const QColorSpace& space) {
  return space.isValid() && space != QColorSpace(QColorSpace::SRgb);
}

std::unique_ptr<TBitmap> ToBitmap(const QImage& image) {
  return ToBitmap(image, TPictureColours{});
}

std::unique_ptr<TBitmap> ToBitmap(const QImage& image, const TPictureColours& colours) {
  if (image.isNull()) return nullptr;
  const int w = image.width(), h = image.height();
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSizeForOverwrite(w, h);
  const int64_t rowBytes = int64_t{w} * 3;
  const int stripRows = static_cast<int>(std::clamp<int64_t>(kStripBytes / rowBytes, 1, h));
  // The bitmap's own rows, top to bottom, taken here once so that both threads only write.
  uint8_t* const bits = bitmap->ScanLine(0);
  const int64_t stride = bitmap->RowStride();
  // In whole strips, a large picture's parts at once: the conversion, and the first writes into
  // the fresh bitmap's pages, are the largest step between a large picture read and its view.
  RunInParts(0, h, PartsFor(int64_t{w} * h), stripRows, [&](int from, int to) {
    ConvertRows(image, colours, bits, stride, from, to, stripRows);
  });
  return bitmap;
}

QImage ToQImage(const TBitmap& bitmap, const TRect& area) {
  const TRect r = IntersectRect(area, TRect{0, 0, bitmap.Width(), bitmap.Height()});
  if (bitmap.Empty() || r.IsEmpty()) return QImage();
  const int w = static_cast<int>(r.Width()), h = static_cast<int>(r.Height());
  const TBitmap::TReadAccess read = bitmap.ReadAccess();
  if (bitmap.PixelFormat() == pf24bit && !read.RowMap) {
    // The bitmap's own rows, read in place and converted by Qt in one pass.
    const QImage rows(read.Rows + r.Top * read.Stride + int64_t{r.Left} * 3, w, h,
                      static_cast<qsizetype>(read.Stride), QImage::Format_BGR888);
    return rows.convertToFormat(QImage::Format_RGB888);
  }
  // Other formats and lazily held stretches: by colour.
  QImage out(w, h, QImage::Format_RGB888);
  if (out.isNull()) return out;
  for (int32_t y = 0; y < h; ++y) {
    uchar* to = out.scanLine(y);
    for (int32_t x = 0; x < w; ++x, to += 3) {
      const TColor c = bitmap.PixelColor(r.Left + x, r.Top + y);
      to[0] = GetRValue(c), to[1] = GetGValue(c), to[2] = GetBValue(c);
    }
  }
  return out;
}

QImage ToQImage(const TBitmap& bitmap) {
  return ToQImage(bitmap, TRect{0, 0, bitmap.Width(), bitmap.Height()});
}

}  // namespace qx
