#pragma once

// File names as Linux keeps them: bytes. A name that is not valid UTF-8 still has to open, so
// the QString form carries each byte that is not part of a valid sequence as a lone surrogate
// (U+DC80 to U+DCFF), which turns back into the same byte; QFile's own conversion would replace
// it and open another name.

#include <sys/stat.h>

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace qx::viewer {

// The name's bytes, exactly as the folder holds them, from the QString form.
QByteArray EncodeFileName(const QString& name);
// The QString form of a name's bytes: EncodeFileName(DecodeFileName(b)) == b for any bytes.
QString DecodeFileName(const QByteArray& bytes);
// The name as shown to a person: the bytes that are not UTF-8 as replacement characters, and
// the folder separators of the system.
QString DisplayFileName(const QString& name);

// The local file a file:// URL names, by its bytes (QUrl::toLocalFile would replace those that
// are not UTF-8); empty for any other URL.
QString FileNameOfUrl(const QUrl& url);

// What is not a regular file, in words ("is a FIFO"); empty for a regular file.
QString FileKindRefusal(mode_t mode);
// The reason an open or stat failed with errno, in words.
QString FileErrorReason(int error);

// Opens a regular file (or a symlink to one) for reading, by its bytes. Never waits: a FIFO or
// device is refused without being read. Returns the descriptor (close-on-exec), or -1 with the
// reason in *reason (none is made when reason is null).
int OpenRegularFile(const QString& path, QString* reason, struct stat* status = nullptr);

}  // namespace qx::viewer
