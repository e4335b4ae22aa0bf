#pragma once

#include <QMargins>
#include <QWidget>

#include "qximageview/platform/qt/HostWidget.h"

class QScrollBar;

namespace qx {

class TForm;

// The Qt window of a form: inside the window manager's frame it holds the client area (the host
// of the form's surface and its controls' widgets) and the two scroll bars, which show only when
// the controls reach past the client area. The form's outer bounds are kept in step with the
// window's, the frame included.
class TFormWidget final : public QWidget {
 public:
  explicit TFormWidget(TForm& form);

  THostWidget& Client() const { return *FClient; }
  QScrollBar& HorzBar() const { return *FHorz; }
  QScrollBar& VertBar() const { return *FVert; }

  // Places the client area and the bars in the window's inner area.
  void PlaceClient(bool horz, bool vert, int clientWidth, int clientHeight);

  // The frame the window manager draws around the window; none while the window is hidden or
  // without a window manager.
  QMargins Frame() const { return FFrame; }
  // The window manager may have changed the frame: when it did, the form's outer size is
  // applied again for the new frame. True when it changed.
  bool FrameMayHaveChanged();

  // Set while the form and the window exchange their bounds, so that neither applies them back.
  bool Syncing = false;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMargins CurrentFrame() const;
  void SyncOuterBounds();

  TForm& FForm;
  THostWidget* FClient;
  QScrollBar* FHorz;
  QScrollBar* FVert;
  QWidget* FCorner;
  QMargins FFrame;
  QObject* FWatchedWindow = nullptr;
};

}  // namespace qx
