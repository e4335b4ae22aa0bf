#pragma once

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "qximageview/controls/Controls.h"
#include "qximageview/view/QX_ImageEffectView.h"
#include "tools/shot/ShotScript.h"

namespace qx::shot {

// What a script runs against: a window of the window layer, the Qt widget that hosts it, and
// the view on it.
class TShotTarget {
 public:
  virtual ~TShotTarget() = default;
  // The widget whose client area the shot shows; script coordinates are its own.
  virtual QWidget& Root() = 0;
  // The host of Window(): mouse messages for it enter the window layer instead of Qt.
  virtual QWidget& Host() = 0;
  virtual TWinControl& Window() = 0;
  virtual TQXImageEffectView& View() = 0;
};

// The demo's form, shown: its controls and stored picture as the demo program has them.
std::unique_ptr<TShotTarget> DemoFormTarget();
// A bare widget of the given size showing the picture; nullptr where the build has no widget.
std::unique_ptr<TShotTarget> PictureTarget(const QImage& picture, int width, int height);

// Runs actions as the window system would deliver them: mouse messages for the host through
// the window layer's routing (capture, the double-click order, shift sets with what is held),
// those over a Qt control of the window to that control, as Qt would; after each action the
// event loop runs until it is idle, so paints happen where they would between real inputs.
class TShotRunner {
 public:
  explicit TShotRunner(TShotTarget& target) : FTarget(target) {}

  void Run(const TAction& action);
  // Lets the event loop deliver what is pending: paints, posted events.
  void Settle();
  // The whole client area, as the screen would show it now.
  QImage Shot();

 private:
  TShiftState Shift() const;
  Qt::KeyboardModifiers Modifiers() const;
  Qt::MouseButtons QtButtons() const;
  // The Qt control under the point, nullptr where the host is.
  QWidget* QtControlAt(TPoint point) const;
  void Press(TMouseButton button, TPoint point, bool doubleClick);
  void Release(TMouseButton button, TPoint point);
  void MoveTo(TPoint point);
  void Wheel(TPoint point, int32_t delta);
  void SendQtMouse(QWidget* receiver, int type, TPoint point, TMouseButton button);

  TShotTarget& FTarget;
  bool FButtons[3] = {false, false, false};
  bool FShift = false, FCtrl = false, FAlt = false;
  // The Qt control that took the press, while any button is held (Qt's implicit grab).
  QPointer<QWidget> FQtGrab;
  bool FHostGrab = false;
};

}  // namespace qx::shot
