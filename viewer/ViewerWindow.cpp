#include "viewer/ViewerWindow.h"

#include <qximageview/ImageEffectWidget.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QProgressBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "qximageview/platform/qt/QtConvert.h"
#include "viewer/AnimationPlayer.h"
#include "viewer/Crop.h"
#include "viewer/FileNames.h"
#include "viewer/FolderPictures.h"
#include "viewer/FolderWatch.h"
#include "viewer/PictureFile.h"
#include "viewer/Trace.h"

namespace qx::viewer {

namespace {

const QString kProgram = QStringLiteral("qximageview");

// 200, 61.6, 0.25: as few decimals as say the value.
QString Percent(double value) {
  const int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
  QString text = QString::number(value, 'f', decimals);
  if (text.contains(u'.')) {
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
  }
  return text + u'%';
}

QString ColourText(const QColor& c) {
  return QStringLiteral("#%1%2%3")
      .arg(c.red(), 2, 16, QChar(u'0'))
      .arg(c.green(), 2, 16, QChar(u'0'))
      .arg(c.blue(), 2, 16, QChar(u'0'))
      .toUpper();
}

// With QXIMAGEVIEW_TRACE_STATUS set, the pointer and selection fields' new texts also go to the
// standard error, a line each: what scripts and end-to-end tests read without looking at pixels.
void TraceStatus(const char* field, const QString& text) {
  static const bool on = qEnvironmentVariableIsSet("QXIMAGEVIEW_TRACE_STATUS");
  if (!on) return;
  std::fprintf(stderr, "status %s: %s\n", field, text.toUtf8().constData());
  std::fflush(stderr);
}

QIcon StandardIcon(QStyle::StandardPixmap pixmap) {
  return QApplication::style()->standardIcon(pixmap);
}

// The profile's own name. A profile made from primaries and a tone curve (PNG's cHRM and gAMA)
// has none, and Qt's writer names such a profile "Custom": both are named by their primaries
// where those are a known set.
QString ProfileName(const QColorSpace& space) {
  const QString own = space.description().trimmed();
  if (!own.isEmpty() && own != QLatin1String("Custom")) return own;
  switch (space.primaries()) {
    case QColorSpace::Primaries::AdobeRgb:
      return ViewerWindow::tr("Adobe RGB primaries");
    case QColorSpace::Primaries::DciP3D65:
      return ViewerWindow::tr("Display P3 primaries");
    case QColorSpace::Primaries::ProPhotoRgb:
      return ViewerWindow::tr("ProPhoto RGB primaries");
    case QColorSpace::Primaries::SRgb:
      return ViewerWindow::tr("sRGB primaries, another tone curve");
    default:
      return own.isEmpty() ? ViewerWindow::tr("Unnamed colour profile") : own;
  }
}

}  // namespace

// The status bar's fields: margins, and the file name's room in digits' widths.
constexpr int kFieldMargin = 6;
constexpr int kFileFieldChars = 28;

// Where the picture does not reach: sRGB 64, about a quarter of the way up in lightness.
const QColor kBackground(64, 64, 64);

// How long the first frame waits for a picture decoded and being made ready (awaitPreparing):
// the conversion and zoom of a photograph decoded reduced take 10 to 20 ms.
constexpr int kFirstFrameWaitMs = 40;

// A read that takes longer than this shows its progress.
constexpr int kProgressDelayMs = 500;

// How reads are made ready for the widget: its colour settings and the fit a picture opens at
// (placePicture), as the window last was. A read takes a copy of them under the lock once it
// has decoded, so that a window laid out meanwhile (as at launch) is the one it prepares for.
struct ViewerWindow::TReadShape {
  struct TValues {
    bool ColorManaged = true;
    QColor Background = Qt::white;
    bool Zoom = false;  // the fitted smooth zoom-out is made ahead
    QSizeF Area;        // the picture area, in device pixels
    bool KeepAspect = true;
    bool Enlarge = false;
  };
  // known false: the window is not laid out yet, and Get waits until it is (Set), or Release;
  // Colours waits only until the window is built (SetColours).
  explicit TReadShape(bool known = true) : Known(known), ColoursKnown(known) {}
  TValues Get() const { return Once(Known); }
  TValues Colours() const { return Once(ColoursKnown); }
  // The colour settings of a window built but not laid out: a read converts its picture for them
  // meanwhile, and waits for the layout only for its zoom.
  void SetColours(bool colorManaged, const QColor& background) {
    {
      const std::lock_guard<std::mutex> hold(Lock);
      Values.ColorManaged = colorManaged;
      Values.Background = background;
      ColoursKnown = true;
    }
    KnownNow.notify_all();
  }
  void Set(const TValues& values) {
    {
      const std::lock_guard<std::mutex> hold(Lock);
      Values = values;
      Known = ColoursKnown = true;
    }
    KnownNow.notify_all();
  }
  // Nothing waits any longer: the window is going, or never came.
  void Release() {
    {
      const std::lock_guard<std::mutex> hold(Lock);
      Known = ColoursKnown = true;
    }
    KnownNow.notify_all();
  }
  // What a read makes of the picture it decoded, on the reading thread. The zoom is fitted to
  // the area as it is once the picture is converted: a window still being laid out has had
  // that long to take its size.
  static PreparedImage Prepare(const QImage& image, const TReadShape& shape) {
    const TValues colours = shape.Colours();
    PreparedImage picture(image, colours.ColorManaged, colours.Background);
    TraceMark("converted for the view");
    const TValues v = shape.Get();
    if (v.Zoom) {
      const QSize fitted = FittedSize(image.size(), v.Area, v.KeepAspect, v.Enlarge);
      if (fitted.isValid() && fitted != image.size()) picture.prepareZoom(fitted);
    }
    return picture;
  }
  // A loader whose reads are made ready for the window as this gives it.
  static std::unique_ptr<PictureLoader> Loader(TDecoder decoder,
                                               const std::shared_ptr<TReadShape>& shape) {
    auto loader = std::make_unique<PictureLoader>(std::move(decoder), ViewerMemoryBudget());
    loader->setPrepare([shape](const QImage& image) { return TReadShape::Prepare(image, *shape); });
    return loader;
  }

  // The values once known is set, or Release.
  TValues Once(const bool& known) const {
    std::unique_lock<std::mutex> hold(Lock);
    // Bounded, so that no read can hang on a window that never comes.
    KnownNow.wait_for(hold, std::chrono::seconds(2), [&known] { return known; });
    return Values;
  }

