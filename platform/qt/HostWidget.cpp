#include "qximageview/platform/qt/HostWidget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>

namespace qx {

THostWidget::THostWidget(TWinControl& window, QWidget* parent)
    : QWidget(parent), FHost(window, *this, false) {
  // Every pixel comes from the surface: Qt need not clear anything first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
}

void THostWidget::paintEvent(QPaintEvent* event) {
  FHost.Paint(*event);
}

void THostWidget::mousePressEvent(QMouseEvent* event) {
  FHost.MousePress(*event, false);
}

void THostWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  FHost.MousePress(*event, true);
}

void THostWidget::mouseReleaseEvent(QMouseEvent* event) {
  FHost.MouseRelease(*event);
}

void THostWidget::mouseMoveEvent(QMouseEvent* event) {
  FHost.MouseMove(*event);
}

void THostWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FHost.Resized();
}

}  // namespace qx
