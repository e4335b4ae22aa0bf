#pragma once

#include <QImage>
#include <QMainWindow>
#include <QPointF>
#include <QRect>
#include <QString>
#include <optional>

#include "qximageview/platform/graphics/Types.h"
#include "viewer/MemoryBudget.h"

class QAction;
class QFrame;
class QLabel;

namespace qx {
class ImageEffectWidget;
}

namespace qx::viewer {

// The picture viewer's main window: one picture on the image view widget, the status bar that
// reads it out, the actions of the menus and the toolbar, the message bar for errors (never a
// dialog of its own, so nothing waits on the user).
class ViewerWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit ViewerWindow(QWidget* parent = nullptr);
  ~ViewerWindow() override;

  // Shows the picture in the file. When it cannot be read, the message bar says why and the
  // picture shown stays; false then.
  bool openFile(const QString& path);
  // The next or previous picture of the current file's folder, in name order; false at the
  // folder's end or when that picture cannot be read (the message bar says so).
  bool showNext();
  bool showPrevious();

  // The original's pixels under the crop selection (null when there is none), written to a file
  // of the format its suffix names or put on the clipboard.
  QImage selectionPixels() const;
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
  QAction* previousAction() const { return FPrevious; }

 signals:
  // Each message as the message bar shows it.
  void messageShown(const QString& text);

 public slots:
  void showMessage(const QString& text);
  void clearMessage();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void createActions();
  void createMenusAndToolBar();
  void chooseFile();
  void chooseSaveFile();
  bool showNeighbour(int step);
  void resetView();
  void setFit(bool on);
  void setKeepAspect(bool on);
  void followView();
  void selectionChanged(const QRect& selection);
  void updatePointer();
  void updateStatus();
  void updateActions();

  ImageEffectWidget* FImage = nullptr;
  QFrame* FMessageBar = nullptr;
  QLabel* FMessageText = nullptr;
  QLabel *FFileLabel = nullptr, *FSizeLabel = nullptr, *FZoomLabel = nullptr,
         *FPointerLabel = nullptr, *FSelectionLabel = nullptr;
  QAction *FOpen = nullptr, *FSaveSelection = nullptr, *FCopySelection = nullptr, *FQuit = nullptr,
          *FActualSize = nullptr, *FFit = nullptr, *FKeepAspect = nullptr, *FCropMode = nullptr,
          *FCompound = nullptr, *FNext = nullptr, *FPrevious = nullptr;

  QString FCurrentFile;     // the picture shown
  QString FNavigationFile;  // the last file opened or tried: next and previous start there
  TMemoryReservation FShownReservation;  // the budget's bytes for the view's copy of it
  bool FKeepSelection = false;           // a failed save keeps the selection through an erase
  TRect FSelection;                      // in the original's pixels
  std::optional<QPointF> FPointer;       // in the widget's coordinates, while over it
  bool FRefitPending = false;
};

}  // namespace qx::viewer