  mutable std::mutex Lock;
  mutable std::condition_variable KnownNow;
  bool Known;
  bool ColoursKnown;
  TValues Values;
};

EarlyRead::EarlyRead(const QString& path, QSizeF area, TDecoder decoder)
    : FPath(QFileInfo(path).absoluteFilePath()),
      FShape(std::make_shared<ViewerWindow::TReadShape>(false)),
      FLoader(ViewerWindow::TReadShape::Loader(std::move(decoder), FShape)) {
  TraceMark("first read requested");
  // As the window shows a picture it opens: at most fitted, keeping its aspect.
  FLoader->load(FPath, [area](QSize picture) {
    return ViewerWindow::FittedSize(picture, area, true, false);
  });
}

EarlyRead::~EarlyRead() {
  if (FShape) FShape->Release();
}

QSizeF EarlyRead::AreaAtMost(QSize window) {
  const QFont font = QApplication::font();
  const QScreen* screen = QApplication::primaryScreen();
  const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96;
  const qreal line = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dpi / 72;
  const QSizeF area(window.width(), std::max<qreal>(1, window.height() - 2 * std::floor(line)));
  return area * qApp->devicePixelRatio();
}

ViewerWindow::ViewerWindow(QWidget* parent, TDecoder decoder) : QMainWindow(parent) {
  FReadShape = std::make_shared<TReadShape>();
  FLoader = TReadShape::Loader(std::move(decoder), FReadShape).release();
  build();
}

ViewerWindow::ViewerWindow(std::unique_ptr<EarlyRead> early, QWidget* parent)
    : QMainWindow(parent) {
  if (early) {
    // The window's now: the read made ready as the window sets them.
    FReadShape = std::move(early->FShape);
    FLoader = early->FLoader.release();
    FEarlyFile = early->FPath;
  } else {
    FReadShape = std::make_shared<TReadShape>();
    FLoader = TReadShape::Loader(DecodePictureFile, FReadShape).release();
  }
  build();
}

void ViewerWindow::build() {
  setWindowTitle(kProgram);
  FLoader->setParent(this);
  connect(FLoader, &PictureLoader::loaded, this, &ViewerWindow::pictureLoaded);
  connect(FLoader, &PictureLoader::progress, this, &ViewerWindow::showProgress);
  connect(FLoader, &PictureLoader::refined, this, &ViewerWindow::pictureRefined);
  FAnimation = new AnimationPlayer(this);
  connect(FAnimation, &AnimationPlayer::frameReady, this, [this](int, const QImage& frame, int) {
    // The next frame in place of the picture: the view stays as the user set it.
    FImage->replaceImage(frame);
    followView();
  });
  connect(FAnimation, &AnimationPlayer::started, this, [this] { updateActions(); });
  FFolder = new FolderWatch(this);
  connect(FFolder, &FolderWatch::listed, this, &ViewerWindow::folderListed);
  setAcceptDrops(true);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The message bar: errors stay in view until dismissed or the next picture opens, and never
  // wait for an answer.
  FMessageBar = new QFrame(central);
  FMessageBar->setObjectName(QStringLiteral("messageBar"));
  FMessageBar->setFrameShape(QFrame::StyledPanel);
  // Its colours come with its first message (see showMessage): a style sheet set now would be
  // polished into the start's first frame, where the bar is hidden.
  auto* barLayout = new QHBoxLayout(FMessageBar);
  barLayout->setContentsMargins(8, 4, 4, 4);
  FMessageText = new QLabel(FMessageBar);
  FMessageText->setWordWrap(true);
  FMessageText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* close = new QToolButton(FMessageBar);
  close->setAutoRaise(true);
  close->setIcon(StandardIcon(QStyle::SP_TitleBarCloseButton));
  close->setToolTip(tr("Dismiss"));
  connect(close, &QToolButton::clicked, this, &ViewerWindow::clearMessage);
  barLayout->addWidget(FMessageText, 1);
  barLayout->addWidget(close, 0, Qt::AlignTop);
  FMessageBar->hide();
  layout->addWidget(FMessageBar);

  FImage = new ImageEffectWidget(central);
  // The picture follows the pointer as it does in image viewers.
  FImage->setPanMode(ImageEffectWidget::GrabPan);
  FImage->setSmoothZoomOut(true);
  // A picture smaller than the window sits in its middle, on a neutral dark grey: with no hue it
  // tints none of the picture's colours by contrast, dark enough that the picture's own whites
  // are the brightest thing in view, and light enough that a dark picture's edges still show.
  FImage->setAlignment(Qt::AlignCenter);
  FImage->setBackgroundColor(kBackground);
  layout->addWidget(FImage, 1);
  setCentralWidget(central);

  FFileLabel = new QLabel(this);
  FSizeLabel = new QLabel(this);
  FZoomLabel = new QLabel(this);
  FPointerLabel = new QLabel(this);
  FSelectionLabel = new QLabel(this);
  FProfileLabel = new QLabel(this);
  FProfileLabel->setContentsMargins(kFieldMargin, 0, kFieldMargin, 0);
  // Each field as wide as its widest text, so that none moves when another's text changes.
  const auto widthOf = [this](const QString& sample) {
    return fontMetrics().horizontalAdvance(sample) + 2 * kFieldMargin;
  };
  FFileLabel->setFixedWidth(widthOf(QString(kFileFieldChars, u'0')));
  FSizeLabel->setFixedWidth(widthOf(QStringLiteral("00000 \u00d7 00000")));
  FZoomLabel->setFixedWidth(widthOf(QStringLiteral("0000% \u00d7 0000%")));
  FPointerLabel->setFixedWidth(widthOf(QStringLiteral("x 00000, y 00000  #DDDDDD")));
  FSelectionLabel->setFixedWidth(widthOf(tr("Selection %1, %2 \u2013 %3, %4 (%5 \u00d7 %6)")
                                             .arg(QStringLiteral("00000"))
                                             .arg(QStringLiteral("00000"))
                                             .arg(QStringLiteral("00000"))
                                             .arg(QStringLiteral("00000"))
                                             .arg(QStringLiteral("00000"))
                                             .arg(QStringLiteral("00000"))));
  bool first = true;
  for (QLabel* label : {FFileLabel, FSizeLabel, FZoomLabel, FPointerLabel, FSelectionLabel}) {
    if (!first) {
      auto* line = new QFrame(this);
      line->setFrameShape(QFrame::VLine);
      line->setFrameShadow(QFrame::Sunken);
      statusBar()->addWidget(line);
    }
    first = false;
    label->setContentsMargins(kFieldMargin, 0, kFieldMargin, 0);
    statusBar()->addWidget(label);
  }
  // Last and taking the room left, so that its long texts move no other field.
  statusBar()->addWidget(FProfileLabel, 1);
  FLoadingLabel = new QLabel(this);
  FLoadingLabel->setContentsMargins(6, 0, 6, 0);
  FLoadingLabel->hide();
  statusBar()->addPermanentWidget(FLoadingLabel);
  FProgress = new QProgressBar(this);
  FProgress->setMaximumWidth(160);
  FProgress->setTextVisible(false);
  FProgress->hide();
  statusBar()->addPermanentWidget(FProgress);
  FProgressDelay = new QTimer(this);
  FProgressDelay->setSingleShot(true);
  FProgressDelay->setInterval(kProgressDelayMs);
  connect(FProgressDelay, &QTimer::timeout, this, [this] {
    if (FLoadingFile.isEmpty()) return;
    // Busy until the reader tells how far it is.
    if (FProgress->maximum() == 100 && FProgress->value() < 0) FProgress->setRange(0, 0);
    FProgress->show();
  });

  createActions();
  createMenusAndToolBar();

  connect(FImage, &ImageEffectWidget::viewChanged, this, &ViewerWindow::followView);
  connect(FImage, &ImageEffectWidget::selectionChanged, this, &ViewerWindow::selectionChanged);
  connect(FImage, &ImageEffectWidget::errorOccurred, this, &ViewerWindow::showMessage);
  connect(FImage, &ImageEffectWidget::cropModeChanged, this, [this](bool on) {
    const QSignalBlocker block(FCropMode);
    FCropMode->setChecked(on);
    updateActions();
  });
  FImage->installEventFilter(this);
  followView();
  updateActions();
  // A read under way converts its picture for the view now, before the window is laid out.
  FReadShape->SetColours(FImage->colorManaged(), FImage->backgroundColor());
}

ViewerWindow::~ViewerWindow() {
  // The workers report to the loader and the folder's watch: they end first.
  stopWorkers(-1);
}

bool ViewerWindow::stopWorkers(int msecs) {
  FReadShape->Release();
  const bool reads = FLoader->stopAll(msecs);
  const bool listing = FFolder->stop(msecs);
  const bool frames = FAnimation->stopAll(msecs);
  return reads && listing && frames;
}

void ViewerWindow::createActions() {
  FOpen = new QAction(StandardIcon(QStyle::SP_DialogOpenButton), tr("&Open..."), this);
  FOpen->setShortcut(QKeySequence::Open);
  FOpen->setToolTip(tr("Open a picture (Ctrl+O)"));
  connect(FOpen, &QAction::triggered, this, &ViewerWindow::chooseFile);

  FSaveSelection =
      new QAction(StandardIcon(QStyle::SP_DialogSaveButton), tr("&Save selection as..."), this);
  FSaveSelection->setShortcut(QKeySequence::Save);
  FSaveSelection->setToolTip(tr("Save the selected pixels of the picture as PNG, JPEG or BMP"));
  connect(FSaveSelection, &QAction::triggered, this,
          [this] { whenWhole([this] { chooseSaveFile(); }); });

  FCopySelection = new QAction(tr("&Copy selection"), this);
  FCopySelection->setShortcut(QKeySequence::Copy);
  FCopySelection->setToolTip(tr("Copy the selected pixels of the picture (Ctrl+C)"));
  connect(FCopySelection, &QAction::triggered, this,
          [this] { whenWhole([this] { copySelection(); }); });

  FQuit = new QAction(tr("&Quit"), this);
  FQuit->setShortcut(QKeySequence::Quit);
  connect(FQuit, &QAction::triggered, this, &QWidget::close);

  FActualSize = new QAction(tr("&Actual size"), this);
  FActualSize->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_0), QKeySequence(Qt::Key_1)});
  FActualSize->setToolTip(tr("The picture at 100 %, from its top-left corner (reset)"));
  connect(FActualSize, &QAction::triggered, this, [this] {
    setFit(false);
    whenWhole([this] { resetView(); });
  });

  FZoomIn = new QAction(tr("Zoom &in"), this);
  FZoomIn->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal),
                         QKeySequence(QKeySequence::ZoomIn)});
  FZoomIn->setToolTip(tr("Twice as large, about the centre (+)"));
  connect(FZoomIn, &QAction::triggered, this, [this] {
    setFit(false);
    whenWhole([this] { FImage->zoomIn(); });
  });
  FZoomOut = new QAction(tr("Zoom &out"), this);
  FZoomOut->setShortcuts({QKeySequence(Qt::Key_Minus), QKeySequence(QKeySequence::ZoomOut)});
  FZoomOut->setToolTip(tr("Half as large, about the centre (-)"));
  connect(FZoomOut, &QAction::triggered, this, [this] {
    setFit(false);
    // After a zoom in waiting for the whole picture, in the order pressed.
    whenWhole([this] { FImage->zoomOut(); });
  });

  FEnlarge = new QAction(tr("&Enlarge small pictures"), this);
  FEnlarge->setCheckable(true);
  FEnlarge->setShortcut(QKeySequence(Qt::Key_E));
  FEnlarge->setToolTip(tr("Fit also makes pictures smaller than the window larger (E)"));
  connect(FEnlarge, &QAction::toggled, this, [this] {
    if (FFit->isChecked()) fitView();
  });

  FPixelGrid = new QAction(tr("Pixel &grid"), this);
  FPixelGrid->setCheckable(true);
  FPixelGrid->setShortcut(QKeySequence(Qt::Key_G));
  FPixelGrid->setToolTip(tr("Lines between the picture's pixels when they are shown large (G)"));
  connect(FPixelGrid, &QAction::toggled, FImage, &ImageEffectWidget::setPixelGrid);

  FSmoothZoomOut = new QAction(tr("&Smooth zoom-out"), this);
  FSmoothZoomOut->setCheckable(true);
  FSmoothZoomOut->setChecked(FImage->smoothZoomOut());
  FSmoothZoomOut->setShortcut(QKeySequence(Qt::Key_S));
  FSmoothZoomOut->setToolTip(
      tr("A reduced picture averages the pixels it covers rather than picking one (S)"));
  connect(FSmoothZoomOut, &QAction::toggled, FImage, &ImageEffectWidget::setSmoothZoomOut);

  FKeepZoom = new QAction(tr("&Keep zoom between pictures"), this);
  FKeepZoom->setCheckable(true);
  FKeepZoom->setShortcut(QKeySequence(Qt::Key_K));
  FKeepZoom->setToolTip(tr("The next picture opens at the zoom and position of this one (K)"));

  FFullScreen = new QAction(tr("F&ull screen"), this);
  FFullScreen->setCheckable(true);
  FFullScreen->setShortcut(QKeySequence(Qt::Key_F11));
  FFullScreen->setToolTip(tr("The picture on the whole screen (F11; Escape leaves)"));
  connect(FFullScreen, &QAction::toggled, this, &ViewerWindow::setFullScreen);

  FPause = new QAction(tr("&Pause animation"), this);
  FPause->setCheckable(true);
  FPause->setShortcut(QKeySequence(Qt::Key_P));
  FPause->setToolTip(tr("Stops an animated picture at its frame, or plays it on (P)"));
  connect(FPause, &QAction::toggled, FAnimation, &AnimationPlayer::setPaused);

  FRotateLeft = new QAction(tr("Rotate &left"), this);
  FRotateLeft->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  connect(FRotateLeft, &QAction::triggered, this,
          [this] { whenWhole([this] { editPicture(QTransform().rotate(-90)); }); });
  FRotateRight = new QAction(tr("Rotate &right"), this);
  FRotateRight->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  connect(FRotateRight, &QAction::triggered, this,
          [this] { whenWhole([this] { editPicture(QTransform().rotate(90)); }); });
  FFlipHorizontal = new QAction(tr("Flip &horizontally"), this);
  FFlipHorizontal->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  connect(FFlipHorizontal, &QAction::triggered, this,
          [this] { whenWhole([this] { editPicture(QTransform().scale(-1, 1)); }); });
  FFlipVertical = new QAction(tr("Flip &vertically"), this);
  FFlipVertical->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
  connect(FFlipVertical, &QAction::triggered, this,
          [this] { whenWhole([this] { editPicture(QTransform().scale(1, -1)); }); });

  FFit = new QAction(tr("&Fit to window"), this);
  FFit->setCheckable(true);
  FFit->setShortcut(QKeySequence(Qt::Key_F));
  FFit->setToolTip(tr("The whole picture in the window"));
  connect(FFit, &QAction::toggled, this, [this](bool on) {
    setFit(on);
    if (on) fitView();
  });

  FKeepAspect = new QAction(tr("&Keep aspect"), this);
  FKeepAspect->setCheckable(true);
  FKeepAspect->setChecked(true);
  FKeepAspect->setToolTip(tr("Zoom both axes alike"));
  connect(FKeepAspect, &QAction::toggled, this, &ViewerWindow::setKeepAspect);

  FCropMode = new QAction(tr("C&rop mode"), this);
  FCropMode->setCheckable(true);
  FCropMode->setShortcut(QKeySequence(Qt::Key_C));
  FCropMode->setToolTip(tr("A right drag selects pixels to save or copy instead of zooming"));
  connect(FCropMode, &QAction::toggled, this, [this](bool on) {
    FImage->setCropMode(on);
    updateActions();
  });

  FCompound = new QAction(tr("Zoom from the &zoomed picture"), this);
  FCompound->setCheckable(true);
  FCompound->setToolTip(tr("Each zoom resizes the picture shown rather than the original"));
  connect(FCompound, &QAction::toggled, this,
          [this](bool on) { FImage->setUseOriginalBitmap(!on); });

  FNext = new QAction(StandardIcon(QStyle::SP_ArrowForward), tr("&Next picture"), this);
  FNext->setShortcut(QKeySequence(Qt::Key_PageDown));
  FNext->setToolTip(tr("The next picture of the folder (Page Down)"));
  connect(FNext, &QAction::triggered, this, &ViewerWindow::showNext);

  FPrevious = new QAction(StandardIcon(QStyle::SP_ArrowBack), tr("&Previous picture"), this);
  FPrevious->setShortcut(QKeySequence(Qt::Key_PageUp));
  FPrevious->setToolTip(tr("The previous picture of the folder (Page Up)"));
  connect(FPrevious, &QAction::triggered, this, &ViewerWindow::showPrevious);

  // Short names for the toolbar.
  const std::pair<QAction*, QString> short_names[] = {{FOpen, tr("Open")},
                                                      {FSaveSelection, tr("Save crop")},
                                                      {FCopySelection, tr("Copy crop")},
                                                      {FActualSize, tr("1:1")},
                                                      {FFit, tr("Fit")},
                                                      {FKeepAspect, tr("Aspect")},
                                                      {FCropMode, tr("Crop")},
                                                      {FNext, tr("Next")},
                                                      {FPrevious, tr("Previous")}};
  for (const auto& [action, text] : short_names) action->setIconText(text);
}

