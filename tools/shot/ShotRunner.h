#pragma once

#include <QEvent>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "qximageview/platform/controls/Controls.h"
#include "qximageview/view/QX_ImageEffectView.h"
#include "tools/shot/ShotScript.h"

namespace qx::shot {

// What a script runs against: a top-level Qt widget and the view it shows.
class TShotTarget {
 public:
  virtual ~TShotTarget() = default;
  // The widget whose client area the shot shows; script coordinates are its own.
  virtual QWidget& Root() = 0;
  virtual TQXImageEffectView& View() = 0;
};

// The demo's form, shown: its controls and stored picture as the demo program has them.
std::unique_ptr<TShotTarget> DemoFormTarget();
// A bare widget of the given size showing the picture.
std::unique_ptr<TShotTarget> PictureTarget(const QImage& picture, int width, int height);

// Runs actions as the window system delivers them: each mouse event goes to the widget that
// holds the mouse grab (QWidget::mouseGrabber(), as the host takes it for a capture) wherever
// the point is, inside the window or not; without one, to the widget that took the first press
// while buttons are held (Qt's implicit grab), else to the widget under the point. It carries
// the buttons and modifier keys held after it; over the view's host that is the host's own
// handling, so the window layer's routing (capture, the double-click order, shift sets)
// decides as for a real message. A wheel event goes to the widget under the point, as Qt sends
// it. A double-click is a press, a release, the double-click press
// and a release. After each event the event loop runs until it is idle, so paints happen where
// they would between real inputs.
class TShotRunner {
 public:
  explicit TShotRunner(TShotTarget& target) : FTarget(target) {}

  void Run(const TAction& action);
  // Lets the event loop deliver what is pending: paints, posted events.
  void Settle();
  // The whole client area, as the screen would show it now.
  QImage Shot();

 private:
  Qt::KeyboardModifiers Modifiers() const;
  Qt::MouseButtons QtButtons() const;
  // The widget under the point; nullptr outside the window.
  QWidget* ReceiverAt(TPoint point) const;
  // Where a mouse event at the point goes now; nullptr where the window gets none.
  QWidget* MouseReceiver(TPoint point) const;
  bool AnyButton() const;
  void Press(TMouseButton button, TPoint point, bool doubleClick);
  void Release(TMouseButton button, TPoint point);
  void MoveTo(TPoint point);
  void Wheel(TPoint point, int32_t delta);
  void SendMouse(QWidget* receiver, QEvent::Type type, TPoint point, TMouseButton button);

  TShotTarget& FTarget;
  bool FButtons[3] = {false, false, false};
  bool FShift = false, FCtrl = false, FAlt = false;
  // The widget that took the first press, while any button is held: the implicit grab.
  QPointer<QWidget> FPressed;
};

}  // namespace qx::shot
