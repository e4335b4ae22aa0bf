// The demo form on Qt's offscreen platform: its state after start-up, what its window shows,
// the first reset, the form scaling and the path of errors to the application's handler.
#include <gtest/gtest.h>

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>

#include "demo/Test_View.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/platform/qt/Application.h"
#include "qximageview/platform/qt/QtConvert.h"
#include "tests/MemoryLimitScope.h"
#include "tests/platform/qt/QtTestSupport.h"

namespace qx {
namespace {

class DemoFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::g_handledErrors.clear();
    Application->CreateForm(form);
    ASSERT_NE(form, nullptr);
    view = form->QXImageEffectView1;
  }
  void TearDown() override { delete form; }

  void ShowAndSettle() {
    form->Show();
    Settle();
  }
  // Lets the event loop deliver what is pending: paints, posted events.
  static void Settle() {
    for (int i = 0; i < 5; ++i) Application->ProcessMessages();
  }
  // What Qt shows of the client area.
  QImage Shown() const {
    return form->ClientWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  QPoint ViewPoint(int x, int y) const { return QPoint(view->Left() + x, view->Top() + y); }

  TForm2* form = nullptr;
  TQXImageEffectView* view = nullptr;
};

TEST_F(DemoFormTest, ViewStateAfterStartUpKeepsTheBlankDisplayBitmap) {
  EXPECT_EQ(view->BoundsRect(), (TRect{368, 16, 569, 321}));
  const TBitmap& display = view->DisplayBitmap();
  ASSERT_EQ(display.Width(), 100);
  ASSERT_EQ(display.Height(), 150);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(display.PixelColor(x, y), clWhite) << x << "," << y;
  EXPECT_EQ(view->ImageRect(), (TRect{0, 0, 100, 150}));
  EXPECT_EQ(view->ScrollPos(), (TPoint{0, 0}));
  EXPECT_EQ(view->SelectRect(), TRect{});
  EXPECT_EQ(view->MouseMode(), mmNone);
  EXPECT_EQ(view->GetBitmap()->Width(), 315);
  EXPECT_EQ(view->GetBitmap()->Height(), 415);
  EXPECT_EQ(view->GetBitmap()->PixelFormat(), pf24bit);
  EXPECT_TRUE(view->Effect().WorkBitmap->Empty());
  EXPECT_EQ(view->Effect().WorkBitmap->Width(), 0);
  EXPECT_TRUE(view->GetUseOriginalBitmap());
  EXPECT_TRUE(view->AutoSize());
  EXPECT_TRUE(view->KeepAspect());
  EXPECT_TRUE(view->ShowBorder());
  EXPECT_TRUE(view->ForceRepaint());
  EXPECT_FALSE(view->CropMode());
  EXPECT_FALSE(view->DblClkEnable());
  EXPECT_EQ(view->BorderWidth(), 7);
  EXPECT_EQ(view->Version(), "Version: 0.1.20");
}

TEST_F(DemoFormTest, FormCreateMirrorsTheViewIntoTheCheckBoxesAndTheVersionLabel) {
  EXPECT_TRUE(form->chkAutoSize->Checked());
  EXPECT_TRUE(form->chkKeepAspect->Checked());
  EXPECT_FALSE(form->chkAuto->Checked());
  EXPECT_FALSE(form->chkAntiAlias->Checked());
  EXPECT_EQ(form->lblVersion->Caption(), "Version: 0.1.20");
  const QFontMetrics metrics(ToQFont(form->lblVersion->Font()));
  EXPECT_EQ(form->lblVersion->Width(), metrics.horizontalAdvance("Version: 0.1.20"));
  EXPECT_EQ(form->lblVersion->Height(), 13);
  // Unchecking changes nothing in the view.
  form->chkAutoSize->SetChecked(false);
  form->chkKeepAspect->SetChecked(false);
  EXPECT_TRUE(view->AutoSize());
  EXPECT_TRUE(view->KeepAspect());
}

TEST_F(DemoFormTest, ControlsCarryTheirLayoutValues) {
  EXPECT_EQ(form->Name(), "Form2");
  EXPECT_EQ(form->Caption(), "Form2");
  EXPECT_EQ(form->BoundsRect(), (TRect{463, 219, 463 + 592, 219 + 401}));
  EXPECT_EQ(form->Color(), clBtnFace);
  EXPECT_EQ(form->Font().Name, "MS Sans Serif");
  EXPECT_EQ(form->Font().Height, -11);

  const std::vector<std::string> effects = form->lstEffects->Items();
  ASSERT_EQ(effects.size(), 29u);
  EXPECT_EQ(effects[0], "Gaussian Blur");
  EXPECT_EQ(effects[23], "Rotate");
  EXPECT_EQ(effects[28], "Rotate");
  EXPECT_EQ(effects[27], "Sharpen");
  EXPECT_EQ(form->lstEffects->ItemIndex(), -1);
  EXPECT_EQ(form->lstEffects->ItemHeight(), 13);
  EXPECT_EQ(form->lstEffects->ImeName(), "한국어(한글) (MS-IME98)");

  EXPECT_EQ(form->edtTrack->Text(), "0");
  EXPECT_TRUE(form->edtTrack->ReadOnly());
  EXPECT_EQ(form->edtTrack->ImeName(), "한국어(한글) (MS-IME98)");
  EXPECT_EQ(form->TrackBar->Position(), 1);
  EXPECT_EQ(form->TrackBar->Max(), 100);
  EXPECT_EQ(form->TrackBar->Min(), 0);
  EXPECT_EQ(form->TrackBar->PageSize(), 10);
  EXPECT_EQ(form->TrackBar->LineSize(), 1);
  EXPECT_EQ(form->TrackBar->Frequency(), 1);
  EXPECT_EQ(form->rdgRotate->Columns(), 4);
  EXPECT_EQ(form->rdgRotate->Items(), (std::vector<std::string>{"0", "90", "180", "270"}));
  EXPECT_EQ(form->rdgRotate->ItemIndex(), 0);
  EXPECT_EQ(form->rdgRotate->Caption(), "Rotation");
  EXPECT_EQ(form->Label1->Caption(), "버전:");
  EXPECT_EQ(form->Label2->Caption(), "QXImageEffectView 예제 프로그램");
  EXPECT_FALSE(form->Label2->AutoSize());
  EXPECT_EQ(form->Label2->BoundsRect(), (TRect{16, 8, 16 + 329, 8 + 24}));
  EXPECT_EQ(form->Label2->Font().Height, -13);
  EXPECT_EQ(form->btnApply->Caption(), "적용");
  EXPECT_EQ(form->Button1->Caption(), "이미지로딩");

  // Creation order, with the bounds of the layout.
  struct Expected {
    const char* name;
    TRect bounds;
    int tabOrder;
  };
  const Expected expected[] = {
      {"QXImageEffectView1", {368, 16, 569, 321}, -1},
      {"Label1", {24, 128, 24 + form->Label1->Width(), 141}, -1},
      {"lblVersion", {56, 128, 56 + form->lblVersion->Width(), 141}, -1},
      {"Label2", {16, 8, 345, 32}, -1},
      {"chkAutoSize", {24, 72, 121, 89}, 0},
      {"chkKeepAspect", {24, 96, 121, 113}, 1},
      {"lstEffects", {200, 64, 353, 321}, 2},
      {"chkAuto", {96, 160, 145, 177}, 3},
      {"btnApply", {8, 160, 83, 185}, 4},
      {"edtTrack", {104, 302, 177, 323}, 5},
      {"TrackBar", {12, 330, 569, 355}, 6},
      {"rdgRotate", {8, 202, 185, 243}, 7},
      {"chkAntiAlias", {8, 250, 81, 267}, 8},
      {"Button1", {16, 40, 91, 65}, 9},
  };
  ASSERT_EQ(form->ControlCount(), 14);
  for (int i = 0; i < 14; ++i) {
    const Expected& e = expected[i];
    TControl* c = form->Controls(i);
    EXPECT_EQ(c->Name(), e.name);
    EXPECT_EQ(c->BoundsRect(), e.bounds) << e.name;
    if (auto* q = dynamic_cast<TQtControl*>(c); q && e.tabOrder >= 0) {
      EXPECT_EQ(q->TabOrder(), e.tabOrder) << e.name;
    }
  }
}

TEST_F(DemoFormTest, TheInstalledFontMeasuresTheDesignedTextHeight) {
  EXPECT_EQ(TForm::MeasureTextHeight(form->Font()), 13);
}

TEST_F(DemoFormTest, WindowShowsTheSurfaceAndAWhitePictureArea) {
  ShowAndSettle();
  const QImage shown = Shown();
  const TBitmap& surface = form->Surface();
  ASSERT_EQ(shown.width(), surface.Width());
  ASSERT_EQ(shown.height(), surface.Height());
  // The view's area comes from the surface pixel for pixel.
  for (int y = view->Top(); y < view->Top() + view->Height(); ++y)
    for (int x = view->Left(); x < view->Left() + view->Width(); ++x)
      ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFF,
                static_cast<QRgb>(ToQColor(surface.PixelColor(x, y)).rgb() & 0xFFFFFF))
          << x << "," << y;
  // The picture area is white: the blank display bitmap, left of and above the thumbs.
  for (int y = 0; y < 298; ++y)
    for (int x = 0; x < 193; ++x)
      ASSERT_EQ(surface.PixelColor(view->Left() + x, view->Top() + y), clWhite) << x << "," << y;
  // The form's background around it.
  EXPECT_EQ(surface.PixelColor(view->Left() - 1, view->Top()), ColorToRGB(clBtnFace));
}

