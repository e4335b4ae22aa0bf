#pragma once

#include <QColorSpace>
#include <QImage>
#include <QMainWindow>
#include <QPointF>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "qximageview/platform/graphics/Types.h"
#include "viewer/MemoryBudget.h"
#include "viewer/PictureLoader.h"

class QAction;
class QFrame;
class QLabel;
class QProgressBar;
class QTimer;
class QToolBar;
class QTransform;

namespace qx {
class ImageEffectWidget;
}

namespace qx::viewer {

class AnimationPlayer;
class EarlyRead;
class FolderWatch;

// The picture viewer's main window: one picture on the image view widget, the status bar that
// reads it out, the actions of the menus and the toolbar, the message bar for errors (never a
// dialog of its own, so nothing waits on the user).
class ViewerWindow : public QMainWindow {
  Q_OBJECT

 public:
  // decoder reads the files, on worker threads (the tests give one of their own).
  explicit ViewerWindow(QWidget* parent = nullptr, TDecoder decoder = DecodePictureFile);
  // A window that takes over the read begun before it (none: as the one above): opening that
  // file first shows it when that read ends, without reading it again.
  explicit ViewerWindow(std::unique_ptr<EarlyRead> early, QWidget* parent = nullptr);
  ~ViewerWindow() override;

  // Starts reading the picture in the file, superseding a read under way; the window names it
  // at once and shows it when it is read (loadFinished). When it cannot be read, the message
  // bar says why and the picture shown stays.
  void openFile(const QString& path);
  // Several files, browsed with Page Down and Page Up in the order given instead of their
  // folder's; the first opens. A single one is the same as openFile.
  void openFiles(const QStringList& paths);
  // The next or previous picture of the current file's folder in name order (or of the files
  // given), read as openFile reads; false at the end. Before the folder is listed, the step
  // waits for the listing.
  bool showNext();
  bool showPrevious();
  // Whether the picture shown is a reduced decode whose whole picture is still being read; the
  // readout, the crop, a save, rotate and flip, and the view's zooms (its gestures, keys and the
  // menu's, a fit larger than the reduced picture) wait for the whole picture.
  bool showingReduced() const { return FWholeSize.isValid(); }
  // The picture's size, also while a reduced decode of it is shown.
  QSize pictureSize() const;
  // The file being read to be shown; empty when none.
  QString loadingFile() const { return FLoadingFile; }
  bool isLoading() const { return !FLoadingFile.isEmpty() || FPendingSteps != 0; }
  // The loading indicator's text and whether the progress bar shows.
  QString loadingText() const;
  bool progressShown() const;
  // Stops every worker (reads, the folder's listing), waiting at most msecs; false when one
  // still runs.
  bool stopWorkers(int msecs);
  PictureLoader& loader() const { return *FLoader; }
  FolderWatch& folderWatch() const { return *FFolder; }
  AnimationPlayer& animation() const { return *FAnimation; }

  // The original's pixels under the crop selection (null when there is none), written to a file
  // of the format its suffix names or put on the clipboard. They are the pixels shown, tagged
  // sRGB; with the widget's colour management off, the file's own values with the file's own
  // colour space (sRGB when it had none Qt understands).
  QImage selectionPixels() const;
  // While a reduced decode is shown the save waits for the whole picture, and true says only
  // that it will be made then.
  bool saveSelection(const QString& path);
  void copySelection();

  ImageEffectWidget& imageWidget() const { return *FImage; }
  QString currentFile() const { return FCurrentFile; }
  // The message bar's text; empty while it is hidden.
  QString message() const;
  // The crop selection in the original's pixels; empty when there is none.
  TRect selectionInPicture() const { return FSelection; }

  // The status bar's fields.
  QString fileText() const;
  QString sizeText() const;
  QString zoomText() const;
  QString pointerText() const;
  QString selectionText() const;
  // The file's colour profile when it is not sRGB, or that it had one that was not understood;
  // empty otherwise.
  QString profileText() const;