void ViewerWindow::createMenusAndToolBar() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(FOpen);
  file->addAction(FSaveSelection);
  file->addSeparator();
  file->addAction(FQuit);
  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  edit->addAction(FCopySelection);
  edit->addSeparator();
  edit->addAction(FRotateLeft);
  edit->addAction(FRotateRight);
  edit->addAction(FFlipHorizontal);
  edit->addAction(FFlipVertical);
  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->addAction(FZoomIn);
  view->addAction(FZoomOut);
  view->addAction(FActualSize);
  view->addAction(FFit);
  view->addAction(FEnlarge);
  view->addAction(FKeepAspect);
  view->addSeparator();
  view->addAction(FPixelGrid);
  view->addAction(FSmoothZoomOut);
  view->addAction(FKeepZoom);
  view->addAction(FCropMode);
  view->addAction(FCompound);
  view->addAction(FFullScreen);
  view->addAction(FPause);
  view->addSeparator();
  view->addAction(FPrevious);
  view->addAction(FNext);

  // The shortcuts work also in full screen, with the menu bar hidden.
  for (QMenu* menu : {file, edit, view}) addActions(menu->actions());

  QToolBar* tools = addToolBar(tr("Tools"));
  FToolBar = tools;
  tools->setObjectName(QStringLiteral("tools"));
  tools->setMovable(false);
  tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tools->addAction(FOpen);
  tools->addAction(FPrevious);
  tools->addAction(FNext);
  tools->addSeparator();
  tools->addAction(FActualSize);
  tools->addAction(FFit);
  tools->addAction(FKeepAspect);
  tools->addSeparator();
  tools->addAction(FCropMode);
  tools->addAction(FSaveSelection);
  tools->addAction(FCopySelection);
}

void ViewerWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (QWindow* window = windowHandle(); window && !FExposeWatched) {
    FExposeWatched = true;
    window->installEventFilter(this);
  }
}

bool ViewerWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose) {
    // A read that ended while the window was being mapped is shown in the first frame, rather
    // than after a frame without it.
    watched->removeEventFilter(this);
    // One already decoded and being made ready (for the window as laid out now) is waited for
    // a little: drawn in the first frame, it needs no second one, which would wait for the X
    // server to take the first.
    updateReadShape();
    FLoader->awaitPreparing(kFirstFrameWaitMs);
    QCoreApplication::sendPostedEvents(FLoader, QEvent::MetaCall);
    return false;
  }
  if (watched != FImage) return QMainWindow::eventFilter(watched, event);
  if (event->type() != QEvent::MouseMove && deferUntilWhole(event)) return true;
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // The position the widget acts on: the device pixel under the pointer.
      FPointer = FImage->pointerPosition(*static_cast<QMouseEvent*>(event));
      // A press erases the selection, kept or not.
      if (event->type() != QEvent::MouseMove) FKeepSelection = false;
      updatePointer();
      // A band waiting for the whole picture stays where it was released.
      if (FBandWaiting) return true;
      break;
    case QEvent::Leave:
      FPointer.reset();
      updatePointer();
      break;
    case QEvent::Paint:
      if (Tracing() && !FImage->imageSize().isEmpty() && !FTracedPaint) {
        FTracedPaint = true;
        TraceMark("first paint with a picture");
      }
      break;
    case QEvent::Resize:
      // Once the widget has taken its new size.
      QTimer::singleShot(0, this, [this] { updateReadShape(); });
      if (FFit->isChecked() && !FRefitPending) {
        // A fitted picture follows the window, once its size has settled.
        FRefitPending = true;
        QTimer::singleShot(0, this, [this] {
          FRefitPending = false;
          if (FFit->isChecked()) fitView();
        });
      }
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

void ViewerWindow::openFile(const QString& path) {
  const QString absolute = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
  FNavigationFile = absolute;
  if (!FGivenFiles.contains(absolute)) {
    FGivenFiles.clear();
    if (!absolute.isEmpty()) FFolder->setFolder(QFileInfo(absolute).absolutePath());
  }
  if (absolute.isEmpty()) {
    FEarlyFile.clear();
    FEarlyResult.reset();
    FLoader->cancel();
    FLoadingFile.clear();
    pictureLoaded(absolute, LoadPicture(absolute));
    return;
  }
  // Named at once; the picture shown stays until the new one is read.
  FLoadingFile = absolute;
  const QString name = DisplayFileName(QFileInfo(absolute).fileName());
  setWindowTitle(QStringLiteral("%1 \u2014 %2").arg(name, kProgram));
  FLoadingLabel->setText(tr("Loading %1\u2026").arg(name));
  FLoadingLabel->show();
  FProgress->hide();
  FProgress->setRange(0, 100);
  FProgress->setValue(-1);
  FProgressDelay->start();
  updateActions();
  cancelWaitingBand();
  FAfterWhole.clear();
  updateReadShape();
  // The read begun before the window was built is the one asked for: it goes on, or its
  // result is shown now.
  const bool early = absolute == FEarlyFile;
  const std::shared_ptr<TLoadedPicture> result = std::move(FEarlyResult);
  FEarlyFile.clear();
  FEarlyResult.reset();
  if (early && result)
    pictureLoaded(absolute, *result);
  else if (!early || !FLoader->loading(absolute))
    FLoader->load(absolute, shownSizeFor());
}

void ViewerWindow::openFiles(const QStringList& paths) {
  if (paths.isEmpty()) return;
  QStringList absolute;
  for (const QString& path : paths) absolute.push_back(QFileInfo(path).absoluteFilePath());
  FGivenFiles = absolute.size() > 1 ? absolute : QStringList();
  openFile(absolute.front());
}

void ViewerWindow::endLoading() {
  FLoadingFile.clear();
  FProgressDelay->stop();
  FLoadingLabel->hide();
  FProgress->hide();
}

QString ViewerWindow::loadingText() const {
  return FLoadingLabel->isHidden() ? QString() : FLoadingLabel->text();
}

bool ViewerWindow::progressShown() const {
  return !FProgress->isHidden();
}

