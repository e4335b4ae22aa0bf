#pragma once

// Plays an animated picture (GIF, WebP, APNG) at its own frame timing. The frames are decoded
// on a worker, one ahead of the one shown; only finished frames cross to the player's thread,
// each when its turn comes. The first frame is the picture the window shows already.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <cstdint>
#include <memory>

namespace qx::viewer {

class AnimationPlayer : public QObject {
  Q_OBJECT

 public:
  explicit AnimationPlayer(QObject* parent = nullptr);
  // Waits for the frame being decoded.
  ~AnimationPlayer() override;

  // Plays the file when it is animated, its first frame (of that size) being shown now; stops
  // what played before. A still picture plays nothing.
  void start(const QString& path, const QSize& size);
  void stop();
  void setPaused(bool paused);
  bool paused() const { return FPaused; }
  // Whether an animation is loaded (playing or paused).
  bool active() const { return FActive; }
  // The index of the frame shown; 0 before the first change.
  int frameIndex() const { return FShown; }
  // Waits at most msecs for the worker; false when it still runs.
  bool stopAll(int msecs);

 signals:
  // The frame to show now, 24-bit, of the first frame's size, and how long it stays (ms).
  void frameReady(int index, const QImage& frame, int delayMs);
  // The file turned out to be animated (frames more than one).
  void started(const QString& path);

 private:
  struct TReader;
  struct TFrame {
    int Index = -1;
    QImage Image;
    int Delay = 0;
  };
  void decodeNext();
  void arrived(uint64_t generation, TFrame frame, bool animated);
  void due();

  QThreadPool FPool;
  QTimer FTimer;
  std::shared_ptr<TReader> FReader;
  uint64_t FGeneration = 0;
  QSize FSize;
  TFrame FNext;        // decoded, waiting for its turn
  bool FDue = false;   // its turn came before it was decoded
  bool FBusy = false;  // a frame is being decoded
  bool FPaused = false;
  bool FActive = false;
  int FShown = 0;
};

}  // namespace qx::viewer
