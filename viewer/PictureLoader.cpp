#include "viewer/PictureLoader.h"

#include <QFileInfo>
#include <QMetaObject>
#include <utility>

#include "viewer/Trace.h"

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
  FWholeWanted.clear();
  if (FAhead) FAhead->Cancel->store(true);
  FAhead.reset();
  return FPool.waitForDone(msecs);
}

bool PictureLoader::awaitPreparing(int msecs) {
  if (!FShow) return false;
  TStage& stage = *FShow->Stage;
  std::unique_lock<std::mutex> hold(stage.Lock);
  if (stage.Now == TStage::Reading) return false;
  return stage.Changed.wait_for(hold, std::chrono::milliseconds(msecs),
                                [&stage] { return stage.Now == TStage::Posted; });
}

std::shared_ptr<PictureLoader::TTask> PictureLoader::start(const QString& path, int priority,
                                                           std::function<QSize(QSize)> shownAt) {
  auto task = std::make_shared<TTask>();
  task->Id = FNextId++;
  task->Path = path;
  FPool.start(
      [this, id = task->Id, path, cancel = task->Cancel, stage = task->Stage, decoder = FDecoder,
       prepare = FPrepare, shownAt = std::move(shownAt)] {
        auto picture = std::make_shared<TLoadedPicture>();
        if (!cancel->load()) {
          TReadRequest request;
          request.Path = path;
          request.Budget = &FBudget;
          request.ShownAt = shownAt;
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
          if (picture->Ok() && !cancel->load()) {
            stage->Set(TStage::Preparing);
            Prepare(*picture, path, prepare);
            TraceMark("prepared");
          }
        }
        if (cancel->load()) picture->Cancelled = true;
        QMetaObject::invokeMethod(
            this, [this, id, picture] { finished(id, picture); }, Qt::QueuedConnection);
        stage->Set(TStage::Posted);
      },
      priority);
  return task;
}

void PictureLoader::load(const QString& path, std::function<QSize(QSize)> shownAt) {
  cancel();
  if (TLoadedPicture* kept = findKept(path)) {
    deliver(path, *kept);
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
  FShow = start(path, kShowPriority, std::move(shownAt));
}

// A picture delivered reduced is followed by its whole read, before anything is read ahead.
void PictureLoader::deliver(const QString& path, const TLoadedPicture& picture) {
  FLastShown = path;
  const bool reduced = picture.Reduced();
  emit loaded(path, picture);
  if (reduced && !FShow && FLastShown == path) {
    if (FAhead && FAhead->Path == path && !FAhead->FirstLook) {
      FShow = FAhead;  // its whole picture already being read ahead
    } else {
      FShow = start(path, kShowPriority);
    }
    FShow->Refine = true;
  }
  startNextAhead();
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
    const bool othersKept = FKept.size() > (FKept.count(path) ? 1u : 0u);
    if (!picture->Cancelled && !picture->Ok() && othersKept && !shownTask->Retried) {
      // Perhaps refused for the room the kept pictures hold: once more without them (a reduced
      // picture shown stays, its whole read being the retry).
      for (auto it = FKept.begin(); it != FKept.end();)
        it = shownTask->Refine && it->first == path ? std::next(it) : FKept.erase(it);
      FShow = start(path, kShowPriority);
      FShow->Retried = true;
      FShow->Refine = shownTask->Refine;
      return;
    }
    if (!picture->Cancelled) {
      if (shownTask->Refine) {
        if (picture->Ok()) {
          // The whole picture in place of the reduced one kept, whose bytes go.
          FKept.erase(path);
          emit refined(path, *keep(path, std::move(*picture)));
        } else {
          emit refined(path, *picture);
        }
      } else if (picture->Ok()) {
        deliver(path, *keep(path, std::move(*picture)));
        return;
      } else {
        emit loaded(path, *picture);
      }
    }
  } else if (ahead) {
    const QString path = FAhead->Path;
    FAhead.reset();
    if (!picture->Cancelled && picture->Ok()) {
      const bool reduced = picture->Reduced();
      keep(path, std::move(*picture));
      if (reduced && !FWholeWanted.contains(path)) FWholeWanted.push_back(path);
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

void PictureLoader::prefetch(const QStringList& paths, std::function<QSize(QSize)> shownAt) {
  for (auto it = FKept.begin(); it != FKept.end();)
    it = it->first == FLastShown || paths.contains(it->first) ? std::next(it) : FKept.erase(it);
  FAheadShownAt = std::move(shownAt);
  FWanted.clear();
  FWholeWanted.clear();
  for (const QString& path : paths) {
    const auto kept = FKept.find(path);
    if (kept == FKept.end()) {
      if (!FWanted.contains(path)) FWanted.push_back(path);
    } else if (kept->second.Picture.Reduced() && !FWholeWanted.contains(path)) {
      FWholeWanted.push_back(path);
    }
  }
  if (FAhead && !paths.contains(FAhead->Path) && FAhead != FShow) {
    FAhead->Cancel->store(true);
    FAhead.reset();
  }
  if (FAhead) {
    FWanted.removeAll(FAhead->Path);
    if (!FAhead->FirstLook) FWholeWanted.removeAll(FAhead->Path);
  }
  startNextAhead();
}

// One read ahead at a time, and none while a picture to show is being read: every neighbour's
// first look, then the whole pictures of those seen reduced.
void PictureLoader::startNextAhead() {
  if (FAhead || FShow) return;
  if (!FWanted.isEmpty()) {
    FAhead = start(FWanted.takeFirst(), kAheadPriority, FAheadShownAt);
    FAhead->FirstLook = static_cast<bool>(FAheadShownAt);
    return;
  }
  while (!FWholeWanted.isEmpty()) {
    const QString path = FWholeWanted.takeFirst();
    const auto kept = FKept.find(path);
    if (kept != FKept.end() && !kept->second.Picture.Reduced()) continue;
    FAhead = start(path, kAheadPriority);
    return;
  }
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