void ViewerWindow::showProgress(const QString& path, qint64 done, qint64 total) {
  if (path != FLoadingFile || total <= 0) return;
  FProgress->setRange(0, 100);
  FProgress->setValue(static_cast<int>(std::clamp<qint64>(done * 100 / total, 0, 100)));
}

void ViewerWindow::restoreTitle() {
  setWindowTitle(FCurrentFile.isEmpty()
                     ? kProgram
                     : QStringLiteral("%1 \u2014 %2")
                           .arg(DisplayFileName(QFileInfo(FCurrentFile).fileName()), kProgram));
}

namespace {

// What the window shows of a picture; the bytes held against the budget stay the loader's.
TLoadedPicture ShownPart(const TLoadedPicture& picture) {
  TLoadedPicture out;
  out.Image = picture.Image;
  out.Error = picture.Error;
  out.ClaimedSize = picture.ClaimedSize;
  out.Prepared = picture.Prepared;
  out.Reduction = picture.Reduction;
  out.ProfileNotUnderstood = picture.ProfileNotUnderstood;
  return out;
}

}  // namespace

void ViewerWindow::pictureLoaded(const QString& path, const TLoadedPicture& picture) {
  // The read begun before the window ended before its file was opened: it is shown then.
  if (FLoadingFile.isEmpty() && !FEarlyFile.isEmpty() && path == FEarlyFile) {
    FEarlyResult = std::make_shared<TLoadedPicture>(ShownPart(picture));
    return;
  }
  // The reduced picture's whole one, read again after another request stopped its read.
  if (FLoadingFile.isEmpty() && path == FCurrentFile && showingReduced() && picture.Ok() &&
      !picture.Reduced()) {
    pictureRefined(path, picture);
    return;
  }
  if (path != FLoadingFile && !path.isEmpty()) return;
  endLoading();
  if (!picture.Ok()) {
    // The reduced picture still shown gets its whole picture, whose read the request stopped.
    if (showingReduced()) FLoader->load(FCurrentFile);
    showMessage(picture.Error);
    restoreTitle();
    updateActions();
    emit loadFinished(path, false);
    return;
  }
  // The zoom kept from the picture before, as scales of its sides.
  const std::optional<TKeptZoom> keep = keptZoom();
  const QSize wholeBefore = FWholeSize;
  FWholeSize = picture.Reduced() ? picture.ClaimedSize : QSize();
  FWholeError.clear();
  if (!(picture.Prepared ? setPicture(*picture.Prepared) : setPicture(picture.Image))) {
    FWholeSize = wholeBefore;
    restoreTitle();
    updateActions();
    emit loadFinished(path, false);
    return;
  }
  FCurrentFile = path;
  TraceMark("picture set in the view");
  const QColorSpace fileSpace = FImage->pictureColorSpace();
  const bool converted = FImage->pictureColorConverted();
  FPictureSpace = converted || !fileSpace.isValid() ? QColorSpace(QColorSpace::SRgb) : fileSpace;
  if (picture.ProfileNotUnderstood)
    FProfileText = tr("Colour profile not understood; shown as sRGB");
  else if (!ConvertsToSrgb(fileSpace))
    FProfileText.clear();
  else if (converted)
    FProfileText = ProfileName(fileSpace);
  else
    FProfileText = tr("%1, shown unconverted").arg(ProfileName(fileSpace));
  FSelection = TRect{};
  FKeepSelection = false;
  clearMessage();
  restoreTitle();
  placePicture(keep);
  {
    const QSignalBlocker block(FPause);
    FPause->setChecked(false);
  }
  FAnimation->start(path, picture.Prepared ? picture.Prepared->size() : picture.Image.size());
  updateStatus();
  updateActions();
  TraceMark("picture placed");
  emit loadFinished(path, true);
  // A reduced picture's whole read goes first; reading ahead follows it.
  if (!showingReduced()) prefetchNeighbours();
}

void ViewerWindow::pictureRefined(const QString& path, const TLoadedPicture& picture) {
  // The whole picture in place of the reduced one kept for the file not yet opened.
  if (FEarlyResult && path == FEarlyFile && picture.Ok()) {
    FEarlyResult = std::make_shared<TLoadedPicture>(ShownPart(picture));
    return;
  }
  if (path != FCurrentFile || !showingReduced() || !FLoadingFile.isEmpty()) return;
  FLoadingLabel->hide();
  std::vector<std::function<void()>> waiting;
  waiting.swap(FAfterWhole);
  if (!picture.Ok()) {
    // The reduced picture stays in view; what waited for the whole one cannot be done.
    cancelWaitingBand();
    FWholeError = picture.Error;
    showMessage(picture.Error);
    emit wholePictureShown(path, false);
    return;
  }
  // The same view on screen, from the whole picture's pixels; a selection stays where it is.
  const TRect selection = FSelection;
  QString refused;
  const QMetaObject::Connection watch =
      connect(FImage, &ImageEffectWidget::errorOccurred, this,
              [&refused](const QString& text) { refused = text; });
  if (picture.Prepared)
    FImage->refineImage(*picture.Prepared);
  else
    FImage->refineImage(picture.Image);
  disconnect(watch);
  FSelection = selection;
  if (FImage->imageSize() != (picture.Prepared ? picture.Prepared->size() : picture.Image.size())) {
    // No room for it in the view: the reduced picture stays, and says why.
    FWholeError = OpenError(path, refused.isEmpty() ? tr("The view could not take it") : refused);
    showMessage(FWholeError);
    emit wholePictureShown(path, false);
    return;
  }
  FWholeSize = QSize();
  if (const QRect band = FImage->selection(); !band.isNull()) selectionChanged(band);
  followView();
  updateActions();
  emit wholePictureShown(path, true);
  for (const std::function<void()>& action : waiting) action();
  prefetchNeighbours();
}

void ViewerWindow::whenWhole(std::function<void()> action) {
  if (!showingReduced()) {
    action();
    return;
  }
  if (!FWholeError.isEmpty()) {
    showMessage(FWholeError);
    return;
  }
  FAfterWhole.push_back(std::move(action));
  // The indicator's relayout repaints the view, which erases the band: the selection stays for
  // what waits, until a press in the view.
  if (!FSelection.IsEmpty()) FKeepSelection = true;
  FLoadingLabel->setText(tr("Reading the whole picture\u2026"));
  FLoadingLabel->show();
}

