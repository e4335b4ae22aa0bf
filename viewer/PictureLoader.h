#pragma once

// Reading pictures off the window's thread. One request is the picture to show: a newer one
// supersedes it, so its result is never delivered and its read is asked to stop. Beside it, the
// pictures the user is likely to ask for next are read one at a time, in the order given, and
// kept until they are asked for or no longer wanted. Every read reserves its bytes against one
// memory budget before it decodes, and a kept picture holds them. Only finished pictures cross
// to the loader's thread; the decoders never touch a widget.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "qximageview/PreparedImage.h"
#include "viewer/PictureFile.h"

namespace qx::viewer {

// Reads one picture on a worker: the request's budget, cancel and progress are the loader's.
using TDecoder = std::function<TLoadedPicture(const TReadRequest&)>;

// The viewer's own reader, LoadPicture.
TLoadedPicture DecodePictureFile(const TReadRequest& request);

// Makes a picture read ready for the widget, on the reading thread: what it reads besides the
// picture must be its own copy, or guarded against the window's thread changing it.
using TPrepare = std::function<PreparedImage(const QImage&)>;

class PictureLoader : public QObject {
  Q_OBJECT

 public:
  // Every read reserves against budget, the viewer's one unless another is given.
  explicit PictureLoader(TDecoder decoder = DecodePictureFile,
                         TMemoryBudget& budget = ViewerMemoryBudget(), QObject* parent = nullptr);
  // Asks every read to stop and waits for the workers.
  ~PictureLoader() override;

  // Reads path to show it, superseding the request before. A picture already read ahead (and
  // unchanged on disk since) is delivered before this returns; one being read ahead is taken
  // over rather than read twice.
  // shownAt, when given, tells the display size the picture will be shown at: a JPEG shown at
  // half its size or less is delivered decoded reduced first, and the whole picture follows
  // (refined).
  void load(const QString& path, std::function<QSize(QSize)> shownAt = {});
  // Drops the request to show, if any.
  void cancel();
  // The file of the request to show; empty when there is none.
  QString pending() const { return FShow ? FShow->Path : QString(); }
  // Whether the request to show is the read of that file, not yet delivered.
  bool loading(const QString& path) const { return FShow && !FShow->Refine && FShow->Path == path; }

  // The pictures to read ahead, most wanted first; those kept from before and not listed are
  // dropped (the picture last delivered stays kept, as the way back). A picture the budget has
  // no room for is not kept. With shownAt (as for load), each is first read as it will be shown,
  // a JPEG shown reduced decoded reduced, and then, once every one has its first look, the
  // whole pictures of those kept reduced.
  void prefetch(const QStringList& paths, std::function<QSize(QSize)> shownAt = {});
  // Drops what was read ahead of that file, or of every file.
  void forget(const QString& path);
  void forgetAll();
  // How the reads from now on are made ready for the widget; by default as a widget with its
  // default settings takes them, with no zoom made ahead.
  void setPrepare(TPrepare prepare) { FPrepare = std::move(prepare); }
  void setBudget(int64_t bytes) { FBudget.SetLimit(bytes); }
  int64_t budget() const { return FBudget.Limit(); }
  TMemoryBudget& memoryBudget() { return FBudget; }
  // The pictures kept and the bytes they hold against the budget.
  QStringList kept() const;
  int64_t keptBytes() const;
  // The file being read ahead now; empty when none.
  QString prefetching() const { return FAhead ? FAhead->Path : QString(); }

  // Asks every read to stop and waits at most msecs for the workers; false when one still runs.
  bool stopAll(int msecs);
  // Where the request to show has decoded its picture and is making it ready, waits at most
  // msecs for that to end; true when its result then waits to be delivered (by the event loop,
  // or sendPostedEvents on this loader). A read still decoding is not waited for.
  bool awaitPreparing(int msecs);

 signals:
  // The request to show, finished: the picture, or the error that names the reason. The
  // picture stays the loader's (kept as the way back while the budget allows).
  void loaded(const QString& path, const qx::viewer::TLoadedPicture& picture);
  // The whole picture of the one last delivered reduced, in its place (or the error that kept
  // it from being read); superseded by the next load as loaded is.
  void refined(const QString& path, const qx::viewer::TLoadedPicture& picture);
  // The request to show, under way (bytes; total 0 when unknown).
  void progress(const QString& path, qint64 done, qint64 total);
  // A picture read ahead is kept.
  void prefetched(const QString& path);

 private:
  // How far a read has come, for awaitPreparing.
  struct TStage {
    enum { Reading, Preparing, Posted } Now = Reading;
    std::mutex Lock;
    std::condition_variable Changed;
    void Set(decltype(Now) now) {
      {
        const std::lock_guard<std::mutex> hold(Lock);
        Now = now;
      }
      Changed.notify_all();
    }
  };
  struct TTask {
    uint64_t Id = 0;
    QString Path;
    std::shared_ptr<std::atomic<bool>> Cancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<TStage> Stage = std::make_shared<TStage>();
    bool Retried = false;
    bool Refine = false;     // the whole picture of one delivered reduced
    bool FirstLook = false;  // read ahead as it will be shown, perhaps reduced
  };
  struct TKept {
    TLoadedPicture Picture;
    QDateTime Modified;
    int64_t Size = 0;
  };

  std::shared_ptr<TTask> start(const QString& path, int priority,
                               std::function<QSize(QSize)> shownAt = {});
  void deliver(const QString& path, const TLoadedPicture& picture);
  void finished(uint64_t id, std::shared_ptr<TLoadedPicture> picture);
  void startNextAhead();
  TLoadedPicture* keep(const QString& path, TLoadedPicture&& picture);
  TLoadedPicture* findKept(const QString& path);

  TDecoder FDecoder;
  TPrepare FPrepare;
  QThreadPool FPool;
  uint64_t FNextId = 1;
  std::shared_ptr<TTask> FShow;   // the request to show
  std::shared_ptr<TTask> FAhead;  // the read ahead under way
  QStringList FWanted;            // still to read ahead, in order
  QStringList FWholeWanted;       // read ahead reduced: their whole pictures, after FWanted
  std::function<QSize(QSize)> FAheadShownAt;
  QString FLastShown;
  std::map<QString, TKept> FKept;
  TMemoryBudget& FBudget;
};

}  // namespace qx::viewer
