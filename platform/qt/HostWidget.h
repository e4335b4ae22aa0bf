#pragma once

#include <QRegion>
#include <QWidget>
#include <exception>
#include <functional>

#include "qximageview/platform/controls/Controls.h"
#include "qximageview/platform/qt/QtHost.h"

namespace qx {

// A form's client area: a plain widget whose events go to the one Qt host of the window layer,
// in logical pixels.
class THostWidget : public QWidget {
 public:
  explicit THostWidget(TWinControl& window, QWidget* parent = nullptr);

  TWinControl& Window() const { return FHost.Window(); }
  TQtHost& Host() { return FHost; }

  // The window system uncovered this part of the widget (its own coordinates).
  void Exposed(const QRegion& region) { FHost.Exposed(region); }
  // Runs fn and hands anything it throws to the application's handler.
  void Guarded(const std::function<void()>& fn) noexcept { FHost.Guarded(fn); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TQtHost FHost;
};

}  // namespace qx
