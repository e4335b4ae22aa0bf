#include "viewer/PictureLoader.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMetaObject>
#include <utility>

namespace qx::viewer {

namespace {

// The request to show goes before a read ahead waiting for a thread.
constexpr int kShowPriority = 1;
constexpr int kAheadPriority = 0;

// Bytes of the picture as it is kept: 24 bits a pixel, rows padded to 4 bytes.
int64_t KeptBytes(int64_t width, int64_t height) {
  return (width * 3 + 3) / 4 * 4 * height;
}

// What the file's header says it would take; 0 when it says nothing.
int64_t ClaimedBytes(const QString& path) {
  QImageReader reader(path);
  const QSize size = reader.size();
  return size.isValid() ? KeptBytes(size.width(), size.height()) : 0;
}

}  // namespace

TLoadedPicture DecodePictureFile(const TLoadJob& job) {
  return LoadPicture(job.Path);
}

PictureLoader::PictureLoader(TDecoder decoder, QObject* parent)
    : QObject(parent), FDecoder(std::move(decoder)) {
  // One thread for the picture to show, one for reading ahead, one for a superseded read that
  // could not stop at once.
  FPool.setMaxThreadCount(3);
}

PictureLoader::~PictureLoader() {
  stopAll(-1);
}

bool PictureLoader::stopAll(int msecs) {
  cancel();
  FWanted.clear();
  if (FAhead) FAhead->Cancel->store(true);
  FAhead.reset();
  return FPool.waitForDone(msecs);
}

std::shared_ptr<PictureLoader::TTask> PictureLoader::start(const QString& path, int priority,
                                                           int64_t room) {
  auto task = std::make_shared<TTask>();
  task->Id = FNextId++;
  task->Path = path;
  FPool.start(
      [this, id = task->Id, path, cancel = task->Cancel, decoder = FDecoder, room] {
        auto picture = std::make_shared<TLoadedPicture>();
        bool skipped = cancel->load();
        // A read ahead that cannot fit the budget is not worth its decode.
        if (!skipped && room >= 0) skipped = ClaimedBytes(path) > room;
        if (!skipped) {
          TLoadJob job{path, cancel.get(), [this, id, cancel](int64_t done, int64_t total) {
                         if (cancel->load()) return;
                         QMetaObject::invokeMethod(
                             this,
                             [this, id, done, total] {
                               if (FShow && FShow->Id == id)
                                 emit progress(FShow->Path, done, total);
                             },
                             Qt::QueuedConnection);
                       }};
          *picture = decoder(job);
          // Converted here rather than by the widget on the window's thread.
          if (picture->Ok() && picture->Image.format() != QImage::Format_RGB888)
            picture->Image.convertTo(QImage::Format_RGB888);
          skipped = cancel->load();
        }
        QMetaObject::invokeMethod(
            this, [this, id, picture, skipped] { finished(id, picture, skipped); },
            Qt::QueuedConnection);
      },
      priority);
  return task;
}

void PictureLoader::load(const QString& path) {
  cancel();
  TLoadedPicture picture;
  if (takeKept(path, picture)) {
    deliver(path, picture);
    startNextAhead();
    return;
  }
  if (FAhead && FAhead->Path == path) {
    FShow = FAhead;  // read ahead already: its result is delivered when it ends
    return;
  }
  FShow = start(path, kShowPriority, -1);
}

void PictureLoader::cancel() {
  if (!FShow) return;
  // A read ahead taken over stays one: it may still be wanted.
  if (FShow != FAhead) FShow->Cancel->store(true);
  FShow.reset();
}

void PictureLoader::finished(uint64_t id, std::shared_ptr<TLoadedPicture> picture, bool skipped) {
  const bool shown = FShow && FShow->Id == id;
  const bool ahead = FAhead && FAhead->Id == id;
  if (shown) {
    const QString path = FShow->Path;
    FShow.reset();
    if (ahead) FAhead.reset();
    if (!skipped) deliver(path, *picture);
  } else if (ahead) {
    const QString path = FAhead->Path;
    FAhead.reset();
    if (!skipped && picture->Ok()) keep(path, *picture);
  }
  // Anything else was superseded: dropped.
  if (shown || ahead) startNextAhead();
}

void PictureLoader::deliver(const QString& path, const TLoadedPicture& picture) {
  if (picture.Ok()) {
    FLastShown = path;
    keep(path, picture);
  }
  emit loaded(path, picture);
}

void PictureLoader::keep(const QString& path, const TLoadedPicture& picture) {
  FKept.erase(path);
  const int64_t bytes = KeptBytes(picture.Image.width(), picture.Image.height());
  if (keptBytes() + bytes > FBudget) return;
  const QFileInfo info(path);
  FKept[path] = TKept{picture, info.lastModified(), info.size(), bytes};
  if (path != FLastShown) emit prefetched(path);
}

bool PictureLoader::takeKept(const QString& path, TLoadedPicture& out) {
  const auto it = FKept.find(path);
  if (it == FKept.end()) return false;
  // A file changed since it was read is read again.
  const QFileInfo info(path);
  if (!info.exists() || info.lastModified() != it->second.Modified ||
      info.size() != it->second.Size) {
    FKept.erase(it);
    return false;
  }
  out = it->second.Picture;
  return true;
}

void PictureLoader::prefetch(const QStringList& paths) {
  for (auto it = FKept.begin(); it != FKept.end();)
    it = it->first == FLastShown || paths.contains(it->first) ? std::next(it) : FKept.erase(it);
  FWanted.clear();
  for (const QString& path : paths)
    if (!FKept.count(path) && !FWanted.contains(path)) FWanted.push_back(path);
  if (FAhead && !paths.contains(FAhead->Path) && FAhead != FShow) {
    FAhead->Cancel->store(true);
    FAhead.reset();
  }
  if (FAhead) FWanted.removeAll(FAhead->Path);
  startNextAhead();
}

// One read ahead at a time, and none while a picture to show is being read.
void PictureLoader::startNextAhead() {
  if (FAhead || FShow || FWanted.isEmpty()) return;
  const QString path = FWanted.takeFirst();
  FAhead = start(path, kAheadPriority, FBudget - keptBytes());
}

void PictureLoader::forget(const QString& path) {
  FKept.erase(path);
}

void PictureLoader::forgetAll() {
  FKept.clear();
}

QStringList PictureLoader::kept() const {
  QStringList out;
  for (const auto& [path, kept] : FKept) out.push_back(path);
  return out;
}

int64_t PictureLoader::keptBytes() const {
  int64_t sum = 0;
  for (const auto& [path, kept] : FKept) sum += kept.Bytes;
  return sum;
}

}  // namespace qx::viewer
