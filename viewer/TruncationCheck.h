#pragma once

// Some of Qt's readers hand back a partial picture from a file cut short, without an error:
// these checks find the missing data from the file's own structure.

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace qx::viewer {

// The reason the file's picture data is incomplete, or an empty string when nothing is found
// missing. format is the reader's name for the file's format ("bmp", "gif"); other formats are
// not looked at here. Reads the file from its start.
QString MissingPictureData(const QByteArray& format, QIODevice& file);

}  // namespace qx::viewer
