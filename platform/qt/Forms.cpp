#include "qximageview/platform/qt/Forms.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWidget>
#include <algorithm>

#include "qximageview/platform/graphics/RealMath.h"
#include "qximageview/platform/qt/Application.h"
#include "qximageview/platform/qt/FormWidget.h"
#include "qximageview/platform/qt/QtConvert.h"

namespace qx {

std::function<int32_t(const TFont&)> TForm::MeasureTextHeight = [](const TFont& font) {
  return static_cast<int32_t>(QFontMetrics(ToQFont(font)).height());
};

std::function<int32_t()> TForm::ScreenPixelsPerInch = [] {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? static_cast<int32_t>(qRound(screen->logicalDotsPerInchY())) : 96;
};

TScrollBarLayout LayoutScrollBars(int32_t width, int32_t height, int32_t extentX, int32_t extentY,
                                  int32_t barWidth, int32_t barHeight) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  TScrollBarLayout layout{false, false, width, height};
  // A bar that appears narrows the client area across it, which may make the other bar needed;
  // a second pass settles that.
  for (int pass = 0; pass < 2; ++pass) {
    if (!layout.Horz && extentX > layout.ClientWidth) {
      layout.Horz = true;
      layout.ClientHeight = std::max(0, height - std::max(barHeight, 0));
    }
    if (!layout.Vert && extentY > layout.ClientHeight) {
      layout.Vert = true;
      layout.ClientWidth = std::max(0, width - std::max(barWidth, 0));
    }
  }
  return layout;
}

// ---- TForm ------------------------------------------------------------------------------

TForm::TForm(TComponent* owner)
    : TWinControl(owner), FWidget(std::make_unique<TFormWidget>(*this)) {
  AttachHost(&FWidget->Client().Host());
  FWidget->setFont(ToQFont(FFont));
}

TForm::~TForm() {
  FDestroying = true;
  if (Application) Application->FormDestroyed(this);
  // The controls' widgets live inside the form's window: they go first.
  DestroyComponents();
  AttachHost(nullptr);
  FWidget.reset();
}

void TForm::SetCaption(const std::string& caption) {
  FCaption = caption;
  FWidget->setWindowTitle(ToQString(caption));
}

void TForm::SetFont(const TFont& font) {
  FFont = font;
  FWidget->setFont(ToQFont(font));
  for (int i = 0; i < ControlCount(); ++i) {
    if (auto* c = dynamic_cast<TQtControl*>(Controls(i))) c->ParentFontChanged(font);
  }
}

void TForm::AfterConstruction() {
  const int32_t ppi = ScreenPixelsPerInch();
  if (FPixelsPerInch > 0 && ppi != FPixelsPerInch) {
    TFont font = FFont;
    font.Height = MulDiv(font.Height, ppi, FPixelsPerInch);
    SetFont(font);
  }
  const int32_t textHeight = MeasureTextHeight(FFont);
  if (FTextHeight > 0 && textHeight != FTextHeight) ScaleControls(textHeight, FTextHeight);
  if (!FOldCreateOrder && OnCreate) CallGuarded([this] { OnCreate(this); });
}

void TForm::ScaleControls(int32_t multiplier, int32_t divisor) {
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    c->SetBounds(MulDiv(c->Left(), multiplier, divisor), MulDiv(c->Top(), multiplier, divisor),
                 MulDiv(c->Width(), multiplier, divisor), MulDiv(c->Height(), multiplier, divisor));
    if (auto* q = dynamic_cast<TQtControl*>(c); q && !q->ParentFont()) {
      TFont font = q->Font();
      font.Height = MulDiv(font.Height, multiplier, divisor);
      q->SetFont(font);
    }
  }
}

void TForm::BoundsChanged() {
  if (!FWidget->Syncing) ApplyOuterBounds();
}

void TForm::ApplyOuterBounds(bool move) {
  if (!FWidget) return;
  // The frame is what the window manager adds around the window; none before it is known.
  const QMargins frame = FWidget->Frame();
  const int innerWidth = std::max(0, Width() - frame.left() - frame.right());
  const int innerHeight = std::max(0, Height() - frame.top() - frame.bottom());
  FWidget->Syncing = true;
  if (move) FWidget->move(Left(), Top());
  FWidget->resize(innerWidth, innerHeight);
  FWidget->Syncing = false;
  UpdateScrollBars();
}

void TForm::ControlBoundsChanged(TControl& /*control*/) {
  if (!FScrolling) UpdateScrollBars();
}

TPoint TForm::ControlsExtent() const {
  int64_t right = 0, bottom = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    const TControl* c = Controls(i);
    if (!c->Visible()) continue;
    right = std::max(right, int64_t{c->Left()} + c->Width() + FScrollPos.X);
    bottom = std::max(bottom, int64_t{c->Top()} + c->Height() + FScrollPos.Y);
  }
  return TPoint{static_cast<int32_t>(std::min<int64_t>(right, INT32_MAX)),
                static_cast<int32_t>(std::min<int64_t>(bottom, INT32_MAX))};
}