// While a reduced decode is shown, the view's own zooms and its reset wait for the whole
// picture and are then made as the same gesture makes them on it: the wheel, a pinch, the keys,
// a double-click or a press on the corner square (the reset), the history's steps and a zoom
// band's release. A band, the widget's fit, a reset and a step of the history are sized from the
// original, which the reduced picture is not, and the wheel's, the pinch's and the keys' zooms
// would round their sizes and their anchor on the reduced picture's coarser grid: none is made
// from the reduced pixels.
bool ViewerWindow::deferUntilWhole(QEvent* event) {
  if (!showingReduced()) return false;
  switch (event->type()) {
    case QEvent::Wheel: {
      const auto* wheel = static_cast<QWheelEvent*>(event);
      // At the device pixel the widget took it at, which a copy's rounded position may not be.
      const QPointF at = FImage->pointerPosition(*wheel);
      auto copy = std::make_shared<QWheelEvent>(
          at, FImage->mapToGlobal(at), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
          wheel->modifiers(), wheel->phase(), wheel->inverted());
      whenWhole([this, copy] { QCoreApplication::sendEvent(FImage, copy.get()); });
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const QPointF at = FImage->pointerPosition(*mouse);
      const QRectF area = FImage->pictureAreaF();
      const bool history =
          mouse->button() == Qt::BackButton || mouse->button() == Qt::ForwardButton;
      const bool corner = FImage->showBorder() && at.x() >= area.right() && at.y() >= area.bottom();
      const bool band = event->type() == QEvent::MouseButtonRelease &&
                        mouse->button() == Qt::RightButton &&
                        FImage->view().MouseMode() == mmZoomBand;
      if (event->type() == QEvent::MouseButtonRelease && !band) return FBandWaiting;
      if (event->type() == QEvent::MouseButtonPress && !history && !corner) return FBandWaiting;
      auto copy =
          std::make_shared<QMouseEvent>(event->type(), at, FImage->mapToGlobal(at), mouse->button(),
                                        mouse->buttons(), mouse->modifiers());
      if (band) {
        // The band stays on the screen, its gesture open, until its release is made on the
        // whole picture; the view takes no other gesture meanwhile.
        FBandWaiting = true;
        whenWhole([this, copy] {
          if (!FBandWaiting) return;  // ended without zooming meanwhile
          FBandWaiting = false;
          QCoreApplication::sendEvent(FImage, copy.get());
        });
        // A whole picture known not to come is waited for by nothing.
        if (!FWholeError.isEmpty()) cancelWaitingBand();
      } else {
        whenWhole([this, copy] { QCoreApplication::sendEvent(FImage, copy.get()); });
      }
      return true;
    }
    case QEvent::NativeGesture: {
      if (static_cast<QNativeGestureEvent*>(event)->gestureType() != Qt::ZoomNativeGesture)
        return false;
      std::shared_ptr<QEvent> copy(event->clone());
      whenWhole([this, copy] { QCoreApplication::sendEvent(FImage, copy.get()); });
      return true;
    }
    case QEvent::KeyPress: {
      const auto* keyEvent = static_cast<QKeyEvent*>(event);
      const int key = keyEvent->key();
      if (key == Qt::Key_Escape) {
        // Ends a waiting band, as it ends one being drawn.
        FBandWaiting = false;
        return false;
      }
      const bool step = (keyEvent->modifiers() & Qt::AltModifier) &&
                        (key == Qt::Key_Left || key == Qt::Key_Right);
      if (!step && key != Qt::Key_Plus && key != Qt::Key_Equal && key != Qt::Key_Minus &&
          key != Qt::Key_0 && key != Qt::Key_Home && key != Qt::Key_F)
        return false;
      std::shared_ptr<QEvent> copy(event->clone());
      whenWhole([this, copy] { QCoreApplication::sendEvent(FImage, copy.get()); });
      return true;
    }
    default:
      return false;
  }
}

// A band whose zoom waits for a whole picture that will not come ends without zooming.
void ViewerWindow::cancelWaitingBand() {
  if (!FBandWaiting) return;
  FBandWaiting = false;
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(FImage, &escape);
}

// The display size placePicture will give a picture of that size in the view as it is now.
std::function<QSize(QSize)> ViewerWindow::shownSizeFor() const {
  const QSizeF area = FImage->pictureAreaF().size() * FImage->devicePixelScale();
  const bool keepAspect = FKeepAspect->isChecked();
  const bool enlarge = FFit->isChecked() && FEnlarge->isChecked();
  const std::optional<TKeptZoom> keep = keptZoom();
  return [area, keepAspect, enlarge, keep](QSize picture) {
    return keep ? KeptSize(picture, *keep) : FittedSize(picture, area, keepAspect, enlarge);
  };
}

QSize ViewerWindow::pictureSize() const {
  return showingReduced() ? FWholeSize : FImage->imageSize();
}

bool ViewerWindow::showNext() {
  return showNeighbour(1);
}

bool ViewerWindow::showPrevious() {
  return showNeighbour(-1);
}

const QStringList* ViewerWindow::browsingList() const {
  if (!FGivenFiles.isEmpty()) return &FGivenFiles;
  return FFolder->ready() ? &FFolder->pictures() : nullptr;
}

// The files given are browsed by their place in the list, the folder by name.
QString ViewerWindow::neighbour(const QString& from, int step) const {
  if (!FGivenFiles.isEmpty()) {
    const qsizetype at = FGivenFiles.indexOf(from) + step;
    return at >= 0 && at < FGivenFiles.size() && FGivenFiles.contains(from) ? FGivenFiles[at]
                                                                            : QString();
  }
  return FFolder->ready() ? NeighbourIn(FFolder->pictures(), from, step) : QString();
}

bool ViewerWindow::showNeighbour(int step) {
  const QString from = FNavigationFile.isEmpty() ? FCurrentFile : FNavigationFile;
  if (from.isEmpty()) return false;
  FDirection = step;
  if (!browsingList()) {
    // Counted until the listing is in; the opened picture is not held up by it.
    FPendingSteps += step;
    updateActions();
    return true;
  }
  const QString next = neighbour(from, step);
  if (next.isEmpty()) {
    statusBar()->showMessage(
        step > 0 ? tr("No next picture in this folder") : tr("No previous picture in this folder"),
        3000);
    return false;
  }
  // Each press moves on at once: a press while a picture is read supersedes it, so holding the
  // key passes pictures instead of reading every one.
  openFile(next);
  return true;
}

void ViewerWindow::folderListed() {
  if (FPendingSteps != 0) {
    const int steps = FPendingSteps;
    FPendingSteps = 0;
    QString at = FNavigationFile.isEmpty() ? FCurrentFile : FNavigationFile;
    const int step = steps > 0 ? 1 : -1;
    for (int i = 0; i != steps; i += step) {
      const QString next = neighbour(at, step);
      if (next.isEmpty()) break;
      at = next;
    }
    if (at != FNavigationFile && at != FCurrentFile) {
      openFile(at);
      return;
    }
    updateActions();
  }
  if (FLoadingFile.isEmpty()) prefetchNeighbours();
}

// The neighbours of the picture shown are read ahead, the one the user is moving to first.
void ViewerWindow::prefetchNeighbours() {
  if (FCurrentFile.isEmpty() || !browsingList()) return;
  QStringList ahead;
  for (const int step : {FDirection, -FDirection})
    if (const QString path = neighbour(FCurrentFile, step); !path.isEmpty()) ahead.push_back(path);
  updateReadShape();
  FLoader->prefetch(ahead, shownSizeFor());
}

void ViewerWindow::chooseFile() {
  const QString start =
      FCurrentFile.isEmpty() ? QDir::currentPath() : QFileInfo(FCurrentFile).path();
  QStringList patterns;
  for (const QString& suffix : ReadableSuffixes()) patterns << QStringLiteral("*.") + suffix;
  const QString path = QFileDialog::getOpenFileName(
      this, tr("Open picture"), start, tr("Pictures (%1);;All files (*)").arg(patterns.join(u' ')));
  if (!path.isEmpty()) openFile(path);
}

void ViewerWindow::chooseSaveFile() {
  if (FSelection.IsEmpty()) return;
  const QFileInfo current(FCurrentFile);
  const QString suggested =
      QDir(current.path()).filePath(current.completeBaseName() + QStringLiteral("-crop.png"));
  const QString path =
      QFileDialog::getSaveFileName(this, tr("Save selection as"), suggested,
                                   tr("PNG (*.png);;JPEG (*.jpg *.jpeg);;BMP (*.bmp)"));
  if (!path.isEmpty()) saveSelection(path);
}

QImage ViewerWindow::selectionPixels() const {
  if (FSelection.IsEmpty() || showingReduced()) return QImage();
  QImage pixels = ToQImage(*FImage->view().Bitmap(), FSelection);
  // Tagged, so that a program that manages colour shows them as the viewer did.
  if (!pixels.isNull()) pixels.setColorSpace(FPictureSpace);
  return pixels;
}

