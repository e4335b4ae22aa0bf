#pragma once

#include <QRegion>
#include <QWidget>
#include <exception>
#include <functional>

#include "qximageview/platform/controls/Controls.h"

namespace qx {

// The one Qt host of the window layer: presents a window's surface and turns Qt's mouse events
// into the window's raw messages. A form's client area and the embedded widget both use it. Every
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

  // The window system uncovered this part of the widget (its own coordinates): the part is
  // painted anew through the window's paint cycle, as any invalid area is.
  void Exposed(const QRegion& region);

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

}  // namespace qx
