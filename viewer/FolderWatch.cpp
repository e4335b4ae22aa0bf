#include "viewer/FolderWatch.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include "viewer/FolderPictures.h"

namespace qx::viewer {

FolderWatch::FolderWatch(QObject* parent) : QObject(parent) {
  FPool.setMaxThreadCount(1);
  FSettle.setSingleShot(true);
  FSettle.setInterval(200);
  connect(&FSettle, &QTimer::timeout, this, &FolderWatch::list);
  connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
    if (QDir(path) == QDir(FFolder)) FSettle.start();
  });
}

FolderWatch::~FolderWatch() {
  FPool.waitForDone();
}

bool FolderWatch::stop(int msecs) {
  FStopped = true;
  FSettle.stop();
  return FPool.waitForDone(msecs);
}

void FolderWatch::setFolder(const QString& folder) {
  const QString absolute = QDir(folder).absolutePath();
  if (absolute == FFolder && (FReady || FListing)) return;
  if (!FWatcher.directories().isEmpty()) FWatcher.removePaths(FWatcher.directories());
  FFolder = absolute;
  FPictures.clear();
  FReady = false;
  ++FGeneration;
  FWatcher.addPath(absolute);
  list();
}

void FolderWatch::list() {
  if (FStopped) return;
  if (FListing) {
    FAgain = true;  // the folder changed during the listing: list once more after it
    return;
  }
  FListing = true;
  FPool.start([this, folder = FFolder, generation = FGeneration] {
    QStringList pictures = PicturesInFolder(folder);
    QMetaObject::invokeMethod(
        this,
        [this, generation, pictures = std::move(pictures)] {
          FListing = false;
          if (generation == FGeneration) {
            FPictures = pictures;
            FReady = true;
            emit listed();
          }
          if (FAgain || generation != FGeneration) {
            FAgain = false;
            list();
          }
        },
        Qt::QueuedConnection);
  });
}

}  // namespace qx::viewer
