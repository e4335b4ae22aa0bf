#include "qximageview/platform/qt/FormWidget.h"

#include <QApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QFocusEvent>
#include <QScrollBar>
#include <QWindow>

#include "qximageview/platform/qt/Application.h"
#include "qximageview/platform/qt/Forms.h"
#include "qximageview/platform/qt/NativeEvents.h"

namespace qx {

namespace {

// The part of the window that an expose uncovered (the event's own reader is deprecated in favour
// of paint events, which do not tell an expose from an update).
class ExposedPart : public QExposeEvent {
 public:
  static const QRegion& Of(const QExposeEvent& event) { return event.*(&ExposedPart::m_region); }
};

// A form's scroll bars scroll by this many pixels per arrow click.
constexpr int kScrollLine = 8;

}  // namespace

TFormWidget::TFormWidget(TForm& form)
    : FForm(form),
      FClient(new THostWidget(form, this)),
      FHorz(new QScrollBar(Qt::Horizontal, this)),
      FVert(new QScrollBar(Qt::Vertical, this)),
      FCorner(new QWidget(this)) {
  for (QScrollBar* bar : {FHorz, FVert}) {
    // Like the frame, the bars never take the keyboard focus from the form's controls.
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setSingleStep(kScrollLine);
    bar->setRange(0, 0);
    bar->hide();
  }
  FCorner->setAutoFillBackground(true);
  FCorner->hide();
  QObject::connect(FHorz, &QScrollBar::valueChanged, this, [this](int value) {
    CallGuarded([&] { FForm.SetScrollPos(value, FForm.VertScrollPos()); });
  });
  QObject::connect(FVert, &QScrollBar::valueChanged, this, [this](int value) {
    CallGuarded([&] { FForm.SetScrollPos(FForm.HorzScrollPos(), value); });
  });
  // Focus changes reach the form through the application's events (see eventFilter).
  qApp->installEventFilter(this);
}

void TFormWidget::PlaceClient(bool horz, bool vert, int clientWidth, int clientHeight) {
  const int barWidth = std::max(0, width() - clientWidth);
  const int barHeight = std::max(0, height() - clientHeight);
  FClient->setGeometry(0, 0, clientWidth, clientHeight);
  FHorz->setGeometry(0, clientHeight, clientWidth, barHeight);
  FVert->setGeometry(clientWidth, 0, barWidth, clientHeight);
  FCorner->setGeometry(clientWidth, clientHeight, barWidth, barHeight);
  FHorz->setVisible(horz);
  FVert->setVisible(vert);
  FCorner->setVisible(horz && vert);
}

QMargins TFormWidget::CurrentFrame() const {
  const QWindow* window = windowHandle();
  if (!window || !isVisible()) return FFrame;
  const QMargins margins = window->frameMargins();
  // Qt reads the frame again only at its next configure notification; until it has, its figure
  // is stale and moving or resizing by it would misplace the frame.
  QMargins announced;
  if (ReadFrameExtents(*this, announced) && announced != margins) return FFrame;
  return margins;
}

bool TFormWidget::FrameMayHaveChanged() {
  const QMargins frame = CurrentFrame();
  if (frame == FFrame) return false;
  FFrame = frame;
  // The window manager keeps the frame's corner where it is; only the client's size follows.
  FForm.ApplyOuterBounds(false);
  return true;
}

void TFormWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  CallGuarded([this] {
    FForm.UpdateScrollBars();
    if (!FrameMayHaveChanged()) SyncOuterBounds();
  });
}

void TFormWidget::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  CallGuarded([this] {
    if (!FrameMayHaveChanged()) SyncOuterBounds();
  });
}

void TFormWidget::SyncOuterBounds() {
  // The user moved or resized the window: the form's bounds follow without being applied back.
  if (Syncing || !isVisible()) return;
  const QRect outer = geometry().marginsAdded(FFrame);
  Syncing = true;
  try {
    FForm.SetBounds(outer.x(), outer.y(), outer.width(), outer.height());
  } catch (...) {
    Syncing = false;
    throw;
  }
  Syncing = false;
}

void TFormWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (QWindow* window = windowHandle(); window && window != FWatchedWindow) {
    window->installEventFilter(this);
    FWatchedWindow = window;
  }
  CallGuarded([this] { FrameMayHaveChanged(); });
}

bool TFormWidget::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // A control the user tabs to while it is scrolled out of sight is scrolled into view. Focus
    // that comes back with the window's activation leaves the scroll position alone.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
        reason != Qt::ShortcutFocusReason) {
      return QWidget::eventFilter(watched, event);
    }
    auto* control = qobject_cast<QWidget*>(watched);
    while (control && control->parentWidget() != FClient) control = control->parentWidget();
    if (control) {
      const QRect r = control->geometry();
      CallGuarded([&] {
        FForm.ScrollInView(TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
      });
    }
  } else if (watched == FWatchedWindow && event->type() == QEvent::Expose) {
    // Uncovered parts are painted through the paint cycle, as the window system asks for.
    const QRegion& region = ExposedPart::Of(*static_cast<QExposeEvent*>(event));
    FClient->Exposed(region.translated(-FClient->pos()));
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qx
