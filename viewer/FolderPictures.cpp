#include "viewer/FolderPictures.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "viewer/FileNames.h"
#include "viewer/PictureFile.h"

namespace qx::viewer {

namespace {

// Names compared as a file manager shows them: letters without regard to case, runs of digits
// by their value; names equal that way by their characters, so that the order never depends on
// the listing.
int CompareNames(const QString& a, const QString& b) {
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      qsizetype ei = i, ej = j;
      while (ei < a.size() && a[ei].isDigit()) ++ei;
      while (ej < b.size() && b[ej].isDigit()) ++ej;
      qsizetype si = i, sj = j;  // leading zeros do not count
      while (si + 1 < ei && a[si] == u'0') ++si;
      while (sj + 1 < ej && b[sj] == u'0') ++sj;
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      const int digits =
          QStringView(a).sliced(si, ei - si).compare(QStringView(b).sliced(sj, ej - sj));
      if (digits != 0) return digits;
      i = ei, j = ej;
      continue;
    }
    const int letter =
        QStringView(a).sliced(i, 1).compare(QStringView(b).sliced(j, 1), Qt::CaseInsensitive);
    if (letter != 0) return letter;
    ++i, ++j;
  }
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  return a.compare(b);
}

bool NameBefore(const QString& a, const QString& b) {
  return CompareNames(a, b) < 0;
}

}  // namespace

QStringList PicturesInFolder(const QString& folder) {
  const QDir dir(folder);
  QStringList names;
  // Listed by the names' bytes: QDir would replace those that are not UTF-8, and the name it
  // gives would not open.
  DIR* listing =
      ::opendir(EncodeFileName(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
  if (listing) {
    const int fd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
      const QString name = DecodeFileName(QByteArray(entry->d_name));
      if (name == u"." || name == u".." || !HasReadableSuffix(name)) continue;
      // Regular files and symlinks to them: no folder, FIFO or device is offered as a picture.
      bool regular = entry->d_type == DT_REG;
      if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
        struct stat st {};
        regular = ::fstatat(fd, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
      }
      if (regular) names.push_back(name);
    }
    ::closedir(listing);
  }
  std::sort(names.begin(), names.end(), NameBefore);
  QStringList paths;
  for (const QString& name : names) paths.push_back(dir.filePath(name));
  return paths;
}

QString NeighbourIn(const QStringList& pictures, const QString& path, int step) {
  const QString name = QFileInfo(path).fileName();
  if (step > 0) {
    for (const QString& p : pictures)
      if (NameBefore(name, QFileInfo(p).fileName())) return p;
  } else {
    for (auto it = pictures.crbegin(); it != pictures.crend(); ++it)
      if (NameBefore(QFileInfo(*it).fileName(), name)) return *it;
  }
  return {};
}

QString NeighbourPicture(const QString& path, int step) {
  return NeighbourIn(PicturesInFolder(QFileInfo(path).absolutePath()), path, step);
}

}  // namespace qx::viewer
