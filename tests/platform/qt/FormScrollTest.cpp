// The form's scroll bars: when they show, what the client area keeps, and that scrolling moves
// the windowless controls and the ones with widgets together, with painting and the mouse
// following them.
#include <gtest/gtest.h>

#include <QExposeEvent>
#include <QImage>
#include <QScrollBar>
#include <QWindow>

#include "demo/Test_View.h"
#include "qximageview/platform/qt/Application.h"
#include "qximageview/platform/qt/QtConvert.h"
#include "tests/platform/qt/QtTestSupport.h"

namespace qx {
namespace {

struct LayoutCase {
  const char* name;
  int32_t width, height, extentX, extentY;
  TScrollBarLayout expected;
};

TEST(ScrollBarLayout, BarsShowWhereTheControlsReachPastTheClientArea) {
  const LayoutCase cases[] = {
      {"large enough", 592, 401, 569, 355, {false, false, 592, 401}},
      {"exactly as large as the extent", 569, 355, 569, 355, {false, false, 569, 355}},
      {"too narrow", 500, 401, 569, 355, {true, false, 500, 386}},
      {"too low", 592, 300, 569, 355, {false, true, 577, 300}},
      {"the horizontal bar makes the vertical one needed",
       500,
       365,
       569,
       355,
       {true, true, 485, 350}},
      {"the vertical bar makes the horizontal one needed",
       580,
       300,
       569,
       355,
       {true, true, 565, 285}},
      {"both too small", 300, 250, 569, 355, {true, true, 285, 235}},
      {"smaller than the bars", 10, 10, 569, 355, {true, true, 0, 0}},
      {"no controls", 100, 100, 0, 0, {false, false, 100, 100}},
  };
  for (const LayoutCase& c : cases) {
    EXPECT_EQ(LayoutScrollBars(c.width, c.height, c.extentX, c.extentY, 15, 15), c.expected)
        << c.name;
  }
}

class FormScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::g_handledErrors.clear();
    Application->CreateForm(form);
    view = form->QXImageEffectView1;
    form->Show();
    Settle();
  }
  void TearDown() override { delete form; }
  static void Settle() {
    for (int i = 0; i < 5; ++i) Application->ProcessMessages();
  }
  // Resizes the window inside its frame, as a user does.
  void ResizeWindow(int width, int height) {
    form->Widget()->resize(width, height);
    Settle();
  }
  QScrollBar* Bar(Qt::Orientation orientation) const {
    for (QScrollBar* bar : form->Widget()->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly)) {
      if (bar->orientation() == orientation) return bar;
    }
    return nullptr;
  }
  QImage Shown() const {
    return form->ClientWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  TForm2* form = nullptr;
  TQXImageEffectView* view = nullptr;
};

TEST_F(FormScrollTest, AtItsDesignedSizeTheFormHasNoScrollBars) {
  EXPECT_FALSE(form->HorzScrollBarVisible());
  EXPECT_FALSE(form->VertScrollBarVisible());
  EXPECT_FALSE(Bar(Qt::Horizontal)->isVisible());
  EXPECT_FALSE(Bar(Qt::Vertical)->isVisible());
  EXPECT_EQ(form->ControlsExtent(), (TPoint{569, 355}));
  // The client area is the outer size less whatever frame the platform draws.
  const QSize frame = form->Widget()->frameGeometry().size() - form->Widget()->size();
  EXPECT_EQ(form->ClientWidth(), 592 - frame.width());
  EXPECT_EQ(form->ClientHeight(), 401 - frame.height());
  EXPECT_EQ(form->ClientWidget()->size(), QSize(592, 401) - frame);
  EXPECT_EQ(form->BoundsRect(), (TRect{463, 219, 463 + 592, 219 + 401}));
}