TEST_F(DemoFormTest, FirstDoubleClickShowsThePictureAtNaturalSize) {
  ShowAndSettle();
  test::DoubleClick(form->ClientWidget(), ViewPoint(60, 70));
  Settle();
  EXPECT_EQ(view->DisplayBitmap().Width(), 315);
  EXPECT_EQ(view->DisplayBitmap().Height(), 415);
  EXPECT_EQ(view->ImageRect(), (TRect{0, 0, 315, 415}));
  EXPECT_EQ(view->ScrollPos(), (TPoint{0, 0}));
  const TBitmap& original = *view->GetBitmap();
  const QImage shown = Shown();
  // The picture's top-left 194 x 298 pixels, less the corner square's outline pixel.
  for (int y = 0; y < 298; ++y)
    for (int x = 0; x < 194; ++x) {
      if (x == 193 && y == 297) continue;
      const QColor expected = ToQColor(original.PixelColor(x, y));
      ASSERT_EQ(QColor(shown.pixel(view->Left() + x, view->Top() + y)), expected) << x << "," << y;
    }
  EXPECT_TRUE(test::g_handledErrors.empty());
}

// A right drag draws the band on the screen at each move and zooms at the release.
TEST_F(DemoFormTest, ARightDragShowsTheBandAndThenTheZoomedPicture) {
  ShowAndSettle();
  test::DoubleClick(form->ClientWidget(), ViewPoint(60, 70));
  Settle();
  const QImage before = Shown();
  QWidget* w = form->ClientWidget();
  test::SendMouse(w, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, ViewPoint(20, 30));
  test::SendMouse(w, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, ViewPoint(117, 127));
  const QImage banded = Shown();
  int inverted = 0, otherwise = 0;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x) {
      if (banded.pixel(x, y) == before.pixel(x, y)) continue;
      const bool onOutline = (x == ViewPoint(20, 0).x() || x == ViewPoint(116, 0).x() ||
                              y == ViewPoint(0, 30).y() || y == ViewPoint(0, 126).y());
      if (onOutline && (banded.pixel(x, y) & 0xFFFFFF) == (~before.pixel(x, y) & 0xFFFFFF))
        ++inverted;
      else
        ++otherwise;
    }
  EXPECT_GT(inverted, 100);
  EXPECT_EQ(otherwise, 0);
  test::SendMouse(w, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton,
                  ViewPoint(117, 127));
  Settle();
  EXPECT_EQ(view->DisplayBitmap().Width(), 630);
  EXPECT_EQ(view->ScrollPos(), (TPoint{40, 60}));
  EXPECT_EQ(form->CaptureControl(), nullptr);
  // Each picture pixel is doubled, from the band's first corner on.
  const QImage shown = Shown();
  const TBitmap& original = *view->GetBitmap();
  for (int y = 0; y < 290; y += 7)
    for (int x = 0; x < 190; x += 5)
      ASSERT_EQ(QColor(shown.pixel(ViewPoint(x, y))),
                ToQColor(original.PixelColor(20 + x / 2, 30 + y / 2)))
          << x << "," << y;
  EXPECT_TRUE(test::g_handledErrors.empty());
}

