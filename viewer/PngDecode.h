#pragma once

// A fast reader for the PNG files most pictures are: 8 bits per sample, grey, grey with alpha,
// RGB or RGBA, not interlaced, untagged or tagged sRGB. The whole compressed stream is inflated
// in one call into one buffer, and each row is unfiltered and expanded to the picture in one
// pass, where the general reader goes through a stream a row at a time. The inflated rows
// become the picture's pixels where they can, so that a large picture needs no second buffer. Every
// other file, and any file whose structure is not exactly right, is declined untouched: Qt's reader
// then reads it, with its own errors, truncation handling and colour handling.

#include <QIODevice>
#include <QImage>
#include <QString>
#include <atomic>

namespace qx::viewer {

class TMemoryBudget;

struct TPngDecode {
  // The picture as QImageReader gives it (pixels, colour space, text, resolution), null when
  // declined. The format may differ, where the file's samples are a format's bytes as they are:
  // RGB888 for RGB and RGBA8888 for RGBA, whose pixel() values are those of Qt's RGB32 and
  // ARGB32; grey is Grayscale8 and grey with alpha ARGB32, as Qt gives them.
  QImage Image;
  // Why it was declined ("interlaced", "bad CRC in IDAT", ...); empty when decoded. Not for
  // the user: the general reader decides what the user is told.
  QString Declined;
};

// Reads the file from its start. The buffers of the read (the file's bytes and the inflated
// rows) are reserved against budget before they are allocated, and given back before this
// returns; without a budget each is checked against the bitmaps' memory limit. The picture
// itself is the caller's to have reserved; it is also held to Qt's reader allocation limit, as
// the general reader is. A failed read of the device (a cancelled one) declines, and so does a
// cancel set meanwhile, seen between the steps and every few rows (the inflate itself is one
// call: about a second for a picture of 1 GB).
TPngDecode DecodeCommonPng(QIODevice& file, TMemoryBudget* budget,
                           const std::atomic<bool>* cancel = nullptr);

}  // namespace qx::viewer