bool ViewerWindow::saveSelection(const QString& path) {
  if (showingReduced() && !FSelection.IsEmpty()) {
    whenWhole([this, path] { saveSelection(path); });
    return true;
  }
  const QImage pixels = selectionPixels();
  if (pixels.isNull()) {
    showMessage(tr("Nothing is selected: draw a selection with the right button in crop mode"));
    return false;
  }
  const QString error = SavePicture(pixels, path);
  if (!error.isEmpty()) {
    FKeepSelection = true;
    showMessage(error);
    return false;
  }
  statusBar()->showMessage(tr("Saved %1").arg(DisplayFileName(path)), 3000);
  return true;
}

void ViewerWindow::copySelection() {
  const QImage pixels = selectionPixels();
  if (!pixels.isNull()) QGuiApplication::clipboard()->setImage(pixels);
}

void ViewerWindow::showMessage(const QString& text) {
  if (FMessageBar->styleSheet().isEmpty())
    FMessageBar->setStyleSheet(
        QStringLiteral("#messageBar { background: #fbe3e4; border: 1px solid #d9534f; }"
                       "#messageBar QLabel { color: #6b1012; }"));
  FMessageText->setText(text);
  FMessageBar->show();
  emit messageShown(text);
}

void ViewerWindow::clearMessage() {
  FMessageText->clear();
  FMessageBar->hide();
}

QString ViewerWindow::message() const {
  return FMessageBar->isHidden() ? QString() : FMessageText->text();
}

void ViewerWindow::resetView() {
  FImage->reset();
  followView();
}

// Fit is the viewer's own, one zoom of the original that shows it whole (not the view's AutoSize
// False, whose fit without the aspect first would be a step of the history nobody asked for).
void ViewerWindow::setFit(bool on) {
  const QSignalBlocker block(FFit);
  FFit->setChecked(on);
}

void ViewerWindow::setKeepAspect(bool on) {
  FImage->setKeepAspect(on);
  if (FFit->isChecked()) fitView();
}

bool ViewerWindow::setPicture(const QImage& image) {
  return takePicture([&] { FImage->setImage(image); });
}

bool ViewerWindow::setPicture(const PreparedImage& picture) {
  return takePicture([&] { FImage->setImage(picture); });
}

bool ViewerWindow::takePicture(const std::function<void()>& set) {
  // The widget reports a failure to take the picture (no memory for it) through its error
  // signal and keeps the picture it had.
  bool failed = false;
  const QMetaObject::Connection watch = connect(FImage, &ImageEffectWidget::errorOccurred, this,
                                                [&failed](const QString&) { failed = true; });
  set();
  disconnect(watch);
  followView();
  return !failed;
}

QSize ViewerWindow::fittedSize(bool enlarge) const {
  // The display bitmap is in device pixels.
  return FittedSize(pictureSize(), FImage->pictureAreaF().size() * FImage->devicePixelScale(),
                    FKeepAspect->isChecked(), enlarge);
}

// The window's thread then only shows the picture; a window changed after the read made it
// ready makes the zoom itself, as before.
void ViewerWindow::updateReadShape() {
  TReadShape::TValues v;
  v.ColorManaged = FImage->colorManaged();
  v.Background = FImage->backgroundColor();
  v.Zoom = FImage->smoothZoomOut() && !(FKeepZoom->isChecked() && !FFit->isChecked());
  v.Area = FImage->pictureAreaF().size() * FImage->devicePixelScale();
  v.KeepAspect = FKeepAspect->isChecked();
  v.Enlarge = FFit->isChecked() && FEnlarge->isChecked();
  FReadShape->Set(v);
}

QSize ViewerWindow::FittedSize(QSize picture, QSizeF area, bool keepAspect, bool enlarge) {
  if (picture.isEmpty() || area.width() < 1 || area.height() < 1) return {};
  const long double w = picture.width(), h = picture.height();
  long double sx = std::floor(area.width()) / w, sy = std::floor(area.height()) / h;
  if (keepAspect) sx = sy = std::min(sx, sy);
  if (!enlarge) sx = std::min(sx, 1.0L), sy = std::min(sy, 1.0L);
  return QSize(static_cast<int>(std::max(1.0L, std::nearbyint(w * sx))),
               static_cast<int>(std::max(1.0L, std::nearbyint(h * sy))));
}

// One zoom from the original, whatever zooms came before, so that it is one step.
void ViewerWindow::zoomOriginalTo(const QSize& size, const QPoint& scroll) {
  const TBitmap* original = FImage->view().Bitmap();
  if (!original || original->Empty()) return;
  if (size == QSize(original->Width(), original->Height()) && scroll.isNull() &&
      !showingReduced()) {
    resetView();
    return;
  }
  const bool compound = !FImage->useOriginalBitmap();
  if (compound) FImage->setUseOriginalBitmap(true);
  FImage->setView(size, scroll);
  if (compound) FImage->setUseOriginalBitmap(false);
  followView();
}

void ViewerWindow::fitView() {
  const QSize size = fittedSize(FEnlarge->isChecked());
  if (size.isEmpty()) return;
  // A fit larger than the reduced picture shown (a window made larger) shows the whole one's
  // pixels.
  const QSize shown = FImage->imageSize();
  if (showingReduced() && (size.width() > shown.width() || size.height() > shown.height())) {
    whenWhole([this] { fitView(); });
    return;
  }
  zoomOriginalTo(size, QPoint(0, 0));
}

std::optional<ViewerWindow::TKeptZoom> ViewerWindow::keptZoom() const {
  const QSize picture = pictureSize();
  if (!FKeepZoom->isChecked() || FFit->isChecked() || FCurrentFile.isEmpty() || picture.isEmpty())
    return std::nullopt;
  const QSize display = FImage->displaySize();
  return TKeptZoom{static_cast<double>(display.width()) / picture.width(),
                   static_cast<double>(display.height()) / picture.height(), FImage->scrollPos()};
}

QSize ViewerWindow::KeptSize(QSize picture, const TKeptZoom& keep) {
  return QSize(static_cast<int>(std::max(1.0, std::nearbyint(picture.width() * keep.ScaleX))),
               static_cast<int>(std::max(1.0, std::nearbyint(picture.height() * keep.ScaleY))));
}

// A picture opens at the zoom kept from the one before, fitted when Fit is on, shrunk to fit
// when it is larger than the window, else at natural size.
void ViewerWindow::placePicture(const std::optional<TKeptZoom>& keep) {
  const QSize picture = pictureSize();
  if (picture.isEmpty()) return;
  if (keep) {
    // The view holds the scroll within the pan's range of the new picture.
    zoomOriginalTo(KeptSize(picture, *keep), keep->Scroll);
    return;
  }
  const QSize fitted = fittedSize(FFit->isChecked() && FEnlarge->isChecked());
  if (!fitted.isEmpty() && (fitted != picture || showingReduced()))
    zoomOriginalTo(fitted, QPoint(0, 0));
}

// A rotation or a flip of the picture shown, exact (whole quarter turns and mirrors move pixels,
// never blend them): kept until another picture opens.
void ViewerWindow::editPicture(const QTransform& transform) {
  const QImage picture = FImage->image();
  if (picture.isNull()) return;
  // An edited animation stays at the frame edited.
  FAnimation->stop();
  if (setPicture(picture.transformed(transform))) {
    FSelection = TRect{};
    placePicture(std::nullopt);
  }
  updateStatus();
  updateActions();
}