void TForm::UpdateScrollBars() {
  if (!FWidget || FUpdatingScrollBars || FScrolling || FDestroying) return;
  FUpdatingScrollBars = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{FUpdatingScrollBars};
  QScrollBar& horz = FWidget->HorzBar();
  QScrollBar& vert = FWidget->VertBar();
  const TPoint extent = ControlsExtent();
  FLayout = LayoutScrollBars(FWidget->width(), FWidget->height(), extent.X, extent.Y,
                             vert.sizeHint().width(), horz.sizeHint().height());
  // A hidden bar scrolls back to 0; a visible one keeps its position as far as its range lets it.
  const int32_t maxX = FLayout.Horz ? std::max(0, extent.X - FLayout.ClientWidth) : 0;
  const int32_t maxY = FLayout.Vert ? std::max(0, extent.Y - FLayout.ClientHeight) : 0;
  {
    const QSignalBlocker blockHorz(horz);
    const QSignalBlocker blockVert(vert);
    horz.setRange(0, maxX);
    horz.setPageStep(std::max(1, FLayout.ClientWidth));
    vert.setRange(0, maxY);
    vert.setPageStep(std::max(1, FLayout.ClientHeight));
  }
  FWidget->PlaceClient(FLayout.Horz, FLayout.Vert, FLayout.ClientWidth, FLayout.ClientHeight);
  SetClientSize(FLayout.ClientWidth, FLayout.ClientHeight);
  const TPoint pos{std::clamp(FScrollPos.X, 0, maxX), std::clamp(FScrollPos.Y, 0, maxY)};
  ScrollBy(FScrollPos.X - pos.X, FScrollPos.Y - pos.Y);
  FScrollPos = pos;
  const QSignalBlocker blockHorz(horz);
  const QSignalBlocker blockVert(vert);
  horz.setValue(pos.X);
  vert.setValue(pos.Y);
}

void TForm::SetScrollPos(int32_t x, int32_t y) {
  if (!FWidget) return;
  const TPoint pos{std::clamp(x, 0, FWidget->HorzBar().maximum()),
                   std::clamp(y, 0, FWidget->VertBar().maximum())};
  if (pos == FScrollPos) return;
  ScrollBy(FScrollPos.X - pos.X, FScrollPos.Y - pos.Y);
  FScrollPos = pos;
  const QSignalBlocker blockHorz(FWidget->HorzBar());
  const QSignalBlocker blockVert(FWidget->VertBar());
  FWidget->HorzBar().setValue(pos.X);
  FWidget->VertBar().setValue(pos.Y);
}

void TForm::ScrollInView(const TRect& rect) {
  const auto shift = [](int32_t low, int32_t high, int32_t size) -> int64_t {
    if (low < 0) return low;
    if (high > size) return std::min<int64_t>(int64_t{high} - size, low);
    return 0;
  };
  const int64_t x = FScrollPos.X + shift(rect.Left, rect.Right, ClientWidth());
  const int64_t y = FScrollPos.Y + shift(rect.Top, rect.Bottom, ClientHeight());
  SetScrollPos(static_cast<int32_t>(std::clamp<int64_t>(x, 0, INT32_MAX)),
               static_cast<int32_t>(std::clamp<int64_t>(y, 0, INT32_MAX)));
}

void TForm::ScrollBy(int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return;
  FScrolling = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{FScrolling};
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    const auto shifted = [](int32_t v, int32_t d) {
      return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + d, INT32_MIN, INT32_MAX));
    };
    c->SetBounds(shifted(c->Left(), dx), shifted(c->Top(), dy), c->Width(), c->Height());
  }
  // The whole client area shows a new part of the form.
  Invalidate();
}

void TForm::Show() {
  ApplyOuterBounds();
  FWidget->show();
}

void TForm::Close() {
  FWidget->close();
}

bool TForm::Showing() const {
  return FWidget->isVisible();
}

QWidget* TForm::Widget() const {
  return FWidget.get();
}

QWidget* TForm::ClientWidget() const {
  return &FWidget->Client();
}

// ---- TQtControl -------------------------------------------------------------------------

struct TQtControl::Holder {
  // Qt may delete the widget first, with the form's window.
  QPointer<QWidget> Widget;
};

TQtControl::TQtControl(TComponent* owner, QWidget* widget)
    : TControl(owner), FHolder(std::make_unique<Holder>()) {
  FHolder->Widget = widget;
  widget->hide();
}

TQtControl::~TQtControl() {
  if (FHolder->Widget) delete FHolder->Widget.data();
}

QWidget* TQtControl::Widget() const {
  return FHolder->Widget.data();
}

void TQtControl::SetParent(TWinControl* parent) {
  TControl::SetParent(parent);
  QWidget* widget = Widget();
  if (!widget) return;
  auto* form = dynamic_cast<TForm*>(parent);
  widget->setParent(form ? form->ClientWidget() : nullptr);
  if (form && FParentFont) {
    FFont = form->Font();
    widget->setFont(ToQFont(FFont));
    FontChanged();
  }
  widget->setGeometry(Left(), Top(), Width(), Height());
  widget->setVisible(form && Visible());
}

void TQtControl::SetVisible(bool v) {
  TControl::SetVisible(v);
  if (QWidget* widget = Widget()) widget->setVisible(v && Parent());
}

void TQtControl::SetEnabled(bool v) {
  TControl::SetEnabled(v);
  if (QWidget* widget = Widget()) widget->setEnabled(v);
}

void TQtControl::SetParentFont(bool value) {
  FParentFont = value;
  if (auto* form = dynamic_cast<TForm*>(Parent()); form && value) ParentFontChanged(form->Font());
}

void TQtControl::SetFont(const TFont& font) {
  FFont = font;
  FParentFont = false;
  if (QWidget* widget = Widget()) widget->setFont(ToQFont(font));
  FontChanged();
}

void TQtControl::ParentFontChanged(const TFont& font) {
  if (!FParentFont) return;
  FFont = font;
  if (QWidget* widget = Widget()) widget->setFont(ToQFont(font));
  FontChanged();
}

void TQtControl::BoundsChanged() {
  if (QWidget* widget = Widget()) widget->setGeometry(Left(), Top(), Width(), Height());
}

}  // namespace qx
