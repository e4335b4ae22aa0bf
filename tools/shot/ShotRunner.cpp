#include "tools/shot/ShotRunner.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>

#include "demo/Test_View.h"
#include "qximageview/qt/Application.h"

namespace qx::shot {

namespace {

Qt::MouseButton ToQt(TMouseButton b) {
  return b == mbLeft ? Qt::LeftButton : b == mbRight ? Qt::RightButton : Qt::MiddleButton;
}

class TDemoFormTarget final : public TShotTarget {
 public:
  TDemoFormTarget() {
    Application->CreateForm(Form2);
    Form2->Show();
    // The demo's window is the active one on a desktop; some controls draw differently then.
    QApplication::setActiveWindow(Form2->Widget());
  }
  QWidget& Root() override { return *Form2->Widget(); }
  QWidget& Host() override { return *Form2->Widget(); }
  TWinControl& Window() override { return *Form2; }
  TQXImageEffectView& View() override { return *Form2->QXImageEffectView1; }
};

}  // namespace

std::unique_ptr<TShotTarget> DemoFormTarget() {
  return std::make_unique<TDemoFormTarget>();
}

TShiftState TShotRunner::Shift() const {
  TShiftState s;
  if (FShift) s = s + TShiftState{ssShift};
  if (FAlt) s = s + TShiftState{ssAlt};
  if (FCtrl) s = s + TShiftState{ssCtrl};
  if (FButtons[mbLeft]) s = s + TShiftState{ssLeft};
  if (FButtons[mbRight]) s = s + TShiftState{ssRight};
  if (FButtons[mbMiddle]) s = s + TShiftState{ssMiddle};
  return s;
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

QWidget* TShotRunner::QtControlAt(TPoint point) const {
  QWidget& root = FTarget.Root();
  QWidget* child = root.childAt(QPoint(point.X, point.Y));
  if (!child || child == &FTarget.Host() || &root == child) return nullptr;
  return child;
}

void TShotRunner::SendQtMouse(QWidget* receiver, int type, TPoint point, TMouseButton button) {
  QWidget& root = FTarget.Root();
  const QPointF inRoot(point.X, point.Y);
  const QPointF local = receiver->mapFrom(&root, inRoot.toPoint());
  QMouseEvent event(
      static_cast<QEvent::Type>(type), local, inRoot, root.mapToGlobal(inRoot.toPoint()),
      type == QEvent::MouseMove ? Qt::NoButton : ToQt(button), QtButtons(), Modifiers());
  QApplication::sendEvent(receiver, &event);
}

void TShotRunner::Press(TMouseButton button, TPoint point, bool doubleClick) {
  const bool first = !FButtons[0] && !FButtons[1] && !FButtons[2];
  if (first) {
    FQtGrab = QtControlAt(point);
    FHostGrab = !FQtGrab;
  }
  FButtons[button] = true;
  if (FQtGrab) {
    SendQtMouse(FQtGrab, QEvent::MouseButtonPress, point, button);
    if (doubleClick) SendQtMouse(FQtGrab, QEvent::MouseButtonDblClick, point, button);
  } else if (FHostGrab) {
    CallGuarded([&] { FTarget.Window().MousePress(button, Shift(), point, doubleClick); });
  }
}

void TShotRunner::Release(TMouseButton button, TPoint point) {
  FButtons[button] = false;
  if (FQtGrab) {
    SendQtMouse(FQtGrab, QEvent::MouseButtonRelease, point, button);
  } else if (FHostGrab) {
    CallGuarded([&] { FTarget.Window().MouseRelease(button, Shift(), point); });
  }
  if (!FButtons[0] && !FButtons[1] && !FButtons[2]) {
    FQtGrab = nullptr;
    FHostGrab = false;
  }
}

void TShotRunner::MoveTo(TPoint point) {
  const bool held = FButtons[0] || FButtons[1] || FButtons[2];
  QWidget* qt = held ? FQtGrab.data() : QtControlAt(point);
  if (qt) {
    SendQtMouse(qt, QEvent::MouseMove, point, mbLeft);
  } else if (!held || FHostGrab) {
    CallGuarded([&] { FTarget.Window().MouseMoveTo(Shift(), point); });
  }
}

void TShotRunner::Wheel(TPoint point, int32_t delta) {
  QWidget& root = FTarget.Root();
  QWidget* receiver = QtControlAt(point);
  if (!receiver) receiver = &FTarget.Host();
  const QPoint inRoot(point.X, point.Y);
  QWheelEvent event(receiver->mapFrom(&root, inRoot), root.mapToGlobal(inRoot), QPoint(),
                    QPoint(0, delta), QtButtons(), Modifiers(), Qt::NoScrollPhase, false);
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