TEST_F(FormScrollTest, ShrinkingShowsBothBarsAndGrowingHidesThemAndScrollsBack) {
  ResizeWindow(300, 250);
  QScrollBar* horz = Bar(Qt::Horizontal);
  QScrollBar* vert = Bar(Qt::Vertical);
  ASSERT_TRUE(form->HorzScrollBarVisible());
  ASSERT_TRUE(form->VertScrollBarVisible());
  EXPECT_TRUE(horz->isVisible());
  EXPECT_TRUE(vert->isVisible());
  const int barWidth = vert->width(), barHeight = horz->height();
  EXPECT_GT(barWidth, 0);
  EXPECT_EQ(form->ClientWidth(), 300 - barWidth);
  EXPECT_EQ(form->ClientHeight(), 250 - barHeight);
  EXPECT_EQ(form->ClientWidget()->geometry(), QRect(0, 0, 300 - barWidth, 250 - barHeight));
  EXPECT_EQ(horz->geometry(), QRect(0, 250 - barHeight, 300 - barWidth, barHeight));
  EXPECT_EQ(vert->geometry(), QRect(300 - barWidth, 0, barWidth, 250 - barHeight));
  // The bars span the controls' extent.
  EXPECT_EQ(horz->maximum(), 569 - form->ClientWidth());
  EXPECT_EQ(vert->maximum(), 355 - form->ClientHeight());
  EXPECT_EQ(horz->pageStep(), form->ClientWidth());

  // Scrolling moves every control by the same distance, widgets and windowless ones alike.
  horz->setValue(150);
  vert->setValue(60);
  EXPECT_EQ(form->HorzScrollPos(), 150);
  EXPECT_EQ(form->VertScrollPos(), 60);
  EXPECT_EQ(view->BoundsRect(), (TRect{368 - 150, 16 - 60, 569 - 150, 321 - 60}));
  EXPECT_EQ(form->lstEffects->BoundsRect(), (TRect{50, 4, 203, 261}));
  EXPECT_EQ(form->lstEffects->Widget()->geometry(), QRect(50, 4, 153, 257));
  EXPECT_EQ(form->Label2->Widget()->pos(), QPoint(16 - 150, 8 - 60));
  // The extent does not change with the scroll position.
  EXPECT_EQ(form->ControlsExtent(), (TPoint{569, 355}));

  // Scrolled past the end, a bar stops at its maximum.
  form->SetScrollPos(10000, 10000);
  EXPECT_EQ(form->HorzScrollPos(), horz->maximum());
  EXPECT_EQ(form->VertScrollPos(), vert->maximum());
  EXPECT_EQ(horz->value(), horz->maximum());
  EXPECT_EQ(view->Left() + form->HorzScrollPos(), 368);

  // Wide enough again, but still too low: the horizontal bar goes, its position back to 0.
  ResizeWindow(592, 300);
  EXPECT_FALSE(form->HorzScrollBarVisible());
  EXPECT_TRUE(form->VertScrollBarVisible());
  EXPECT_EQ(form->HorzScrollPos(), 0);
  EXPECT_EQ(view->Left(), 368);
  EXPECT_EQ(view->Top(), 16 - form->VertScrollPos());
  // A taller window keeps the bar while it is needed, its position within the new range.
  ResizeWindow(592, 380);
  EXPECT_FALSE(form->VertScrollBarVisible());
  EXPECT_EQ(view->BoundsRect(), (TRect{368, 16, 569, 321}));
  EXPECT_EQ(form->lstEffects->Widget()->geometry(), QRect(200, 64, 153, 257));
  EXPECT_EQ(form->ClientWidth(), 592);
  EXPECT_EQ(form->ClientHeight(), 380);
  EXPECT_TRUE(test::g_handledErrors.empty());
}

TEST_F(FormScrollTest, AControlMovedPastTheClientAreaBringsTheBarsAndBackAgain) {
  form->Button1->SetLeft(700);
  EXPECT_TRUE(form->HorzScrollBarVisible());
  EXPECT_EQ(form->ControlsExtent().X, 775);
  form->Button1->SetLeft(16);
  EXPECT_FALSE(form->HorzScrollBarVisible());
  form->Button1->SetVisible(false);
  form->TrackBar->SetTop(500);
  EXPECT_TRUE(form->VertScrollBarVisible());
  form->TrackBar->SetVisible(false);
  EXPECT_FALSE(form->VertScrollBarVisible());
}

// Tabbing to a control scrolled out of sight brings it into view, as little as needed; the
// focus coming back with the window does not scroll.
TEST_F(FormScrollTest, AControlTakingTheFocusIsScrolledIntoView) {
  ResizeWindow(300, 250);
  form->Widget()->activateWindow();
  Settle();
  // Focus given back with the window's activation does not scroll.
  form->TrackBar->Widget()->setFocus(Qt::ActiveWindowFocusReason);
  Settle();
  EXPECT_EQ(form->HorzScrollPos(), 0);
  EXPECT_EQ(form->VertScrollPos(), 0);
  form->chkAuto->Widget()->setFocus(Qt::TabFocusReason);
  Settle();
  form->TrackBar->Widget()->setFocus(Qt::TabFocusReason);
  Settle();
  // 557 wide, wider than the client area: its left edge comes first. Its bottom at 355 ends the
  // client area.
  EXPECT_EQ(form->TrackBar->Left(), 0);
  EXPECT_EQ(form->TrackBar->Top() + form->TrackBar->Height(), form->ClientHeight());
  form->lstEffects->Widget()->setFocus(Qt::TabFocusReason);
  Settle();
  // Past the right edge and above the top: its right edge and its top come into view.
  EXPECT_EQ(form->lstEffects->Left() + form->lstEffects->Width(), form->ClientWidth());
  EXPECT_EQ(form->lstEffects->Top(), 0);
  form->Button1->Widget()->setFocus(Qt::TabFocusReason);
  Settle();
  EXPECT_EQ(form->HorzScrollPos(), 16);
  EXPECT_EQ(form->VertScrollPos(), 40);
  EXPECT_EQ(form->Button1->BoundsRect(), (TRect{0, 0, 75, 25}));
}