  // The actions, for menus, toolbar and tests.
  QAction* openAction() const { return FOpen; }
  QAction* saveSelectionAction() const { return FSaveSelection; }
  QAction* copySelectionAction() const { return FCopySelection; }
  QAction* actualSizeAction() const { return FActualSize; }
  QAction* fitAction() const { return FFit; }
  QAction* keepAspectAction() const { return FKeepAspect; }
  QAction* cropModeAction() const { return FCropMode; }
  QAction* compoundAction() const { return FCompound; }
  QAction* nextAction() const { return FNext; }
  QAction* zoomInAction() const { return FZoomIn; }
  QAction* zoomOutAction() const { return FZoomOut; }
  QAction* enlargeAction() const { return FEnlarge; }
  QAction* pixelGridAction() const { return FPixelGrid; }
  QAction* smoothZoomOutAction() const { return FSmoothZoomOut; }
  QAction* keepZoomAction() const { return FKeepZoom; }
  QAction* fullScreenAction() const { return FFullScreen; }
  QAction* rotateLeftAction() const { return FRotateLeft; }
  QAction* rotateRightAction() const { return FRotateRight; }
  QAction* flipHorizontalAction() const { return FFlipHorizontal; }
  QAction* flipVerticalAction() const { return FFlipVertical; }
  QAction* pauseAction() const { return FPause; }
  QAction* previousAction() const { return FPrevious; }

 signals:
  // Each message as the message bar shows it.
  void messageShown(const QString& text);
  // A read asked for to be shown ended: shown (ok) or refused with its message.
  void loadFinished(const QString& path, bool ok);
  // The whole picture took the place of its reduced decode, or could not be read (ok false).
  void wholePictureShown(const QString& path, bool ok);

 public slots:
  void showMessage(const QString& text);
  void clearMessage();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Escape leaves full screen.
  void keyPressEvent(QKeyEvent* event) override;
  // The first frame carries the picture when its read has ended by then (see eventFilter).
  void showEvent(QShowEvent* event) override;

 private:
  friend class EarlyRead;
  void build();
  void createActions();
  void createMenusAndToolBar();
  void chooseFile();
  void chooseSaveFile();
  bool showNeighbour(int step);
  const QStringList* browsingList() const;
  QString neighbour(const QString& from, int step) const;
  void folderListed();
  void pictureLoaded(const QString& path, const TLoadedPicture& picture);
  void pictureRefined(const QString& path, const TLoadedPicture& picture);
  // Runs action now, or once the whole picture is in while a reduced decode is shown.
  void whenWhole(std::function<void()> action);
  bool deferUntilWhole(QEvent* event);
  void cancelWaitingBand();
  std::function<QSize(QSize)> shownSizeFor() const;
  void showProgress(const QString& path, qint64 done, qint64 total);
  void endLoading();
  void prefetchNeighbours();
  void restoreTitle();
  void resetView();
  void setFit(bool on);
  void setKeepAspect(bool on);
  struct TKeptZoom {
    double ScaleX = 1, ScaleY = 1;
    QPoint Scroll;
  };
  bool setPicture(const QImage& image);
  bool setPicture(const PreparedImage& picture);
  bool takePicture(const std::function<void()>& set);
  QSize fittedSize(bool enlarge) const;
  struct TReadShape;
  void updateReadShape();
  static QSize FittedSize(QSize picture, QSizeF area, bool keepAspect, bool enlarge);
  static QSize KeptSize(QSize picture, const TKeptZoom& keep);
  void zoomOriginalTo(const QSize& size, const QPoint& scroll);
  void fitView();
  std::optional<TKeptZoom> keptZoom() const;
  void placePicture(const std::optional<TKeptZoom>& keep);
  void editPicture(const QTransform& transform);
  void setFullScreen(bool on);
  void followView();
  void selectionChanged(const QRect& selection);
  void updatePointer();
  void updateStatus();
  void updateActions();

