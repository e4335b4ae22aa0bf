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
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <exception>
#include <utility>

#include "qximageview/platform/qt/QtConvert.h"
#include "viewer/Crop.h"
#include "viewer/FileNames.h"
#include "viewer/FolderPictures.h"
#include "viewer/PictureFile.h"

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

QIcon StandardIcon(QStyle::StandardPixmap pixmap) {
  return QApplication::style()->standardIcon(pixmap);
}

}  // namespace

ViewerWindow::ViewerWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(kProgram);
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
  FMessageBar->setStyleSheet(
      QStringLiteral("#messageBar { background: #fbe3e4; border: 1px solid #d9534f; }"
                     "#messageBar QLabel { color: #6b1012; }"));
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
  layout->addWidget(FImage, 1);
  setCentralWidget(central);

  FFileLabel = new QLabel(this);
  FSizeLabel = new QLabel(this);
  FZoomLabel = new QLabel(this);
  FPointerLabel = new QLabel(this);
  FSelectionLabel = new QLabel(this);
  FPointerLabel->setMinimumWidth(
      fontMetrics().horizontalAdvance(QStringLiteral("x 00000, y 00000  #DDDDDD")));
  bool first = true;
  for (QLabel* label : {FFileLabel, FSizeLabel, FZoomLabel, FPointerLabel, FSelectionLabel}) {
    if (!first) {
      auto* line = new QFrame(this);
      line->setFrameShape(QFrame::VLine);
      line->setFrameShadow(QFrame::Sunken);
      statusBar()->addWidget(line);
    }
    first = false;
    label->setContentsMargins(6, 0, 6, 0);
    statusBar()->addWidget(label);
  }

  createActions();
  createMenusAndToolBar();

  connect(FImage, &ImageEffectWidget::viewChanged, this, &ViewerWindow::followView);
  connect(FImage, &ImageEffectWidget::selectionChanged, this, &ViewerWindow::selectionChanged);
  connect(FImage, &ImageEffectWidget::errorOccurred, this, &ViewerWindow::showMessage);
  connect(FImage, &ImageEffectWidget::autoSizeChanged, this, [this](bool autoSize) {
    const QSignalBlocker block(FFit);
    FFit->setChecked(!autoSize);
  });
  connect(FImage, &ImageEffectWidget::cropModeChanged, this, [this](bool on) {
    const QSignalBlocker block(FCropMode);
    FCropMode->setChecked(on);
    updateActions();
  });
  FImage->installEventFilter(this);
  followView();
  updateActions();
}

ViewerWindow::~ViewerWindow() = default;

