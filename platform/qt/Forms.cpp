#include "qximageview/qt/Forms.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "qximageview/graphics/RealMath.h"
#include "qximageview/qt/Application.h"
#include "qximageview/qt/HostWidget.h"
#include "qximageview/qt/QtConvert.h"

namespace qx {

std::function<int32_t(const TFont&)> TForm::MeasureTextHeight = [](const TFont& font) {
  return static_cast<int32_t>(QFontMetrics(ToQFont(font)).height());
};

std::function<int32_t()> TForm::ScreenPixelsPerInch = [] {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? static_cast<int32_t>(qRound(screen->logicalDotsPerInchY())) : 96;
};

// ---- TForm ------------------------------------------------------------------------------

TForm::TForm(TComponent* owner)
    : TWinControl(owner), FWidget(std::make_unique<TFormWidget>(*this)) {
  AttachHost(FWidget.get());
  FWidget->setFont(ToQFont(FFont));
}

TForm::~TForm() {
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

void TForm::ApplyOuterBounds() {
  if (!FWidget) return;
  // The frame is what the window manager adds around the client area; none before mapping.
  const QRect frame = FWidget->frameGeometry();
  const QRect client = FWidget->geometry();
  const int frameWidth = FWidget->isVisible() ? frame.width() - client.width() : 0;
  const int frameHeight = FWidget->isVisible() ? frame.height() - client.height() : 0;
  const int clientWidth = std::max(0, Width() - frameWidth);
  const int clientHeight = std::max(0, Height() - frameHeight);
  FWidget->Syncing = true;
  FWidget->move(Left(), Top());
  FWidget->resize(clientWidth, clientHeight);
  FWidget->Syncing = false;
  SetClientSize(clientWidth, clientHeight);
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
  widget->setParent(form ? form->Widget() : nullptr);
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