  ImageEffectWidget* FImage = nullptr;
  QFrame* FMessageBar = nullptr;
  QLabel* FMessageText = nullptr;
  QLabel *FFileLabel = nullptr, *FSizeLabel = nullptr, *FZoomLabel = nullptr,
         *FPointerLabel = nullptr, *FSelectionLabel = nullptr, *FProfileLabel = nullptr;
  QAction *FOpen = nullptr, *FSaveSelection = nullptr, *FCopySelection = nullptr, *FQuit = nullptr,
          *FActualSize = nullptr, *FFit = nullptr, *FKeepAspect = nullptr, *FCropMode = nullptr,
          *FCompound = nullptr, *FNext = nullptr, *FPrevious = nullptr, *FZoomIn = nullptr,
          *FZoomOut = nullptr, *FEnlarge = nullptr, *FPixelGrid = nullptr, *FKeepZoom = nullptr,
          *FSmoothZoomOut = nullptr, *FFullScreen = nullptr, *FRotateLeft = nullptr,
          *FRotateRight = nullptr, *FFlipHorizontal = nullptr, *FFlipVertical = nullptr,
          *FPause = nullptr;
  QToolBar* FToolBar = nullptr;

  PictureLoader* FLoader = nullptr;
  std::shared_ptr<TReadShape> FReadShape;  // shared with the reads under way
  FolderWatch* FFolder = nullptr;
  AnimationPlayer* FAnimation = nullptr;
  QLabel* FLoadingLabel = nullptr;
  QProgressBar* FProgress = nullptr;
  QTimer* FProgressDelay = nullptr;
  QStringList FGivenFiles;          // browsed instead of the folder when several were given
  QString FLoadingFile;             // being read to be shown
  int FPendingSteps = 0;            // Page Down / Up pressed before the folder was listed
  int FDirection = 1;               // the way the user last moved: read ahead that way first
  QString FCurrentFile;             // the picture shown
  QString FNavigationFile;          // the last file opened or tried: next and previous start there
  bool FKeepSelection = false;      // a failed save keeps the selection through an erase
  TRect FSelection;                 // in the original's pixels
  QString FProfileText;             // the profile field's text for the picture shown
  QColorSpace FPictureSpace;        // what the original's values are in
  std::optional<QPointF> FPointer;  // in the widget's coordinates, while over it
  bool FRefitPending = false;
  QSize FWholeSize;  // while a reduced decode is shown: the whole picture's size
  std::vector<std::function<void()>> FAfterWhole;  // what waits for the whole picture
  QString FWholeError;        // why the whole picture of the reduced one shown could not be read
  bool FBandWaiting = false;  // a zoom band released over the reduced picture waits for the whole
  bool FTracedPaint = false;
  bool FExposeWatched = false;
  QString FEarlyFile;  // the file of the read begun before the window, until a file is opened
  std::shared_ptr<TLoadedPicture> FEarlyResult;  // that read's, ended before its file was opened
};

// The first picture's read, begun before its window is built, which takes longer than the read:
// the window built with it takes the read over, and the picture is made ready for the window as
// it is once laid out (the read waits for that, as the picture cannot show before).
class EarlyRead {
 public:
  // Starts reading path, to be shown in a picture area of at most area device pixels: a JPEG
  // larger than that is decoded reduced only to a size that still covers it.
  EarlyRead(const QString& path, QSizeF area, TDecoder decoder = DecodePictureFile);
  // Ends the read when no window took it.
  ~EarlyRead();
  EarlyRead(const EarlyRead&) = delete;
  EarlyRead& operator=(const EarlyRead&) = delete;
  // The most the picture area of a window of that size (in its own pixels) can be, in device
  // pixels: the window less a line of text each for the menu bar and the status bar, at the
  // largest device pixel ratio of the screens.
  static QSizeF AreaAtMost(QSize window);
  // The file, as the window names it.
  const QString& path() const { return FPath; }

 private:
  friend class ViewerWindow;
  QString FPath;
  std::shared_ptr<ViewerWindow::TReadShape> FShape;
  std::unique_ptr<PictureLoader> FLoader;
};

}  // namespace qx::viewer
