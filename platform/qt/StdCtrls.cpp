#include "qximageview/qt/StdCtrls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "qximageview/graphics/Exceptions.h"
#include "qximageview/qt/QtConvert.h"

namespace qx {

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

TCheckBox::TCheckBox(TComponent* owner) : TQtControl(owner, new QCheckBox) {}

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

TListBox::TListBox(TComponent* owner) : TQtControl(owner, new QListWidget) {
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

TButton::TButton(TComponent* owner) : TQtControl(owner, new QPushButton) {}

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

TTrackBar::TTrackBar(TComponent* owner) : TQtControl(owner, new QSlider(Qt::Horizontal)) {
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
    auto* button = new QRadioButton(ToQString(FItems[static_cast<size_t>(i)]), Group());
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
