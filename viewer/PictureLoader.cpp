#include "viewer/PictureLoader.h"

#include <QFileInfo>
#include <QMetaObject>
#include <utility>

namespace qx::viewer {

namespace {

// The request to show goes before a read ahead waiting for a thread.
constexpr int kShowPriority = 1;
constexpr int kAheadPriority = 0;

// The picture made ready for the widget here rather than on the window's thread. Only that is
// kept: the decoded picture goes, and with it the bytes it held against the budget.
void Prepare(TLoadedPicture& picture, const QString& path, const TPrepare& prepare) {
  auto prepared = std::make_shared<PreparedImage>(prepare ? prepare(picture.Image)
                                                          : PreparedImage(picture.Image));
  picture.Image = QImage();
  if (prepared->isNull()) {
    picture.Error =
        OpenError(path, prepared->error().isEmpty() ? QStringLiteral("Out of system resources")
                                                    : prepared->error());
    picture.Reservation.Release();
    return;
  }
  picture.Reservation.ShrinkTo(prepared->byteCount());
  picture.Prepared = std::move(prepared);
}

}  // namespace

TLoadedPicture DecodePictureFile(const TReadRequest& request) {
  return LoadPicture(request);
}

PictureLoader::PictureLoader(TDecoder decoder, TMemoryBudget& budget, QObject* parent)
    : QObject(parent), FDecoder(std::move(decoder)), FBudget(budget) {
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

std::shared_ptr<PictureLoader::TTask> PictureLoader::start(const QString& path, int priority) {
  auto task = std::make_shared<TTask>();
  task->Id = FNextId++;
  task->Path = path;
  FPool.start(
      [this, id = task->Id, path, cancel = task->Cancel, decoder = FDecoder, prepare = FPrepare] {
        auto picture = std::make_shared<TLoadedPicture>();
        if (!cancel->load()) {
          TReadRequest request;
          request.Path = path;
          request.Budget = &FBudget;
          request.Cancel = cancel.get();
          request.Progress = [this, id, cancel](qint64 done, qint64 total) {
            if (cancel->load()) return;
            QMetaObject::invokeMethod(
                this,
                [this, id, done, total] {
                  if (FShow && FShow->Id == id) emit progress(FShow->Path, done, total);
                },
                Qt::QueuedConnection);
          };
          *picture = decoder(request);
          if (picture->Ok() && !cancel->load()) Prepare(*picture, path, prepare);
        }
        if (cancel->load()) picture->Cancelled = true;
        QMetaObject::invokeMethod(
            this, [this, id, picture] { finished(id, picture); }, Qt::QueuedConnection);
      },
      priority);
  return task;
}

void PictureLoader::load(const QString& path) {
  cancel();
  if (TLoadedPicture* kept = findKept(path)) {
    FLastShown = path;
    emit loaded(path, *kept);
    startNextAhead();
    return;
  }
  if (FAhead && FAhead->Path == path) {
    FShow = FAhead;  // read ahead already: its result is delivered when it ends
    return;
  }
  // A picture not read ahead: the way elsewhere. What was kept for the old place gives its room
  // to it.
  for (auto it = FKept.begin(); it != FKept.end();)
    it = it->first == FLastShown ? std::next(it) : FKept.erase(it);
  FShow = start(path, kShowPriority);
}

void PictureLoader::cancel() {
  if (!FShow) return;
  // A read ahead taken over stays one: it may still be wanted.
  if (FShow != FAhead) FShow->Cancel->store(true);
  FShow.reset();
}

void PictureLoader::finished(uint64_t id, std::shared_ptr<TLoadedPicture> picture) {
  const bool shown = FShow && FShow->Id == id;
  const bool ahead = FAhead && FAhead->Id == id;
  if (shown) {
    const std::shared_ptr<TTask> shownTask = std::move(FShow);
    const QString path = shownTask->Path;
    if (ahead) FAhead.reset();
    if (!picture->Cancelled && !picture->Ok() && !FKept.empty() && !shownTask->Retried) {
      // Perhaps refused for the room the kept pictures hold: once more without them.
      FKept.clear();
      FShow = start(path, kShowPriority);
      FShow->Retried = true;
      return;
    }
    if (!picture->Cancelled) {
      if (picture->Ok()) {
        FLastShown = path;
        emit loaded(path, *keep(path, std::move(*picture)));
      } else {
        emit loaded(path, *picture);
      }
    }
  } else if (ahead) {
    const QString path = FAhead->Path;
    FAhead.reset();
    if (!picture->Cancelled && picture->Ok()) {
      keep(path, std::move(*picture));
      emit prefetched(path);
    }
  }
  // Anything else was superseded: dropped, its reservation with it.
  if (shown || ahead) startNextAhead();
}

TLoadedPicture* PictureLoader::keep(const QString& path, TLoadedPicture&& picture) {
  const QFileInfo info(path);
  TKept& kept = FKept[path];
  kept = TKept{std::move(picture), info.lastModified(), info.size()};
  return &kept.Picture;
}

TLoadedPicture* PictureLoader::findKept(const QString& path) {
  const auto it = FKept.find(path);
  if (it == FKept.end()) return nullptr;
  // A file changed since it was read is read again.
  const QFileInfo info(path);
  if (!info.exists() || info.lastModified() != it->second.Modified ||
      info.size() != it->second.Size) {
    FKept.erase(it);
    return nullptr;
  }
  return &it->second.Picture;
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
  FAhead = start(FWanted.takeFirst(), kAheadPriority);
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
  for (const auto& [path, kept] : FKept) sum += kept.Picture.Reservation.Bytes();
  return sum;
}

}  // namespace qx::viewer