void ViewerWindow::createActions() {
  FOpen = new QAction(StandardIcon(QStyle::SP_DialogOpenButton), tr("&Open..."), this);
  FOpen->setShortcut(QKeySequence::Open);
  FOpen->setToolTip(tr("Open a picture (Ctrl+O)"));
  connect(FOpen, &QAction::triggered, this, &ViewerWindow::chooseFile);

  FSaveSelection =
      new QAction(StandardIcon(QStyle::SP_DialogSaveButton), tr("&Save selection as..."), this);
  FSaveSelection->setShortcut(QKeySequence::Save);
  FSaveSelection->setToolTip(tr("Save the selected pixels of the picture as PNG, JPEG or BMP"));
  connect(FSaveSelection, &QAction::triggered, this, &ViewerWindow::chooseSaveFile);

  FCopySelection = new QAction(tr("&Copy selection"), this);
  FCopySelection->setShortcut(QKeySequence::Copy);
  FCopySelection->setToolTip(tr("Copy the selected pixels of the picture (Ctrl+C)"));
  connect(FCopySelection, &QAction::triggered, this, &ViewerWindow::copySelection);

  FQuit = new QAction(tr("&Quit"), this);
  FQuit->setShortcut(QKeySequence::Quit);
  connect(FQuit, &QAction::triggered, this, &QWidget::close);

  FActualSize = new QAction(tr("&Actual size"), this);
  FActualSize->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_0), QKeySequence(Qt::Key_1)});
  FActualSize->setToolTip(tr("The picture at 100 %, from its top-left corner (reset)"));
  connect(FActualSize, &QAction::triggered, this, [this] {
    setFit(false);
    resetView();
  });

  FFit = new QAction(tr("&Fit to window"), this);
  FFit->setCheckable(true);
  FFit->setShortcut(QKeySequence(Qt::Key_F));
  FFit->setToolTip(tr("The whole picture in the window"));
  connect(FFit, &QAction::toggled, this, [this](bool on) {
    setFit(on);
    resetView();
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
  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->addAction(FActualSize);
  view->addAction(FFit);
  view->addAction(FKeepAspect);
  view->addAction(FCropMode);
  view->addAction(FCompound);
  view->addSeparator();
  view->addAction(FPrevious);
  view->addAction(FNext);

  QToolBar* tools = addToolBar(tr("Tools"));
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

bool ViewerWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != FImage) return QMainWindow::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      FPointer = static_cast<QMouseEvent*>(event)->position();
      // A press erases the selection, kept or not.
      if (event->type() != QEvent::MouseMove) FKeepSelection = false;
      updatePointer();
      break;
    case QEvent::Leave:
      FPointer.reset();
      updatePointer();
      break;
    case QEvent::Resize:
      if (FFit->isChecked() && !FRefitPending) {
        // A fitted picture follows the window, once its size has settled.
        FRefitPending = true;
        QTimer::singleShot(0, this, [this] {
          FRefitPending = false;
          if (FFit->isChecked()) resetView();
        });
      }
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

bool ViewerWindow::openFile(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  FNavigationFile = absolute;
  TReadRequest request;
  request.Path = path;
  request.Budget = &ViewerMemoryBudget();
  TLoadedPicture picture = LoadPicture(request);
  if (!picture.Ok()) {
    showMessage(picture.Error);
    updateActions();
    return false;
  }
  // The widget reports a failure to take the picture (no memory for it) through its error
  // signal and keeps the picture it had.
  bool failed = false;
  const QMetaObject::Connection watch = connect(FImage, &ImageEffectWidget::errorOccurred, this,
                                                [&failed](const QString&) { failed = true; });
  FImage->setImage(picture.Image);
  disconnect(watch);
  const QSize size = picture.Image.size();
  picture.Image = QImage();  // the widget holds its own copy
  followView();
  if (failed) {
    updateActions();
    return false;
  }
  // Only the view's copy stays; the picture it replaced gives its bytes back.
  picture.Reservation.ShrinkTo(ViewBytes(size));
  FShownReservation = std::move(picture.Reservation);
  FCurrentFile = absolute;
  FSelection = TRect{};
  FKeepSelection = false;
  clearMessage();
  setWindowTitle(QStringLiteral("%1 \u2014 %2")
                     .arg(DisplayFileName(QFileInfo(absolute).fileName()), kProgram));
  if (FFit->isChecked()) resetView();
  updateStatus();
  updateActions();
  return true;
}

bool ViewerWindow::showNext() {
  return showNeighbour(1);
}

bool ViewerWindow::showPrevious() {
  return showNeighbour(-1);
}

bool ViewerWindow::showNeighbour(int step) {
  const QString from = FNavigationFile.isEmpty() ? FCurrentFile : FNavigationFile;
  if (from.isEmpty()) return false;
  const QString next = NeighbourPicture(from, step);
  if (next.isEmpty()) {
    statusBar()->showMessage(
        step > 0 ? tr("No next picture in this folder") : tr("No previous picture in this folder"),
        3000);
    return false;
  }
  return openFile(next);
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
  if (FSelection.IsEmpty()) return QImage();
  return ToQImage(*FImage->view().Bitmap(), FSelection);
}

bool ViewerWindow::saveSelection(const QString& path) {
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

// Fit is the view's AutoSize False, which also turns KeepAspect off; the choice of the aspect
// stays the user's.
void ViewerWindow::setFit(bool on) {
  {
    const QSignalBlocker block(FFit);
    FFit->setChecked(on);
  }
  if (FImage->autoSize() == !on) return;
  FImage->setAutoSize(!on);
  followView();
  FImage->setKeepAspect(FKeepAspect->isChecked());
}

void ViewerWindow::setKeepAspect(bool on) {
  FImage->setKeepAspect(on);
  if (FFit->isChecked()) resetView();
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
  }
  updateStatus();
  updateActions();
}

void ViewerWindow::updatePointer() {
  QString text;
  if (FPointer) {
    const QPoint pixel = FImage->pixelAt(*FPointer);
    const QColor colour = FImage->pixelColor(pixel);
    if (colour.isValid()) {
      text = QStringLiteral("x %1, y %2  %3").arg(pixel.x()).arg(pixel.y()).arg(ColourText(colour));
    }
  }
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

void ViewerWindow::updateStatus() {
  const QSize original = FImage->imageSize();
  if (FCurrentFile.isEmpty() || original.isEmpty()) {
    for (QLabel* label : {FFileLabel, FSizeLabel, FZoomLabel, FSelectionLabel}) label->clear();
    FFileLabel->setText(tr("No picture"));
    return;
  }
  FFileLabel->setText(DisplayFileName(QFileInfo(FCurrentFile).fileName()));
  FSizeLabel->setText(QStringLiteral("%1 \u00d7 %2").arg(original.width()).arg(original.height()));
  const QSize display = FImage->displaySize();
  const QSizeF zoom = FImage->zoom();
  // One zoom for both axes where the sides differ only by their rounding to whole pixels.
  const int64_t w = original.width(), h = original.height();
  const int64_t dw = display.width(), dh = display.height();
  // With one factor s, each side is off w * s or h * s by at most half a pixel.
  const bool oneZoom = 2 * std::llabs(h * dw - w * dh) <= w + h;
  const QString x = Percent(100 * zoom.width()), y = Percent(100 * zoom.height());
  FZoomLabel->setText(oneZoom || x == y ? x : QStringLiteral("%1 \u00d7 %2").arg(x, y));
  FSelectionLabel->setText(FSelection.IsEmpty()
                               ? QString()
                               : tr("Selection %1, %2 \u2013 %3, %4 (%5 \u00d7 %6)")
                                     .arg(FSelection.Left)
                                     .arg(FSelection.Top)
                                     .arg(FSelection.Right - 1)
                                     .arg(FSelection.Bottom - 1)
                                     .arg(FSelection.Width())
                                     .arg(FSelection.Height()));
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