// A left drag shows the hand cursor from the press to the first move and moves the picture.
TEST_F(DemoFormTest, ALeftDragPansWithTheHandCursor) {
  ShowAndSettle();
  test::DoubleClick(form->ClientWidget(), ViewPoint(60, 70));
  Settle();
  QWidget* w = form->ClientWidget();
  test::SendMouse(w, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, ViewPoint(20, 30));
  test::SendMouse(w, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, ViewPoint(20, 30));
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
  test::SendMouse(w, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, ViewPoint(50, 60));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(view->ScrollPos(), (TPoint{49, 42}));
  // Repainted before the move returned.
  const QImage shown = Shown();
  const TBitmap& original = *view->GetBitmap();
  for (int y = 0; y < 290; y += 7)
    for (int x = 0; x < 190; x += 5)
      ASSERT_EQ(QColor(shown.pixel(ViewPoint(x, y))), ToQColor(original.PixelColor(49 + x, 42 + y)))
          << x << "," << y;
  test::SendMouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, ViewPoint(50, 60));
  EXPECT_EQ(view->MouseMode(), mmNone);
  EXPECT_EQ(form->CaptureControl(), nullptr);
}

// Zooms that compound on the last result grow until the memory limit refuses one: the error
// reaches the handler at once, the view keeps its last good picture, and the window goes on.
TEST_F(DemoFormTest, CompoundingZoomsEndInTheErrorWithTheLastGoodPictureShown) {
  test::MemoryLimitScope limit(int64_t{256} << 20);
  ShowAndSettle();
  view->SetUseOriginalBitmap(false);
  QWidget* w = form->ClientWidget();
  test::DoubleClick(w, ViewPoint(60, 70));
  Settle();
  int zooms = 0;
  TPoint good{view->DisplayBitmap().Width(), view->DisplayBitmap().Height()};
  for (; zooms < 6 && test::g_handledErrors.empty(); ++zooms) {
    good = TPoint{view->DisplayBitmap().Width(), view->DisplayBitmap().Height()};
    // A 20 x 20 band: 9.7 times larger on each zoom.
    test::SendMouse(w, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton,
                    ViewPoint(20, 30));
    test::SendMouse(w, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, ViewPoint(40, 50));
    test::SendMouse(w, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton,
                    ViewPoint(40, 50));
    Settle();
  }
  limit.Restore();
  ASSERT_EQ(test::g_handledErrors, std::vector<std::string>{"Out of system resources"});
  EXPECT_EQ(zooms, 2) << "3055 x 4026 fits, 29634 x 39052 does not";
  EXPECT_EQ((TPoint{view->DisplayBitmap().Width(), view->DisplayBitmap().Height()}), good);
  EXPECT_EQ(view->MouseMode(), mmZoomBand);
  // The window still shows the last good picture from its scroll position.
  const QImage shown = Shown();
  const TPoint scroll = view->ScrollPos();
  for (int y = 0; y < 290; y += 13)
    for (int x = 0; x < 190; x += 11) {
      if (PtInRect(TRect{20, 30, 40, 50}, TPoint{x, y})) continue;  // the band's frame
      ASSERT_EQ(QColor(shown.pixel(ViewPoint(x, y))),
                ToQColor(view->DisplayBitmap().PixelColor(scroll.X + x, scroll.Y + y)))
          << x << "," << y;
    }
  // A press in the picture starts a new gesture; a double-click then resets as always.
  test::DoubleClick(w, ViewPoint(100, 100));
  Settle();
  EXPECT_EQ(view->DisplayBitmap().Width(), 315);
  EXPECT_EQ(view->DisplayBitmap().Height(), 415);
  EXPECT_EQ(test::g_handledErrors.size(), 1u);
}

