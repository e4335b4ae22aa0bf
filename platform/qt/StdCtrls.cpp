#include "qximageview/platform/qt/StdCtrls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/platform/qt/QtConvert.h"

namespace qx {

namespace {

// Qt's widgets where they differ visibly from the standard controls of the form's platform.

// A check box or radio button answers a click anywhere in its rectangle, not only on the mark
// and the text.
template <class Button>
class WholeAreaButton : public Button {
 public:
  using Button::Button;

 protected:
  bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};

// A single-selection list: only the left button selects; Ctrl+click does not clear the
// selection, it selects the item like a plain click.
class StandardListWidget final : public QListWidget {
 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) {
      event->accept();
      return;
    }
    QListWidget::mousePressEvent(event);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) {
      event->accept();
      return;
    }
    QListWidget::mouseDoubleClickEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // Dragging with another button held selects nothing either.
    if (!(event->buttons() & Qt::LeftButton) && event->buttons() != Qt::NoButton) {
      event->accept();
      return;
    }
    QListWidget::mouseMoveEvent(event);
  }
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override {
    QItemSelectionModel::SelectionFlags flags = QListWidget::selectionCommand(index, event);
    if (flags & QItemSelectionModel::Deselect) {
      flags &= ~QItemSelectionModel::SelectionFlags(QItemSelectionModel::Deselect);
      flags |= QItemSelectionModel::ClearAndSelect;
    }
    return flags;
  }
};

// A push button is pressed by Enter as well as Space while it has the focus.
class StandardPushButton final : public QPushButton {
 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
      animateClick();
      event->accept();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

// A horizontal track bar: Up and Page Up move the thumb towards the minimum (left), Down and
// Page Down towards the maximum, as Left and Right do; the middle button does not set the
// position where it is pressed.
class StandardSlider final : public QSlider {
 public:
  StandardSlider() : QSlider(Qt::Horizontal) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Up:
        triggerAction(SliderSingleStepSub);
        break;
      case Qt::Key_Down:
        triggerAction(SliderSingleStepAdd);
        break;
      case Qt::Key_PageUp:
        triggerAction(SliderPageStepSub);
        break;
      case Qt::Key_PageDown:
        triggerAction(SliderPageStepAdd);
        break;
      default:
        QSlider::keyPressEvent(event);
        return;
    }
    event->accept();
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) {
      event->accept();
      return;
    }
    QSlider::mousePressEvent(event);
  }
};

}  // namespace

// ---- TLabel -----------------------------------------------------------------------------

TLabel::TLabel(TComponent* owner) : TQtControl(owner, new QLabel) {
  Label()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label()->setTextFormat(Qt::PlainText);
  // Labels are windowless in spirit: they take no mouse input of their own.
  Label()->setAttribute(Qt::WA_TransparentForMouseEvents);
  SetTabStop(false);
}

QLabel* TLabel::Label() const {
  return static_cast<QLabel*>(Widget());
}

void TLabel::SetCaption(const std::string& caption) {
  FCaption = caption;
  Label()->setText(ToQString(caption));
  AdjustBounds();
}

void TLabel::SetAutoSize(bool value) {
  FAutoSize = value;
  AdjustBounds();
}

void TLabel::FontChanged() {
  AdjustBounds();
}

void TLabel::AdjustBounds() {
  if (!FAutoSize) return;
  const QFontMetrics metrics(Label()->font());
  SetBounds(Left(), Top(), static_cast<int32_t>(metrics.horizontalAdvance(ToQString(FCaption))),
            static_cast<int32_t>(metrics.height()));
}

// ---- TCheckBox --------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner) : TQtControl(owner, new WholeAreaButton<QCheckBox>) {}

QCheckBox* TCheckBox::Box() const {
  return static_cast<QCheckBox*>(Widget());
}

std::string TCheckBox::Caption() const {
  return Box()->text().toStdString();
}

void TCheckBox::SetCaption(const std::string& caption) {
  Box()->setText(ToQString(caption));
}

bool TCheckBox::Checked() const {
  return Box()->isChecked();
}

void TCheckBox::SetChecked(bool value) {
  Box()->setChecked(value);
}

// ---- TListBox ---------------------------------------------------------------------------

TListBox::TListBox(TComponent* owner) : TQtControl(owner, new StandardListWidget) {
  List()->setSelectionMode(QAbstractItemView::SingleSelection);
  List()->setSortingEnabled(false);
  List()->setUniformItemSizes(true);
}

QListWidget* TListBox::List() const {
  return static_cast<QListWidget*>(Widget());
}

std::vector<std::string> TListBox::Items() const {
  std::vector<std::string> items;
  for (int i = 0; i < List()->count(); ++i) items.push_back(List()->item(i)->text().toStdString());
  return items;
}

void TListBox::AddItem(const std::string& item) {
  auto* entry = new QListWidgetItem(ToQString(item));
  entry->setSizeHint(QSize(-1, FItemHeight));
  List()->addItem(entry);
}

void TListBox::SetItems(const std::vector<std::string>& items) {
  List()->clear();
  for (const std::string& item : items) AddItem(item);
}

int32_t TListBox::ItemIndex() const {
  const QList<QListWidgetItem*> selected = List()->selectedItems();
  return selected.isEmpty() ? -1 : static_cast<int32_t>(List()->row(selected.front()));
}

void TListBox::SetItemIndex(int32_t index) {
  if (index < -1 || index >= List()->count()) throw Exception("List index out of bounds");
  List()->clearSelection();
  if (index >= 0) List()->setCurrentRow(index);
}

