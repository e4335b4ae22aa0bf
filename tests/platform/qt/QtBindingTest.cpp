// The Qt binding turns Qt's mouse events into the window layer's messages: shift sets, client
// coordinates, double-clicks, the mouse grab for a capture and the application-wide cursor.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWidget>

#include "qximageview/platform/qt/Application.h"
#include "qximageview/platform/qt/Forms.h"
#include "qximageview/platform/qt/StdCtrls.h"
#include "tests/platform/controls/MouseLog.h"
#include "tests/platform/qt/QtTestSupport.h"

namespace qx {
namespace {

// Notes its mouse notifications (test::TRecording) and paints itself blue.
class Recorder : public test::TRecording<TGraphicControl> {
 public:
  using test::TRecording<TGraphicControl>::TRecording;
  void MouseDown(TMouseButton b, TShiftState s, int32_t x, int32_t y) override {
    test::TRecording<TGraphicControl>::MouseDown(b, s, x, y);
    if (b == mbRight && captureOnRight) SetMouseCapture(true);
  }
  void Paint() override {
    Canvas().Brush().SetColor(clBlue);
    Canvas().FillRect(ClientRect());
  }

  bool captureOnRight = false;
};

class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::g_handledErrors.clear();
    Application->CreateForm(form);
    form->SetBounds(10, 10, 300, 200);
    recorder = new Recorder(form);
    recorder->SetParent(form);
    recorder->SetBounds(50, 40, 100, 80);
    form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    Screen->SetCursor(crDefault);
    delete form;
  }
  QWidget* window() const { return form->ClientWidget(); }

  TForm* form = nullptr;
  Recorder* recorder = nullptr;
};

TEST_F(BindingTest, PressAndReleaseCarryKeysButtonsAndClientCoordinates) {
  test::SendMouse(window(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
                  QPoint(60, 50), Qt::ControlModifier | Qt::ShiftModifier);
  test::SendMouse(window(), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(20, 30),
                  Qt::AltModifier);
  test::SendMouse(window(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
                  QPoint(70, 55));
  const std::vector<std::string> expected = {
      "down(L,[SCL],10,10)",
      "move([AL],-30,-10)",  // captured: points outside the control arrive too
      "click",
      "up(L,[],20,15)",
  };
  EXPECT_EQ(recorder->Calls, expected);
}

TEST_F(BindingTest, ADoubleClickCallsDblClickBeforeTheDoublePress) {
  test::DoubleClick(window(), QPoint(60, 50));
  const std::vector<std::string> expected = {
      "down(L,[L],10,10)",  "click",          "up(L,[],10,10)", "dblclick",
      "down(L,[LD],10,10)", "up(L,[],10,10)",
  };
  EXPECT_EQ(recorder->Calls, expected);
}

TEST_F(BindingTest, ALeftPressGrabsTheMouseUntilTheRelease) {
  test::SendMouse(window(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
                  QPoint(60, 50));
  EXPECT_EQ(QWidget::mouseGrabber(), window());
  EXPECT_TRUE(recorder->MouseCapture());
  test::SendMouse(window(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
                  QPoint(60, 50));
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_FALSE(recorder->MouseCapture());
}

TEST_F(BindingTest, AControlCapturingForTheRightButtonReceivesEverythingUntilALeftRelease) {
  recorder->captureOnRight = true;
  test::SendMouse(window(), QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton,
                  QPoint(60, 50));
  test::SendMouse(window(), QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton,
                  QPoint(61, 51));
  EXPECT_EQ(QWidget::mouseGrabber(), window());
  // A left click far away on the form still goes to the control, which then loses the capture.
  test::Click(window(), QPoint(250, 180));
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  const std::vector<std::string> expected = {
      "down(R,[R],10,10)",
      "up(R,[],11,11)",
      "down(L,[L],200,140)",
      "up(L,[],200,140)",
  };
  EXPECT_EQ(recorder->Calls, expected);
}

TEST_F(BindingTest, CancelModeReleasesTheGrabAndEndsALeftPress) {
  test::SendMouse(window(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
                  QPoint(60, 50));
  form->CancelMode();
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  ASSERT_EQ(recorder->Calls.size(), 2u);
  EXPECT_EQ(recorder->Calls[1], "up(L,[],-1,-1)");
}

TEST_F(BindingTest, TheScreenCursorOverridesEveryWindowUntilDefault) {
  Screen->SetCursor(crHandPoint);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
  Screen->SetCursor(crHandPoint);
  Screen->SetCursor(crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(BindingTest, TheCursorOfTheControlUnderThePointerIsShown) {
  recorder->SetCursor(crCross);
  test::SendMouse(window(), QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPoint(60, 50));
  EXPECT_EQ(window()->cursor().shape(), Qt::CrossCursor);
  test::SendMouse(window(), QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPoint(5, 5));
  EXPECT_EQ(window()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(BindingTest, RepaintDrawsTheSurfaceBeforeReturning) {
  for (int i = 0; i < 3; ++i) Application->ProcessMessages();
  recorder->Canvas().Brush().SetColor(clRed);
  recorder->Canvas().FillRect(recorder->ClientRect());
  EXPECT_EQ(form->Surface().PixelColor(60, 50), clRed);
  recorder->Repaint();
  EXPECT_EQ(form->Surface().PixelColor(60, 50), clBlue);
}

// Drawing outside a paint reaches the screen at once; a paint that was pending still waits for
// the event loop instead of running first and painting over the drawing.
TEST_F(BindingTest, DrawingOutsideAPaintLeavesAPendingPaintToTheLoop) {
  for (int i = 0; i < 3; ++i) Application->ProcessMessages();
  recorder->Invalidate();
  recorder->Canvas().Brush().SetColor(clRed);
  recorder->Canvas().FillRect(recorder->ClientRect());
  EXPECT_EQ(form->Surface().PixelColor(60, 50), clRed);
  for (int i = 0; i < 3; ++i) Application->ProcessMessages();
  EXPECT_EQ(form->Surface().PixelColor(60, 50), clBlue);
}

TEST_F(BindingTest, ALabelSizesItselfToItsText) {
  auto* label = new TLabel(form);
  label->SetParent(form);
  label->SetBounds(5, 5, 10, 10);
  label->SetCaption("a somewhat longer caption");
  const int wide = label->Width();
  label->SetCaption("short");
  EXPECT_LT(label->Width(), wide);
  EXPECT_EQ(label->Height(), 13);
  label->SetAutoSize(false);
  label->SetBounds(5, 5, 200, 30);
  label->SetCaption("x");
  EXPECT_EQ(label->Width(), 200);
}

}  // namespace
}  // namespace qx
