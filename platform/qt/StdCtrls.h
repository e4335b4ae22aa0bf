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

class QX_WIDGETS_EXPORT TLabel : public TQtControl {
 public:
  explicit TLabel(TComponent* owner);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& caption);
  /// True: the label takes the size of its text whenever the text or the font changes.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);

 protected:
  void FontChanged() override;

 private:
  void AdjustBounds();
  QLabel* Label() const;
  std::string FCaption;
  bool FAutoSize = true;
};

class QX_WIDGETS_EXPORT TCheckBox : public TQtControl {
 public:
  explicit TCheckBox(TComponent* owner);
  std::string Caption() const;
  void SetCaption(const std::string& caption);
  bool Checked() const;
  void SetChecked(bool value);

 private:
  QCheckBox* Box() const;
};

class QX_WIDGETS_EXPORT TListBox : public TQtControl {
 public:
  explicit TListBox(TComponent* owner);
  std::vector<std::string> Items() const;
  void AddItem(const std::string& item);
  void SetItems(const std::vector<std::string>& items);
  /// -1: nothing selected.
  int32_t ItemIndex() const;
  void SetItemIndex(int32_t index);
  int32_t ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int32_t height);
  /// The input method named for East-Asian keyboards; kept as a setting, not applied.
  const std::string& ImeName() const { return FImeName; }
  void SetImeName(const std::string& name) { FImeName = name; }

 private:
  QListWidget* List() const;
  int32_t FItemHeight = 13;
  std::string FImeName;
};

class QX_WIDGETS_EXPORT TButton : public TQtControl {
 public:
  explicit TButton(TComponent* owner);
  std::string Caption() const;
  void SetCaption(const std::string& caption);

 protected:
  QPushButton* Button() const;
};

/// A push button that may carry a glyph; none is used here.
class QX_WIDGETS_EXPORT TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* owner) : TButton(owner) {}
};

class QX_WIDGETS_EXPORT TEdit : public TQtControl {
 public:
  explicit TEdit(TComponent* owner);
  std::string Text() const;
  void SetText(const std::string& text);
  bool ReadOnly() const;
  void SetReadOnly(bool value);
  const std::string& ImeName() const { return FImeName; }
  void SetImeName(const std::string& name) { FImeName = name; }

 private:
  QLineEdit* Edit() const;
  std::string FImeName;
};

enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };

class QX_WIDGETS_EXPORT TTrackBar : public TQtControl {
 public:
  explicit TTrackBar(TComponent* owner);
  int32_t Min() const;
  void SetMin(int32_t value);
  int32_t Max() const;
  void SetMax(int32_t value);
  int32_t Position() const;
  void SetPosition(int32_t value);
  int32_t PageSize() const;
  void SetPageSize(int32_t value);
  int32_t LineSize() const;
  void SetLineSize(int32_t value);
  int32_t Frequency() const;
  void SetFrequency(int32_t value);
  TTickMark TickMarks() const { return FTickMarks; }
  void SetTickMarks(TTickMark marks);

 private:
  QSlider* Slider() const;
  TTickMark FTickMarks = tmBottomRight;
};

class QX_WIDGETS_EXPORT TRadioGroup : public TQtControl {
 public:
  explicit TRadioGroup(TComponent* owner);
  std::string Caption() const;
  void SetCaption(const std::string& caption);
  const std::vector<std::string>& Items() const { return FItems; }
  void SetItems(const std::vector<std::string>& items);
  int32_t Columns() const { return FColumns; }
  void SetColumns(int32_t columns);
  int32_t ItemIndex() const;
  void SetItemIndex(int32_t index);

 private:
  void Rebuild();
  QGroupBox* Group() const;
  std::vector<std::string> FItems;
  int32_t FColumns = 1;
  QButtonGroup* FButtons = nullptr;
};

}  // namespace qx
