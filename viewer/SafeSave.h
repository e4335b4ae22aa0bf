#pragma once

// Writing a picture file so that a failed write cannot lose the file it replaces: the picture
// goes to a new file beside the target, which is renamed over the target only once it is whole
// and on the disk. Any failure removes the new file and leaves the old one as it was.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <atomic>

namespace qx::viewer {

// The reason the target cannot be written to at all, before anything opens it: it exists and
// is not a regular file (or a symlink to one), or its folder cannot be reached. Empty when it
// may be written.
QString WriteTargetRefusal(const QString& path);

// Writes the picture to path (in the form of DecodeFileName) in the given format (a QImageWriter
// format name), quality -1 for the writer's default. Returns the reason it failed in the
// system's words ("No space left on device"), or an empty string once the file is in place.
// cancel, set from any thread or a signal handler, makes the write fail soon after.
QString WriteImageSafely(const QImage& image, const QString& path, const QByteArray& format,
                         int quality = -1, const std::atomic<bool>* cancel = nullptr);

}  // namespace qx::viewer
