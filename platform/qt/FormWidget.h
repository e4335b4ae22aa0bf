#pragma once

#include <QWidget>

#include "qximageview/controls/Controls.h"

namespace qx {

class TForm;

// The Qt window of a form: presents the form's surface and turns Qt's events into the window
// layer's calls. Every entry into our code is guarded, so no exception reaches Qt.
class TFormWidget final : public QWidget, public TWindowHost {
 public:
  explicit TFormWidget(TForm& form);

  void SchedulePaint() override;
  void PresentRect(const TRect& rect) override;
  void CaptureMouse() override;
  void ReleaseMouse() override;
  void ShowCursor(TCursor cursor) override;

  // Set while the form and the window exchange their bounds, so that neither applies them back.
  bool Syncing = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Press(QMouseEvent* event, bool doubleClick);
  void SyncOuterBounds();

  TForm& FForm;
  bool FPaintPending = false;
  bool FInPaint = false;
  bool FPresenting = false;
};

}  // namespace qx