void ViewerWindow::setFullScreen(bool on) {
  {
    const QSignalBlocker block(FFullScreen);
    FFullScreen->setChecked(on);
  }
  menuBar()->setVisible(!on);
  statusBar()->setVisible(!on);
  if (FToolBar) FToolBar->setVisible(!on);
  if (on)
    showFullScreen();
  else
    showNormal();
}

void ViewerWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && isFullScreen()) {
    setFullScreen(false);
    event->accept();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void ViewerWindow::followView() {
  updateStatus();
  updatePointer();
}

void ViewerWindow::selectionChanged(const QRect& selection) {
  // After a failed save the message bar's relayout repaints the view, which erases the band:
  // the selection stays to be saved again, until a press in the view or another picture.
  if (selection.isNull() && FKeepSelection) return;
  FKeepSelection = false;
  FSelection = TRect{};
  const QRect inPicture = selection.isNull() ? QRect() : FImage->selectionInPicture();
  if (!inPicture.isNull()) {
    FSelection = TRect{inPicture.left(), inPicture.top(), inPicture.left() + inPicture.width(),
                       inPicture.top() + inPicture.height()};
    if (showingReduced()) {
      // In the whole picture's pixels, to the edges of the reduced pixels it covers; exact once
      // the whole picture is in.
      const QSize shown = FImage->imageSize();
      const auto scale = [](int32_t v, int whole, int part) {
        return static_cast<int32_t>(std::min<int64_t>(whole, int64_t{v} * whole / part));
      };
      FSelection = TRect{scale(FSelection.Left, FWholeSize.width(), shown.width()),
                         scale(FSelection.Top, FWholeSize.height(), shown.height()),
                         scale(FSelection.Right, FWholeSize.width(), shown.width()),
                         scale(FSelection.Bottom, FWholeSize.height(), shown.height())};
    }
  }
  updateStatus();
  updateActions();
}

void ViewerWindow::updatePointer() {
  QString text;
  if (FPointer && showingReduced()) {
    // Where the pointer is in the whole picture; its colour once the whole picture is in.
    const QPoint reduced = FImage->pixelAt(*FPointer);
    const QPointF at = FImage->mapToPicture(*FPointer);
    const QSize shown = FImage->imageSize();
    if (reduced.x() >= 0 && !shown.isEmpty()) {
      const int x =
          std::clamp(static_cast<int>(std::floor(at.x() * FWholeSize.width() / shown.width())), 0,
                     FWholeSize.width() - 1);
      const int y =
          std::clamp(static_cast<int>(std::floor(at.y() * FWholeSize.height() / shown.height())), 0,
                     FWholeSize.height() - 1);
      text = QStringLiteral("x %1, y %2").arg(x).arg(y);
    }
  } else if (FPointer) {
    const QPoint pixel = FImage->pixelAt(*FPointer);
    const QColor colour = FImage->pixelColor(pixel);
    if (colour.isValid()) {
      text = QStringLiteral("x %1, y %2  %3").arg(pixel.x()).arg(pixel.y()).arg(ColourText(colour));
    }
  }
  if (text != FPointerLabel->text()) TraceStatus("pointer", text);
  FPointerLabel->setText(text);
}

QString ViewerWindow::fileText() const {
  return FFileLabel->text();
}
QString ViewerWindow::sizeText() const {
  return FSizeLabel->text();
}
QString ViewerWindow::zoomText() const {
  return FZoomLabel->text();
}
QString ViewerWindow::pointerText() const {
  return FPointerLabel->text();
}
QString ViewerWindow::selectionText() const {
  return FSelectionLabel->text();
}
QString ViewerWindow::profileText() const {
  return FProfileLabel->text();
}

void ViewerWindow::updateStatus() {
  const QSize original = pictureSize();
  if (FCurrentFile.isEmpty() || original.isEmpty()) {
    for (QLabel* label : {FFileLabel, FSizeLabel, FZoomLabel, FSelectionLabel, FProfileLabel})
      label->clear();
    FFileLabel->setText(tr("No picture"));
    return;
  }
  // A long name is shortened in its middle to the field; the tooltip has it whole.
  const QString name = DisplayFileName(QFileInfo(FCurrentFile).fileName());
  FFileLabel->setText(FFileLabel->fontMetrics().elidedText(name, Qt::ElideMiddle,
                                                           FFileLabel->width() - 2 * kFieldMargin));
  FFileLabel->setToolTip(name);
  FSizeLabel->setText(QStringLiteral("%1 \u00d7 %2").arg(original.width()).arg(original.height()));
  FProfileLabel->setText(FProfileText);
  FProfileLabel->setToolTip(FProfileText);  // a long profile name may not fit the window
  const QSize display = FImage->displaySize();
  // Of the whole picture, also while its reduced decode is shown.
  const QSizeF zoom(static_cast<double>(display.width()) / original.width(),
                    static_cast<double>(display.height()) / original.height());
  // One zoom for both axes where the sides differ only by their rounding to whole pixels.
  const int64_t w = original.width(), h = original.height();
  const int64_t dw = display.width(), dh = display.height();
  // With one factor s, each side is off w * s or h * s by at most half a pixel.
  const bool oneZoom = 2 * std::llabs(h * dw - w * dh) <= w + h;
  const QString x = Percent(100 * zoom.width()), y = Percent(100 * zoom.height());
  FZoomLabel->setText(oneZoom || x == y ? x : QStringLiteral("%1 \u00d7 %2").arg(x, y));
  const QString selection = FSelection.IsEmpty()
                                ? QString()
                                : tr("Selection %1, %2 \u2013 %3, %4 (%5 \u00d7 %6)")
                                      .arg(FSelection.Left)
                                      .arg(FSelection.Top)
                                      .arg(FSelection.Right - 1)
                                      .arg(FSelection.Bottom - 1)
                                      .arg(FSelection.Width())
                                      .arg(FSelection.Height());
  if (selection != FSelectionLabel->text()) TraceStatus("selection", selection);
  FSelectionLabel->setText(selection);
}

void ViewerWindow::updateActions() {
  const bool selection = FCropMode->isChecked() && !FSelection.IsEmpty();
  FSaveSelection->setEnabled(selection);
  FCopySelection->setEnabled(selection);
  const QString from = FNavigationFile.isEmpty() ? FCurrentFile : FNavigationFile;
  FNext->setEnabled(!from.isEmpty());
  FPrevious->setEnabled(!from.isEmpty());
}

namespace {

// The local files among a drop's URLs, by their bytes.
QStringList DroppedFiles(const QMimeData* data) {
  QStringList files;
  if (!data) return files;
  for (const QUrl& url : data->urls())
    if (const QString file = FileNameOfUrl(url); !file.isEmpty()) files.push_back(file);
  return files;
}

// A drop is always taken as a copy: a source that deletes what was moved must never lose the
// file, whether the viewer can show it or not.
bool AcceptAsCopy(QDropEvent* event) {
  if (!(event->possibleActions() & Qt::CopyAction) || DroppedFiles(event->mimeData()).isEmpty()) {
    event->ignore();
    return false;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  return true;
}

}  // namespace

void ViewerWindow::dragEnterEvent(QDragEnterEvent* event) {
  AcceptAsCopy(event);
}

void ViewerWindow::dragMoveEvent(QDragMoveEvent* event) {
  AcceptAsCopy(event);
}

void ViewerWindow::dropEvent(QDropEvent* event) {
  if (!AcceptAsCopy(event)) return;
  // Several files: the first is shown; going through the others is the list's work.
  openFile(DroppedFiles(event->mimeData()).front());
}

}  // namespace qx::viewer