// A pan step on a view as wide as its border divides by zero: the message reaches the handler,
// the picture stays where it was, and the next gesture works.
TEST_F(DemoFormTest, APanStepThatDividesByZeroReachesTheHandlerAndChangesNothing) {
  ShowAndSettle();
  QWidget* w = form->ClientWidget();
  test::DoubleClick(w, ViewPoint(60, 70));
  view->SetShowBorder(false);
  view->SetBorderWidth(view->Width());
  Settle();
  test::SendMouse(w, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, ViewPoint(20, 30));
  test::SendMouse(w, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, ViewPoint(30, 40));
  ASSERT_EQ(test::g_handledErrors, std::vector<std::string>{"Floating point division by zero"});
  EXPECT_EQ(view->ScrollPos(), TPoint{});
  EXPECT_EQ(view->LastPos(), (TPoint{20, 30}));
  test::SendMouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, ViewPoint(30, 40));
  EXPECT_EQ(view->MouseMode(), mmNone);
  EXPECT_EQ(form->CaptureControl(), nullptr);
  view->SetBorderWidth(7);
  test::SendMouse(w, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, ViewPoint(20, 30));
  test::SendMouse(w, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, ViewPoint(30, 40));
  EXPECT_EQ(view->ScrollPos(), (TPoint{16, 14}));
  EXPECT_EQ(test::g_handledErrors.size(), 1u);
}

