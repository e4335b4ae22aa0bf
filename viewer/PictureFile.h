#pragma once

// Reading a picture file: every way it can fail gives a reason, in the reader's own words where
// it has them, and nothing of the picture is kept then.

#include <QImage>
#include <QString>

namespace qx::viewer {

struct TLoadedPicture {
  QImage Image;   // null when the file could not be read
  QString Error;  // the whole message, naming the file; empty on success
  bool Ok() const { return !Image.isNull(); }
};

// Reads the picture with its EXIF orientation applied. Pictures up to the bitmaps' memory limit
// are read whatever Qt's own allocation limit was; a larger one is refused with "Out of system
// resources" before anything is allocated.
TLoadedPicture LoadPicture(const QString& path);

// "Cannot open "<file>": <reason>".
QString OpenError(const QString& path, const QString& reason);

// The formats the reader reads, as file name suffixes in lower case ("png", "jpg", ...).
const QStringList& ReadableSuffixes();
bool HasReadableSuffix(const QString& path);

}  // namespace qx::viewer