// The view paints at its scrolled place, and a band drawn there zooms exactly as the same band
// on the unscrolled form.
TEST_F(FormScrollTest, OnAScrolledFormTheViewPaintsAndZoomsAsUnscrolled) {
  QWidget* client = form->ClientWidget();
  const auto zoom = [&](QPoint press, QPoint release) {
    test::DoubleClick(client, press);
    Settle();
    test::SendMouse(client, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, press);
    test::SendMouse(client, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, release);
    test::SendMouse(client, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, release);
    Settle();
    return std::make_pair(TPoint{view->DisplayBitmap().Width(), view->DisplayBitmap().Height()},
                          view->ScrollPos());
  };
  const auto unscrolled = zoom(QPoint(368 + 20, 16 + 30), QPoint(368 + 117, 16 + 147));
  EXPECT_EQ(unscrolled.first, (TPoint{630, 830}));

  ResizeWindow(300, 250);
  form->SetScrollPos(250, 40);
  Settle();
  const QPoint origin(368 - 250, 16 - 40);
  const auto scrolled = zoom(origin + QPoint(20, 30), origin + QPoint(117, 147));
  EXPECT_EQ(scrolled, unscrolled);
  EXPECT_EQ(form->CaptureControl(), nullptr);

  // What the client area shows is the surface, the view drawn at its scrolled place: the
  // zoomed picture from the band's corner, each pixel doubled.
  const QImage shown = Shown();
  const TBitmap& original = *view->GetBitmap();
  for (int y = 0; y < 150; y += 7)
    for (int x = 0; x < 150; x += 5) {
      const QPoint p = origin + QPoint(x, y);
      if (!shown.rect().contains(p)) continue;
      ASSERT_EQ(QColor(shown.pixel(p)), ToQColor(original.PixelColor(20 + x / 2, 30 + y / 2)))
          << x << "," << y;
    }
  EXPECT_TRUE(test::g_handledErrors.empty());
}

// An expose, the window system's word that part of the window was uncovered, runs the paint
// cycle there: the view's paint clears the crop selection left on the screen.
TEST_F(FormScrollTest, AnExposeRunsThePaintCycleAndClearsACropSelection) {
  view->SetCropMode(true);
  QWidget* client = form->ClientWidget();
  const QPoint press(368 + 20, 16 + 30), release(368 + 117, 16 + 127);
  const QImage clean = Shown();
  test::SendMouse(client, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, press);
  test::SendMouse(client, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, release);
  test::SendMouse(client, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, release);
  Settle();
  // The end of a crop band repaints nothing: the selection stays on the screen.
  ASSERT_FALSE(view->SelectRect().IsEmpty());
  ASSERT_NE(Shown(), clean);

  // Uncovered elsewhere, the view is not painted.
  QWindow* window = form->Widget()->windowHandle();
  ASSERT_NE(window, nullptr);
  QExposeEvent elsewhere(QRegion(0, 0, 100, 100));
  QApplication::sendEvent(window, &elsewhere);
  Settle();
  EXPECT_FALSE(view->SelectRect().IsEmpty());

  // Uncovered over part of the view, the view paints there, clipped to that part, and the
  // selection is cleared.
  const QRect part(368 + 50, 16, 200, 60);
  QExposeEvent overView{QRegion(part)};
  QApplication::sendEvent(window, &overView);
  Settle();
  EXPECT_TRUE(view->SelectRect().IsEmpty());
  const QImage shown = Shown();
  EXPECT_EQ(shown.copy(part), clean.copy(part));
  EXPECT_NE(shown, clean) << "painted outside the uncovered part";
  // Uncovered as a whole, the window shows no trace of the selection.
  QExposeEvent whole{QRegion(form->Widget()->rect())};
  QApplication::sendEvent(window, &whole);
  Settle();
  EXPECT_EQ(Shown(), clean);
  EXPECT_TRUE(test::g_handledErrors.empty());
}

}  // namespace
}  // namespace qx
