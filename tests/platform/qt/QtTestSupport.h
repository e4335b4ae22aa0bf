#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <string>
#include <vector>

namespace qx::test {

// Messages that reached the application's exception handler.
extern std::vector<std::string> g_handledErrors;

// Sends one mouse event as the window system would deliver it.
inline void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button,
                      Qt::MouseButtons buttons, QPoint pos,
                      Qt::KeyboardModifiers keys = Qt::NoModifier) {
  QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)), button, buttons, keys);
  QApplication::sendEvent(widget, &event);
}

inline void Click(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
  SendMouse(widget, QEvent::MouseButtonPress, button, button, pos);
  SendMouse(widget, QEvent::MouseButtonRelease, button, Qt::NoButton, pos);
}

// The sequence a real double-click produces: press, release, double-click, release.
inline void DoubleClick(QWidget* widget, QPoint pos) {
  Click(widget, pos);
  SendMouse(widget, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, pos);
  SendMouse(widget, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, pos);
}

}  // namespace qx::test
