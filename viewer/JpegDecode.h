#pragma once

// A reader for the JPEG files most photographs are: 8-bit YCbCr, RGB or grey, baseline or
// progressive, upright (no EXIF turn) and without a colour profile. It decodes straight into the
// picture it is given, reduced by the decoder's own DCT scaling where asked, and needs nothing of
// Qt's plugins, so that it can read before the application exists. Every other file, and any
// file the decoder finds the least fault in (a warning included), is declined: Qt's reader then
// reads it, with its own errors and colour handling. A picture it gives is the one Qt's reader
// gives the same file, pixel for pixel.

#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>

namespace qx::viewer {

struct TJpegHeader {
  QSize Size;             // as stored, which is as shown: a turned file is declined
  QImage::Format Format;  // RGB32, or Grayscale8 for grey
};

// Called once the header is read: the reduction 1, 2, 4 or 8 to decode at, or 0 to decline.
using TJpegPlan = std::function<int(const TJpegHeader&)>;
// A picture of that size and format for the decoder to write into; null to decline.
using TJpegTarget = std::function<QImage(QSize, QImage::Format)>;

struct TJpegDecode {
  // Null when declined. Reduced by n, it is the file's picture / n rounded down: the decoder's
  // own output with its partial last row and column left out, as Qt's reader gives it asked for
  // that size with the clip of the whole blocks.
  QImage Image;
  int Reduction = 1;
  // Why it was declined ("a colour profile", "the decoder warns: ..."); not for the user.
  QString Declined;
};

// Reads the file from its start. A failed read of the device (a cancelled one) declines, and so
// does a cancel set meanwhile, seen every few rows (a progressive file's rows come after all of
// its data is read).
TJpegDecode DecodeCommonJpeg(QIODevice& file, const TJpegPlan& plan, const TJpegTarget& target,
                             const std::atomic<bool>* cancel = nullptr);

// Whether the device's bytes from its start are a JPEG's start of image (FF D8 FF).
bool StartsAsJpeg(QIODevice& file);

}  // namespace qx::viewer