TEST_F(DemoFormTest, AnErrorInAPaintReachesTheHandlerAndTheLoopGoesOn) {
  ShowAndSettle();
  // An empty picture resets to an empty display bitmap; the next paint divides by zero.
  TBitmap empty;
  view->SetBitmap(&empty);
  bool timerRan = false;
  QTimer::singleShot(0, [&] { timerRan = true; });
  Settle();
  ASSERT_FALSE(test::g_handledErrors.empty());
  EXPECT_EQ(test::g_handledErrors.front(), "Floating point division by zero");
  EXPECT_TRUE(timerRan);
}

TEST_F(DemoFormTest, AnErrorInAMouseHandlerReachesTheHandler) {
  ShowAndSettle();
  view->OnMouseDown = [](TComponent*, TMouseButton, TShiftState, int32_t, int32_t) {
    throw Exception("raised in a handler");
  };
  test::Click(form->ClientWidget(), ViewPoint(10, 10));
  ASSERT_EQ(test::g_handledErrors.size(), 1u);
  EXPECT_EQ(test::g_handledErrors[0], "raised in a handler");
  // The capture taken at the press was given back at the release despite the error.
  EXPECT_EQ(form->CaptureControl(), nullptr);
}

class ScaledFormTest : public ::testing::Test {
 protected:
  void TearDown() override { TForm::MeasureTextHeight = saved; }
  std::function<int32_t(const TFont&)> saved = TForm::MeasureTextHeight;
};

TEST_F(ScaledFormTest, AnotherTextHeightScalesControlsButNotTheWindow) {
  TForm::MeasureTextHeight = [](const TFont&) { return 26; };
  TForm2* form = nullptr;
  Application->CreateForm(form);
  EXPECT_EQ(form->QXImageEffectView1->BoundsRect(), (TRect{736, 32, 736 + 402, 32 + 610}));
  EXPECT_EQ(form->lstEffects->BoundsRect(), (TRect{400, 128, 400 + 306, 128 + 514}));
  EXPECT_EQ(form->Label2->Font().Height, -26);
  EXPECT_EQ(form->Width(), 592);
  EXPECT_EQ(form->Height(), 401);
  // The display bitmap is not scaled.
  EXPECT_EQ(form->QXImageEffectView1->DisplayBitmap().Width(), 100);
  delete form;
}

TEST_F(ScaledFormTest, OddScalesRoundHalfAwayFromZero) {
  TForm::MeasureTextHeight = [](const TFont&) { return 15; };
  TForm2* form = nullptr;
  Application->CreateForm(form);
  // 368 * 15 / 13 = 424.6, 201 * 15 / 13 = 231.9, 16 * 15 / 13 = 18.46
  EXPECT_EQ(form->QXImageEffectView1->BoundsRect(), (TRect{425, 18, 425 + 232, 18 + 352}));
  delete form;
}

class FailingCreateForm : public TForm {
 public:
  explicit FailingCreateForm(TComponent* owner) : TForm(owner) {
    OnCreate = [](TComponent*) { throw Exception("creation handler failed"); };
  }
};

TEST(FormCreation, AnErrorInOnCreateIsShownAndTheFormStillExists) {
  test::g_handledErrors.clear();
  FailingCreateForm* form = nullptr;
  Application->CreateForm(form);
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(test::g_handledErrors.size(), 1u);
  EXPECT_EQ(test::g_handledErrors[0], "creation handler failed");
  delete form;
}

class ThrowingConstructorForm : public TForm {
 public:
  explicit ThrowingConstructorForm(TComponent* owner) : TForm(owner) {
    seenReference = reference;
    throw Exception("constructor failed");
  }
  static inline ThrowingConstructorForm* reference = nullptr;
  static inline void* seenReference = nullptr;
};

TEST(FormCreation, TheReferenceIsSetDuringConstructionAndClearedOnFailure) {
  EXPECT_THROW(Application->CreateForm(ThrowingConstructorForm::reference), Exception);
  EXPECT_NE(ThrowingConstructorForm::seenReference, nullptr);
  EXPECT_EQ(ThrowingConstructorForm::reference, nullptr);
}

TEST(ApplicationLoop, RunReturnsWhenTheMainFormCloses) {
  TForm2* form = nullptr;
  Application->CreateForm(form);
  ASSERT_EQ(Application->MainForm(), form);
  QTimer::singleShot(50, [form] { form->Close(); });
  QTimer::singleShot(10000, [] { Application->Terminate(); });  // never hang the test run
  Application->Run();
  EXPECT_FALSE(form->Showing());
  delete form;
  EXPECT_EQ(Application->MainForm(), nullptr);
}

}  // namespace
}  // namespace qx