void TListBox::SetItemHeight(int32_t height) {
  if (height <= 0) throw Exception("Item height must be positive");
  FItemHeight = height;
  for (int i = 0; i < List()->count(); ++i) List()->item(i)->setSizeHint(QSize(-1, height));
}

// ---- TButton ----------------------------------------------------------------------------

TButton::TButton(TComponent* owner) : TQtControl(owner, new StandardPushButton) {}

QPushButton* TButton::Button() const {
  return static_cast<QPushButton*>(Widget());
}

std::string TButton::Caption() const {
  return Button()->text().toStdString();
}

void TButton::SetCaption(const std::string& caption) {
  Button()->setText(ToQString(caption));
}

// ---- TEdit ------------------------------------------------------------------------------

TEdit::TEdit(TComponent* owner) : TQtControl(owner, new QLineEdit) {}

QLineEdit* TEdit::Edit() const {
  return static_cast<QLineEdit*>(Widget());
}

std::string TEdit::Text() const {
  return Edit()->text().toStdString();
}

void TEdit::SetText(const std::string& text) {
  Edit()->setText(ToQString(text));
}

bool TEdit::ReadOnly() const {
  return Edit()->isReadOnly();
}

void TEdit::SetReadOnly(bool value) {
  Edit()->setReadOnly(value);
}

// ---- TTrackBar --------------------------------------------------------------------------

TTrackBar::TTrackBar(TComponent* owner) : TQtControl(owner, new StandardSlider) {
  Slider()->setRange(0, 10);
  Slider()->setSingleStep(1);
  Slider()->setPageStep(2);
  Slider()->setTickInterval(1);
  Slider()->setTickPosition(QSlider::TicksBelow);
}

QSlider* TTrackBar::Slider() const {
  return static_cast<QSlider*>(Widget());
}

int32_t TTrackBar::Min() const {
  return Slider()->minimum();
}
void TTrackBar::SetMin(int32_t value) {
  Slider()->setMinimum(value);
}
int32_t TTrackBar::Max() const {
  return Slider()->maximum();
}
void TTrackBar::SetMax(int32_t value) {
  Slider()->setMaximum(value);
}
int32_t TTrackBar::Position() const {
  return Slider()->value();
}
void TTrackBar::SetPosition(int32_t value) {
  Slider()->setValue(value);
}
int32_t TTrackBar::PageSize() const {
  return Slider()->pageStep();
}
void TTrackBar::SetPageSize(int32_t value) {
  Slider()->setPageStep(value);
}
int32_t TTrackBar::LineSize() const {
  return Slider()->singleStep();
}
void TTrackBar::SetLineSize(int32_t value) {
  Slider()->setSingleStep(value);
}
int32_t TTrackBar::Frequency() const {
  return Slider()->tickInterval();
}
void TTrackBar::SetFrequency(int32_t value) {
  Slider()->setTickInterval(value);
}

void TTrackBar::SetTickMarks(TTickMark marks) {
  FTickMarks = marks;
  Slider()->setTickPosition(marks == tmBottomRight ? QSlider::TicksBelow
                            : marks == tmTopLeft   ? QSlider::TicksAbove
                                                   : QSlider::TicksBothSides);
}

// ---- TRadioGroup ------------------------------------------------------------------------

TRadioGroup::TRadioGroup(TComponent* owner) : TQtControl(owner, new QGroupBox) {
  FButtons = new QButtonGroup(Group());
  FButtons->setExclusive(true);
  auto* layout = new QGridLayout(Group());
  layout->setContentsMargins(8, 2, 8, 2);
  layout->setSpacing(0);
}

QGroupBox* TRadioGroup::Group() const {
  return static_cast<QGroupBox*>(Widget());
}

std::string TRadioGroup::Caption() const {
  return Group()->title().toStdString();
}

void TRadioGroup::SetCaption(const std::string& caption) {
  Group()->setTitle(ToQString(caption));
}

void TRadioGroup::SetItems(const std::vector<std::string>& items) {
  FItems = items;
  Rebuild();
}

void TRadioGroup::SetColumns(int32_t columns) {
  if (columns < 1 || columns > 16) throw Exception("Columns must lie between 1 and 16");
  FColumns = columns;
  Rebuild();
}

void TRadioGroup::Rebuild() {
  const int32_t selected = ItemIndex();
  for (QAbstractButton* b : FButtons->buttons()) {
    FButtons->removeButton(b);
    delete b;
  }
  auto* layout = static_cast<QGridLayout*>(Group()->layout());
  // Items fill the columns top to bottom, as many rows as needed.
  const int count = static_cast<int>(FItems.size());
  const int rows = (count + FColumns - 1) / FColumns;
  for (int i = 0; i < count; ++i) {
    auto* button =
        new WholeAreaButton<QRadioButton>(ToQString(FItems[static_cast<size_t>(i)]), Group());
    FButtons->addButton(button, i);
    layout->addWidget(button, rows ? i % rows : 0, rows ? i / rows : 0);
  }
  if (selected >= 0 && selected < count) FButtons->button(selected)->setChecked(true);
}

int32_t TRadioGroup::ItemIndex() const {
  return FButtons ? FButtons->checkedId() : -1;
}

void TRadioGroup::SetItemIndex(int32_t index) {
  if (index < -1 || index >= static_cast<int32_t>(FItems.size()))
    throw Exception("List index out of bounds");
  if (index == -1) {
    if (QAbstractButton* b = FButtons->checkedButton()) {
      FButtons->setExclusive(false);
      b->setChecked(false);
      FButtons->setExclusive(true);
    }
    return;
  }
  FButtons->button(index)->setChecked(true);
}

}  // namespace qx
