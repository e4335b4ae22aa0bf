#pragma once

// The pictures of a file's folder in name order, for going to the next or previous one.

#include <QString>
#include <QStringList>

namespace qx::viewer {

// The readable pictures (by suffix) of the folder, as full paths, in the order a file manager
// shows names: case does not count, digit runs compare as numbers (2 before 10).
QStringList PicturesInFolder(const QString& folder);

// The picture after (step 1) or before (step -1) path in its folder, or an empty string at the
// folder's end. path need not be a picture, or exist: its name places it among them.
QString NeighbourPicture(const QString& path, int step);
// The same among pictures already listed (in that order, all of one folder).
QString NeighbourIn(const QStringList& pictures, const QString& path, int step);

}  // namespace qx::viewer
