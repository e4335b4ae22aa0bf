#pragma once

#include <string>
#include <vector>

#include "qximageview/WidgetsExport.h"
#include "qximageview/platform/qt/Forms.h"

class QLabel;
class QCheckBox;
class QListWidget;
class QPushButton;
class QLineEdit;
class QSlider;
class QGroupBox;
class QButtonGroup;

namespace qx {

// Thin wrappers over Qt widgets with the properties a form sets.

/// A line of plain text on a form (a QLabel), top-left aligned; it takes no mouse input.
class QX_WIDGETS_EXPORT TLabel : public TQtControl {
 public:
  /// An empty label that sizes itself to its text.
  explicit TLabel(TComponent* owner);
  /// The text, UTF-8, shown as plain text.
  const std::string& Caption() const { return FCaption; }
  /// Sets Caption; with AutoSize the bounds follow.
  void SetCaption(const std::string& caption);
  /// True: the label takes the size of its text whenever the text or the font changes.
  bool AutoSize() const { return FAutoSize; }
  /// Sets AutoSize; true sizes the label now.
  void SetAutoSize(bool value);

 protected:
  /// With AutoSize, the bounds follow the new font.
  void FontChanged() override;

 private:
  void AdjustBounds();
  QLabel* Label() const;
  std::string FCaption;
  bool FAutoSize = true;
};

/// A check box with its caption (a QCheckBox); a click anywhere on it toggles it.
class QX_WIDGETS_EXPORT TCheckBox : public TQtControl {
 public:
  /// An unchecked box without caption.
  explicit TCheckBox(TComponent* owner);
  /// The caption, UTF-8.
  std::string Caption() const;
  /// Sets Caption.
  void SetCaption(const std::string& caption);
  /// Whether the box is checked; false at first.
  bool Checked() const;
  /// Checks or unchecks the box.
  void SetChecked(bool value);

 private:
  QCheckBox* Box() const;
};

/// A list of texts with a single selection (a QListWidget), in the order given.
class QX_WIDGETS_EXPORT TListBox : public TQtControl {
 public:
  /// An empty list, nothing selected.
  explicit TListBox(TComponent* owner);
  /// The texts, UTF-8, top first.
  std::vector<std::string> Items() const;
  /// Appends a text at the bottom.
  void AddItem(const std::string& item);
  /// Replaces every text; nothing is selected afterwards.
  void SetItems(const std::vector<std::string>& items);
  /// -1: nothing selected.
  int32_t ItemIndex() const;
  /// Selects the item at index (-1: none); raises Exception outside -1 to the last index.
  void SetItemIndex(int32_t index);
  /// The height of each row in pixels; 13 by default.
  int32_t ItemHeight() const { return FItemHeight; }
  /// Sets ItemHeight; raises Exception unless it is positive.
  void SetItemHeight(int32_t height);
  /// The input method named for East-Asian keyboards; kept as a setting, not applied.
  const std::string& ImeName() const { return FImeName; }
  /// Sets ImeName.
  void SetImeName(const std::string& name) { FImeName = name; }

 private:
  QListWidget* List() const;
  int32_t FItemHeight = 13;
  std::string FImeName;
};

/// A push button (a QPushButton) whose click calls OnClick.
class QX_WIDGETS_EXPORT TButton : public TQtControl {
 public:
  /// A button without caption.
  explicit TButton(TComponent* owner);
  /// The caption, UTF-8; & marks the mnemonic.
  std::string Caption() const;
  /// Sets Caption.
  void SetCaption(const std::string& caption);

 protected:
  /// The wrapped button.
  QPushButton* Button() const;
};

/// A push button that may carry a glyph; none is used here.
class QX_WIDGETS_EXPORT TBitBtn : public TButton {
 public:
  /// A button without caption or glyph.
  explicit TBitBtn(TComponent* owner) : TButton(owner) {}
};

/// A one-line text field (a QLineEdit).
class QX_WIDGETS_EXPORT TEdit : public TQtControl {
 public:
  /// An empty, editable field.
  explicit TEdit(TComponent* owner);
  /// The text, UTF-8.
  std::string Text() const;
  /// Replaces the text.
  void SetText(const std::string& text);
  /// Whether the user cannot change the text; false by default.
  bool ReadOnly() const;
  /// Sets ReadOnly.
  void SetReadOnly(bool value);
  /// The input method named for East-Asian keyboards; kept as a setting, not applied.
  const std::string& ImeName() const { return FImeName; }
  /// Sets ImeName.
  void SetImeName(const std::string& name) { FImeName = name; }

 private:
  QLineEdit* Edit() const;
  std::string FImeName;
};

/// Where a track bar draws its tick marks.
enum TTickMark {
  tmBottomRight,  ///< Below a horizontal bar (right of a vertical one).
  tmTopLeft,      ///< Above (left).
  tmBoth,         ///< On both sides.
};

/// A horizontal slider over a range of whole numbers (a QSlider): 0 to 10, steps of 1, pages of 2,
/// a tick each step, at first.
class QX_WIDGETS_EXPORT TTrackBar : public TQtControl {
 public:
  /// A track bar at 0 of 0 to 10.
  explicit TTrackBar(TComponent* owner);
  /// The smallest position.
  int32_t Min() const;
  /// Sets Min; Max and Position follow when they would lie below it.
  void SetMin(int32_t value);
  /// The largest position.
  int32_t Max() const;
  /// Sets Max; Min and Position follow when they would lie above it.
  void SetMax(int32_t value);
  /// The position of the thumb, within Min to Max.
  int32_t Position() const;
  /// Moves the thumb, clamped to Min to Max.
  void SetPosition(int32_t value);
  /// The step of Page Up, Page Down and a click beside the thumb.
  int32_t PageSize() const;
  /// Sets PageSize.
  void SetPageSize(int32_t value);
  /// The step of the arrow keys.
  int32_t LineSize() const;
  /// Sets LineSize.
  void SetLineSize(int32_t value);
  /// Positions between two tick marks.
  int32_t Frequency() const;
  /// Sets Frequency.
  void SetFrequency(int32_t value);
  /// Where the ticks are drawn; tmBottomRight by default.
  TTickMark TickMarks() const { return FTickMarks; }
  /// Sets TickMarks.
  void SetTickMarks(TTickMark marks);

 private:
  QSlider* Slider() const;
  TTickMark FTickMarks = tmBottomRight;
};

/// A titled group of exclusive radio buttons, one per item, laid out in columns (a QGroupBox).
class QX_WIDGETS_EXPORT TRadioGroup : public TQtControl {
 public:
  /// An empty group in one column, nothing chosen.
  explicit TRadioGroup(TComponent* owner);
  /// The group's title, UTF-8.
  std::string Caption() const;
  /// Sets Caption.
  void SetCaption(const std::string& caption);
  /// The buttons' captions, UTF-8, in order.
  const std::vector<std::string>& Items() const { return FItems; }
  /// Replaces the buttons; none is chosen afterwards.
  void SetItems(const std::vector<std::string>& items);
  /// The number of columns the buttons fill, top to bottom; 1 by default.
  int32_t Columns() const { return FColumns; }
  /// Sets Columns; raises Exception outside 1 to 16.
  void SetColumns(int32_t columns);
  /// The chosen button's index; -1: none.
  int32_t ItemIndex() const;
  /// Chooses the button at index (-1: none); raises Exception outside -1 to the last index.
  void SetItemIndex(int32_t index);

 private:
  void Rebuild();
  QGroupBox* Group() const;
  std::vector<std::string> FItems;
  int32_t FColumns = 1;
  QButtonGroup* FButtons = nullptr;
};

}  // namespace qx
