#include "tools/shot/ShotRunner.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>

#include "demo/Test_View.h"
#include "qximageview/platform/qt/Application.h"

namespace qx::shot {

namespace {

Qt::MouseButton ToQt(TMouseButton b) {
  return b == mbLeft ? Qt::LeftButton : b == mbRight ? Qt::RightButton : Qt::MiddleButton;
}

class TDemoFormTarget final : public TShotTarget {
 public:
  TDemoFormTarget() {
    Application->CreateForm(Form2);
    // As on a display without a window manager: no frame, so the client area is the form's
    // outer size.
    Form2->Widget()->setWindowFlag(Qt::FramelessWindowHint);
    Form2->Show();
  }
  QWidget& Root() override { return *Form2->Widget(); }
  TQXImageEffectView& View() override { return *Form2->QXImageEffectView1; }
};

}  // namespace

std::unique_ptr<TShotTarget> DemoFormTarget() {
  return std::make_unique<TDemoFormTarget>();
}

Qt::KeyboardModifiers TShotRunner::Modifiers() const {
  Qt::KeyboardModifiers m;
  if (FShift) m |= Qt::ShiftModifier;
  if (FCtrl) m |= Qt::ControlModifier;
  if (FAlt) m |= Qt::AltModifier;
  return m;
}

Qt::MouseButtons TShotRunner::QtButtons() const {
  Qt::MouseButtons b;
  for (TMouseButton button : {mbLeft, mbRight, mbMiddle})
    if (FButtons[button]) b |= ToQt(button);
  return b;
}

QWidget* TShotRunner::ReceiverAt(TPoint point) const {
  QWidget& root = FTarget.Root();
  if (!root.rect().contains(QPoint(point.X, point.Y))) return nullptr;
  QWidget* child = root.childAt(QPoint(point.X, point.Y));
  return child ? child : &root;
}

void TShotRunner::SendMouse(QWidget* receiver, QEvent::Type type, TPoint point,
                            TMouseButton button) {
  QWidget& root = FTarget.Root();
  const QPoint inRoot(point.X, point.Y);
  const QPointF local = receiver->mapFrom(&root, inRoot);
  QMouseEvent event(type, local, QPointF(inRoot), QPointF(root.mapToGlobal(inRoot)),
                    type == QEvent::MouseMove ? Qt::NoButton : ToQt(button), QtButtons(),
                    Modifiers());
  QApplication::sendEvent(receiver, &event);
}

bool TShotRunner::AnyButton() const {
  return FButtons[mbLeft] || FButtons[mbRight] || FButtons[mbMiddle];
}

QWidget* TShotRunner::MouseReceiver(TPoint point) const {
  if (QWidget* grabber = QWidget::mouseGrabber()) return grabber;
  return AnyButton() ? FPressed.data() : ReceiverAt(point);
}

void TShotRunner::Press(TMouseButton button, TPoint point, bool doubleClick) {
  // The widget that takes the first press takes every mouse event until the last release.
  QWidget* receiver = MouseReceiver(point);
  if (!AnyButton()) FPressed = receiver;
  FButtons[button] = true;
  if (!receiver) return;  // outside the window: the window system sends it elsewhere
  SendMouse(receiver, doubleClick ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, point,
            button);
}

void TShotRunner::Release(TMouseButton button, TPoint point) {
  QWidget* receiver = MouseReceiver(point);
  FButtons[button] = false;
  if (receiver) SendMouse(receiver, QEvent::MouseButtonRelease, point, button);
  if (!AnyButton()) FPressed = nullptr;
}

void TShotRunner::MoveTo(TPoint point) {
  if (QWidget* receiver = MouseReceiver(point))
    SendMouse(receiver, QEvent::MouseMove, point, mbLeft);
}

// Qt gives a wheel event to the widget under the point, grab or no grab.
void TShotRunner::Wheel(TPoint point, int32_t delta) {
  QWidget* receiver = ReceiverAt(point);
  if (!receiver) return;
  QWidget& root = FTarget.Root();
  const QPoint inRoot(point.X, point.Y);
  QWheelEvent event(receiver->mapFrom(&root, QPointF(inRoot)), QPointF(root.mapToGlobal(inRoot)),
                    QPoint(), QPoint(0, delta), QtButtons(), Modifiers(), Qt::NoScrollPhase, false);
  QApplication::sendEvent(receiver, &event);
}

void TShotRunner::Run(const TAction& a) {
  switch (a.Kind) {
    case TActionKind::Down:
      Press(a.Button, a.Point, false);
      break;
    case TActionKind::Up:
      Release(a.Button, a.Point);
      break;
    case TActionKind::Move:
      MoveTo(a.Point);
      break;
    case TActionKind::Click:
      Press(a.Button, a.Point, false);
      Settle();
      Release(a.Button, a.Point);
      break;
    case TActionKind::DblClick:
      // As the window system reports one: press, release, then the second press as the
      // double-click, then its release.
      Press(mbLeft, a.Point, false);
      Settle();
      Release(mbLeft, a.Point);
      Settle();
      Press(mbLeft, a.Point, true);
      Settle();
      Release(mbLeft, a.Point);
      break;
    case TActionKind::Drag:
      Press(a.Button, a.Point, false);
      for (int32_t k = 1; k <= a.Steps; ++k) {
        Settle();
        MoveTo(DragPoint(a, k));
      }
      Settle();
      Release(a.Button, a.End);
      break;
    case TActionKind::KeyDown:
    case TActionKind::KeyUp: {
      const bool down = a.Kind == TActionKind::KeyDown;
      (a.Key == TKey::Shift ? FShift : a.Key == TKey::Ctrl ? FCtrl : FAlt) = down;
      break;
    }
    case TActionKind::Wheel:
      Wheel(a.Point, a.Delta);
      break;
    case TActionKind::Set:
      CallGuarded([&] { ApplyProperty(FTarget.View(), a); });
      break;
  }
  Settle();
}

void TShotRunner::Settle() {
  for (int i = 0; i < 5; ++i) Application->ProcessMessages();
}

QImage TShotRunner::Shot() {
  Settle();
  QWidget& root = FTarget.Root();
  // What the window system shows (the backing store), not a fresh render of the widgets:
  // styles draw some controls of a rendered copy as in an inactive window.
  return root.screen()->grabWindow(root.winId()).toImage();
}

}  // namespace qx::shot
