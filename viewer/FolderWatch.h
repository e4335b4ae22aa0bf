#pragma once

// The pictures of the shown file's folder: listed once on a worker (a large folder takes a
// while), then followed through the file system's change notices rather than listed again for
// every step through it.

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <cstdint>

namespace qx::viewer {

class FolderWatch : public QObject {
  Q_OBJECT

 public:
  explicit FolderWatch(QObject* parent = nullptr);
  // Waits for a listing under way.
  ~FolderWatch() override;

  // Follows that folder from now on; lists it unless it is the one followed already.
  void setFolder(const QString& folder);
  QString folder() const { return FFolder; }
  // Whether the folder's listing is in; pictures() is empty until it is.
  bool ready() const { return FReady; }
  const QStringList& pictures() const { return FPictures; }
  // Lists no more; waits at most msecs for a listing under way, false when it still runs.
  bool stop(int msecs);

 signals:
  // A listing of the folder followed is in (the first one, or one after a change).
  void listed();

 private:
  void list();

  QThreadPool FPool;
  QFileSystemWatcher FWatcher;
  QTimer FSettle;  // changes come in bursts: list once they pause
  QString FFolder;
  QStringList FPictures;
  uint64_t FGeneration = 0;
  bool FReady = false;
  bool FListing = false;
  bool FAgain = false;
  bool FStopped = false;
};

}  // namespace qx::viewer
