#pragma once

// Reading a picture file: every way it can fail gives a reason, in the reader's own words where
// it has them, and nothing of the picture is kept then.

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "viewer/MemoryBudget.h"

namespace qx {
class PreparedImage;
}

namespace qx::viewer {

struct TLoadedPicture {
  QImage Image;            // null when the file could not be read
  QString Error;           // the whole message, naming the file; empty on success
  QSize ClaimedSize;       // the size the file's header gives, orientation applied; invalid if none
  bool Cancelled = false;  // the read stopped because the request's Cancel was set
  // Set by the window's loader on the reading thread in place of Image, which it releases: the
  // picture made ready for the widget, which shares its pixels rather than copying them.
  std::shared_ptr<const PreparedImage> Prepared;
  // 1 for the whole picture; 2, 4 or 8 when a JPEG was decoded reduced (TReadRequest::ShownAt):
  // Image is then about ClaimedSize / Reduction, and the whole picture is still to be read.
  int Reduction = 1;
  // The file carries a colour profile the reader could not parse: Image has no colour space
  // then, and its values are the file's.
  bool ProfileNotUnderstood = false;
  // The budget's bytes for this picture: its decoded form and the view's 24-bit copy of it
  // (ViewBytes), so that handing it to the view cannot pass the budget. Once only the prepared
  // picture is held, shrink it to what that holds.
  TMemoryReservation Reservation;
  bool Ok() const { return !Image.isNull() || Prepared; }
  bool Reduced() const { return Reduction > 1; }
};

struct TReadRequest {
  QString Path;  // in the form of DecodeFileName: any name the folder holds
  // The budget the picture is reserved against before it is decoded; none: each picture only
  // within the bitmaps' memory limit.
  TMemoryBudget* Budget = nullptr;
  // Valid: the picture is decoded at this size (a JPEG decodes smaller directly).
  QSize ScaledSize;
  // The display size the picture will be shown at, given its size (orientation applied); called
  // on the reading thread once the header is read. A JPEG shown at half its size or less is then
  // decoded reduced (DecodeReduction), directly by the decoder's DCT scaling. Empty: whole.
  std::function<QSize(QSize picture)> ShownAt;
  // Set from any thread: the read fails soon after with Cancelled set.
  const std::atomic<bool>* Cancel = nullptr;
  // Called on the reading thread as the file is read: bytes read so far, and the file's size.
  std::function<void(qint64 done, qint64 total)> Progress;
};

// Qt's readers are held back from the reads until released: the viewer holds them from its
// start until its application exists and its translations are in place, so that the first
// picture's read can begin before that. A common JPEG is read meanwhile by the viewer's own
// reader (JpegDecode), which loads no plugin; any other read, and every failure (whose message
// must be translated), waits for the release, or for its cancel. Released unless held.
void HoldQtReaders();
void ReleaseQtReaders();

// Reads the picture with its EXIF orientation applied. The size the file claims is checked
// against the request's budget (or, without one, the bitmaps' memory limit) before anything is
// decoded, and the picture decoded must have that size.
TLoadedPicture LoadPicture(const TReadRequest& request);
// The same without budget, cancel or progress.
TLoadedPicture LoadPicture(const QString& path);

// The reduction 1, 2, 4 or 8 at which a JPEG of that size (as shown) is decoded to be shown at
// display size shown: the largest whose picture, picture / n rounded down, still covers it; 1 when
// shown is not at most half of it, or invalid.
int DecodeReduction(QSize picture, QSize shown);

// Bytes the view's 24-bit copy of a picture of that size takes.
int64_t ViewBytes(QSize size);

// "Cannot open "<file>": <reason>".
QString OpenError(const QString& path, const QString& reason);
// "4.0 GiB", "512 MiB", "12 KiB", "300 bytes".
QString ByteSize(int64_t bytes);

// The formats the reader reads, as file name suffixes in lower case ("png", "jpg", ...).
const QStringList& ReadableSuffixes();
bool HasReadableSuffix(const QString& path);

}  // namespace qx::viewer
