// The standard controls answer the mouse and the keyboard as controls of their kind do: only
// the left button selects in a list and Ctrl+click does not clear it; a check box or radio
// button takes a click anywhere in its rectangle; Up and Page Up move a track bar towards its
// minimum; Enter presses a focused button.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "demo/Test_View.h"
#include "qximageview/platform/qt/Application.h"
#include "tests/platform/qt/QtTestSupport.h"

namespace qx {
namespace {

class StdCtrlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->CreateForm(form);
    form->Show();
    Settle();
  }
  void TearDown() override { delete form; }
  static void Settle() {
    for (int i = 0; i < 5; ++i) Application->ProcessMessages();
  }
  static void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
  }
  // The middle of a list item, in the list's viewport.
  QPoint ItemPoint(int row) const {
    auto* list = static_cast<QListWidget*>(form->lstEffects->Widget());
    return list->visualItemRect(list->item(row)).center();
  }
  QWidget* Viewport() const {
    return static_cast<QListWidget*>(form->lstEffects->Widget())->viewport();
  }

  TForm2* form = nullptr;
};

TEST_F(StdCtrlsTest, OnlyTheLeftButtonSelectsInTheListAndCtrlClickKeepsTheSelection) {
  test::Click(Viewport(), ItemPoint(3), Qt::RightButton);
  test::Click(Viewport(), ItemPoint(4), Qt::MiddleButton);
  EXPECT_EQ(form->lstEffects->ItemIndex(), -1);
  test::Click(Viewport(), ItemPoint(2));
  EXPECT_EQ(form->lstEffects->ItemIndex(), 2);
  test::Click(Viewport(), ItemPoint(5), Qt::RightButton);
  EXPECT_EQ(form->lstEffects->ItemIndex(), 2);
  // Ctrl+click on the selected item keeps it; on another one it moves the selection there.
  test::SendMouse(Viewport(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
                  ItemPoint(2), Qt::ControlModifier);
  test::SendMouse(Viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
                  ItemPoint(2), Qt::ControlModifier);
  EXPECT_EQ(form->lstEffects->ItemIndex(), 2);
  test::SendMouse(Viewport(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
                  ItemPoint(6), Qt::ControlModifier);
  test::SendMouse(Viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
                  ItemPoint(6), Qt::ControlModifier);
  EXPECT_EQ(form->lstEffects->ItemIndex(), 6);
}

TEST_F(StdCtrlsTest, ACheckBoxOrRadioButtonTogglesOnAClickAnywhereInItsRectangle) {
  // chkAutoSize is 97 wide; its text "AutoSize" ends well before that.
  QWidget* box = form->chkAutoSize->Widget();
  ASSERT_TRUE(form->chkAutoSize->Checked());
  test::Click(box, QPoint(box->width() - 2, box->height() / 2));
  EXPECT_FALSE(form->chkAutoSize->Checked());
  test::Click(box, QPoint(box->width() - 2, box->height() / 2), Qt::RightButton);
  EXPECT_FALSE(form->chkAutoSize->Checked());
  // The radio buttons fill their columns: a click at the right end of the "90" cell selects it.
  auto buttons = form->rdgRotate->Widget()->findChildren<QAbstractButton*>();
  ASSERT_EQ(buttons.size(), 4);
  QAbstractButton* ninety = buttons[1];
  ASSERT_EQ(ninety->text(), "90");
  test::Click(ninety, QPoint(ninety->width() - 1, ninety->height() / 2));
  EXPECT_EQ(form->rdgRotate->ItemIndex(), 1);
}

TEST_F(StdCtrlsTest, TheTrackBarsKeysMoveItAsTheStandardOnesDo) {
  QWidget* slider = form->TrackBar->Widget();
  struct Step {
    int key;
    int32_t position;
  };
  const Step steps[] = {
      {Qt::Key_Down, 2},      {Qt::Key_Right, 3},  {Qt::Key_Up, 2},    {Qt::Key_Left, 1},
      {Qt::Key_PageDown, 11}, {Qt::Key_PageUp, 1}, {Qt::Key_End, 100}, {Qt::Key_Home, 0},
  };
  for (const Step& s : steps) {
    Key(slider, s.key);
    EXPECT_EQ(form->TrackBar->Position(), s.position)
        << QKeySequence(s.key).toString().toStdString();
  }
  // The middle button does not set the position where it is pressed.
  form->TrackBar->SetPosition(1);
  test::Click(slider, QPoint(slider->width() - 5, slider->height() / 2), Qt::MiddleButton);
  EXPECT_EQ(form->TrackBar->Position(), 1);
  EXPECT_EQ(form->edtTrack->Text(), "0");
}

TEST_F(StdCtrlsTest, EnterPressesTheFocusedButton) {
  auto* button = static_cast<QPushButton*>(form->Button1->Widget());
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  Key(button, Qt::Key_Return);
  // The press shows for a moment, then the button is released and clicked.
  for (int i = 0; i < 50 && clicks == 0; ++i) {
    QTest::qWait(10);
  }
  EXPECT_EQ(clicks, 1);
  Key(button, Qt::Key_Space);
  EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace qx
