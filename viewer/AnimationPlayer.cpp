#include "viewer/AnimationPlayer.h"

#include <QImageReader>
#include <QMetaObject>
#include <algorithm>
#include <mutex>
#include <utility>

namespace qx::viewer {

namespace {

// A frame's delay as browsers take it: none or under 20 ms is 100 ms.
int FrameDelay(int delay) {
  return delay < 20 ? 100 : delay;
}

}  // namespace

// The reader, used by one worker task at a time.
struct AnimationPlayer::TReader {
  std::mutex Lock;
  QString Path;
  std::unique_ptr<QImageReader> Reader;
  int Next = 0;        // the index of the frame the reader gives next
  int LoopsLeft = -1;  // -1: for ever
  bool Ended = false;
};

AnimationPlayer::AnimationPlayer(QObject* parent) : QObject(parent) {
  FPool.setMaxThreadCount(1);
  FTimer.setSingleShot(true);
  connect(&FTimer, &QTimer::timeout, this, &AnimationPlayer::due);
}

AnimationPlayer::~AnimationPlayer() {
  stopAll(-1);
}

bool AnimationPlayer::stopAll(int msecs) {
  stop();
  return FPool.waitForDone(msecs);
}

void AnimationPlayer::stop() {
  ++FGeneration;
  FTimer.stop();
  FReader.reset();
  FNext = TFrame{};
  FDue = false;
  FActive = false;
  FShown = 0;
}

void AnimationPlayer::start(const QString& path, const QSize& size) {
  stop();
  FPaused = false;
  FSize = size;
  FReader = std::make_shared<TReader>();
  FReader->Path = path;
  // The first frame's delay is its turn: the second frame is due then.
  FDue = false;
  decodeNext();
}

void AnimationPlayer::setPaused(bool paused) {
  if (paused == FPaused) return;
  FPaused = paused;
  if (!FActive) return;
  if (paused) {
    FTimer.stop();
  } else {
    due();
  }
}

void AnimationPlayer::decodeNext() {
  if (!FReader || FBusy) return;
  FBusy = true;
  FPool.start([this, reader = FReader, generation = FGeneration, size = FSize] {
    TFrame frame;
    bool animated = true;
    {
      const std::lock_guard<std::mutex> lock(reader->Lock);
      if (!reader->Reader) {
        reader->Reader = std::make_unique<QImageReader>(reader->Path);
        reader->Reader->setAutoTransform(true);
        const QImageReader& r = *reader->Reader;
        animated = r.supportsAnimation() && r.imageCount() != 1;
        reader->LoopsLeft = r.loopCount() < 0 ? -1 : r.loopCount();
      }
      QImageReader& r = *reader->Reader;
      if (animated && !reader->Ended) {
        QImage image = r.read();
        if (image.isNull() && reader->Next > 1 && reader->LoopsLeft != 0) {
          // The end: from the start again, as often as the file asks.
          if (reader->LoopsLeft > 0) --reader->LoopsLeft;
          reader->Reader = std::make_unique<QImageReader>(reader->Path);
          reader->Reader->setAutoTransform(true);
          reader->Next = 0;
          image = reader->Reader->read();
        }
        // A frame of another size than the first is not shown: it would pass what the picture
        // was checked against.
        if (image.isNull() || image.size() != size) {
          reader->Ended = true;
        } else {
          frame.Index = reader->Next++;
          frame.Delay = FrameDelay(reader->Reader->nextImageDelay());
          if (image.format() != QImage::Format_RGB888) image.convertTo(QImage::Format_RGB888);
          frame.Image = std::move(image);
        }
      }
    }
    QMetaObject::invokeMethod(
        this,
        [this, generation, frame = std::move(frame), animated]() mutable {
          arrived(generation, std::move(frame), animated);
        },
        Qt::QueuedConnection);
  });
}

void AnimationPlayer::arrived(uint64_t generation, TFrame frame, bool animated) {
  FBusy = false;
  if (generation != FGeneration) {
    decodeNext();  // a newer animation was waiting for the worker
    return;
  }
  if (!animated || frame.Index < 0) {
    if (!FActive) FReader.reset();
    return;  // a still picture, or the last frame has been shown
  }
  if (frame.Index == 0 && !FActive) {
    // The frame shown already: its delay is the second frame's turn.
    FActive = true;
    emit started(FReader->Path);
    if (!FPaused) FTimer.start(frame.Delay);
    decodeNext();
    return;
  }
  FNext = std::move(frame);
  if (FDue) due();
}

void AnimationPlayer::due() {
  if (!FActive || FPaused) return;
  if (FNext.Index < 0) {
    FDue = true;  // shown as soon as it is decoded
    decodeNext();
    return;
  }
  FDue = false;
  TFrame frame = std::move(FNext);
  FNext = TFrame{};
  FShown = frame.Index;
  FTimer.start(frame.Delay);
  emit frameReady(frame.Index, frame.Image, frame.Delay);
  decodeNext();
}

}  // namespace qx::viewer
