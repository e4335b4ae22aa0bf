#pragma once

#include <QWidget>
#include <exception>
#include <functional>

#include "qximageview/controls/Controls.h"

namespace qx {

class TForm;

// The one Qt host of the window layer: presents a window's surface and turns Qt's mouse events
// into the window's raw messages. A form's window and the embedded widget both use it. Every
// entry into our code is guarded, so no exception reaches Qt.
class THostWidget : public QWidget, public TWindowHost {
 public:
  explicit THostWidget(TWinControl& window, QWidget* parent = nullptr);

  void SchedulePaint() override;
  void PresentRect(const TRect& rect) override;
  void CaptureMouse() override;
  void ReleaseMouse() override;
  void ShowCursor(TCursor cursor) override;

  TWinControl& Window() const { return FWindow; }

  // Where an error raised in the window's event handling goes. Unset, it goes to the
  // application's handler.
  std::function<void(const std::exception&)> OnError;
  // Runs fn and hands anything it throws to OnError (or the application's handler).
  void Guarded(const std::function<void()>& fn) noexcept;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Press(QMouseEvent* event, bool doubleClick);

  TWinControl& FWindow;
  bool FPaintPending = false;
  bool FInPaint = false;
  bool FPresenting = false;
};

// The Qt window of a form: the host, plus the form's outer bounds kept in step with the
// window's.
class TFormWidget final : public THostWidget {
 public:
  explicit TFormWidget(TForm& form);

  // Set while the form and the window exchange their bounds, so that neither applies them back.
  bool Syncing = false;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void SyncOuterBounds();

  TForm& FForm;
};

}  // namespace qx
