#pragma once

// Reading pictures off the window's thread. One request is the picture to show: a newer one
// supersedes it, so its result is never delivered and its read is asked to stop. Beside it, the
// pictures the user is likely to ask for next are read one at a time, in the order given, and
// kept within a byte budget until they are asked for or no longer wanted. Only finished
// pictures cross to the loader's thread; the decoders never touch a widget.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "viewer/PictureFile.h"

namespace qx::viewer {

// One read, as the worker sees it.
struct TLoadJob {
  QString Path;
  // Set once the result is no longer wanted: a decoder that can stop early should.
  const std::atomic<bool>* Cancel = nullptr;
  // Bytes read so far and in all, as far as the decoder knows them; called on the worker.
  std::function<void(int64_t done, int64_t total)> Progress;
};

using TDecoder = std::function<TLoadedPicture(const TLoadJob&)>;

// The viewer's own reader: LoadPicture on the job's file.
TLoadedPicture DecodePictureFile(const TLoadJob& job);

class PictureLoader : public QObject {
  Q_OBJECT

 public:
  explicit PictureLoader(TDecoder decoder = DecodePictureFile, QObject* parent = nullptr);
  // Asks every read to stop and waits for the workers.
  ~PictureLoader() override;

  // Reads path to show it, superseding the request before. A picture already read ahead (and
  // unchanged on disk since) is delivered before this returns; one being read ahead is taken
  // over rather than read twice.
  void load(const QString& path);
  // Drops the request to show, if any.
  void cancel();
  // The file of the request to show; empty when there is none.
  QString pending() const { return FShow ? FShow->Path : QString(); }

  // The pictures to read ahead, most wanted first; those kept from before and not listed are
  // dropped (the picture last delivered stays kept, as the way back). A picture that would take
  // the kept pictures past the budget is not read.
  void prefetch(const QStringList& paths);
  // Drops what was read ahead of that file, or of every file.
  void forget(const QString& path);
  void forgetAll();
  void setBudget(int64_t bytes) { FBudget = bytes; }
  int64_t budget() const { return FBudget; }
  // The pictures kept and the bytes they take.
  QStringList kept() const;
  int64_t keptBytes() const;
  // The file being read ahead now; empty when none.
  QString prefetching() const { return FAhead ? FAhead->Path : QString(); }

  // Asks every read to stop and waits at most msecs for the workers; false when one still runs.
  bool stopAll(int msecs);

 signals:
  // The request to show, finished: the picture, or the error that names the reason.
  void loaded(const QString& path, const qx::viewer::TLoadedPicture& picture);
  // The request to show, under way (bytes; total 0 when unknown).
  void progress(const QString& path, qint64 done, qint64 total);
  // A picture read ahead is kept.
  void prefetched(const QString& path);

 private:
  struct TTask {
    uint64_t Id = 0;
    QString Path;
    std::shared_ptr<std::atomic<bool>> Cancel = std::make_shared<std::atomic<bool>>(false);
  };
  struct TKept {
    TLoadedPicture Picture;
    QDateTime Modified;
    int64_t Size = 0;
    int64_t Bytes = 0;
  };

  std::shared_ptr<TTask> start(const QString& path, int priority, int64_t room);
  void finished(uint64_t id, std::shared_ptr<TLoadedPicture> picture, bool skipped);
  void startNextAhead();
  void keep(const QString& path, const TLoadedPicture& picture);
  void deliver(const QString& path, const TLoadedPicture& picture);
  bool takeKept(const QString& path, TLoadedPicture& out);

  TDecoder FDecoder;
  QThreadPool FPool;
  uint64_t FNextId = 1;
  std::shared_ptr<TTask> FShow;   // the request to show
  std::shared_ptr<TTask> FAhead;  // the read ahead under way
  QStringList FWanted;            // still to read ahead, in order
  QString FLastShown;
  std::map<QString, TKept> FKept;
  int64_t FBudget = int64_t{512} << 20;
};

}  // namespace qx::viewer
