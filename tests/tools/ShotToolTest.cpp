// qximageview-shot run as a program, with no X server: its exit codes and messages, and its
// frames against the real program's. The docs/*.png screenshots were captured by the
// end-to-end test from the real demo on X for the gestures of docs/*.shot.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "qximageview/platform/controls/Controls.h"
#include "qximageview/platform/controls/MemoryHost.h"
#include "qximageview/view/QX_ImageEffectView.h"

namespace {

namespace fs = std::filesystem;

struct TRun {
  int exitCode = -1;
  std::string errors;
};

// Runs the tool through the shell with the given arguments and standard input.
TRun Shot(const std::string& arguments, const std::string& input = "",
          const std::string& environment = "") {
  // Files of this test alone: ctest runs the tests in parallel.
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string id = std::string(test->test_suite_name()) + "." + test->name();
  std::replace(id.begin(), id.end(), '/', '_');
  const std::string stem = std::string(WORK_DIR) + "/" + id;
  const fs::path in = stem + ".stdin", err = stem + ".stderr";
  std::ofstream(in) << input;
  const std::string command = environment + " " + SHOT_TOOL_PATH + " " + arguments + " <" +
                              in.string() + " 2>" + err.string();
  const int status = std::system(command.c_str());
  TRun r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream e(err);
  r.errors.assign(std::istreambuf_iterator<char>(e), {});
  return r;
}

fs::path Out(const std::string& name) {
  const fs::path p = fs::path(WORK_DIR) / (name + ".png");
  fs::remove(p);
  return p;
}

// Every pixel; the first difference is named.
::testing::AssertionResult SameImage(const QImage& got, const QImage& want) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << "size " << got.width() << "x" << got.height()
                                         << " instead of " << want.width() << "x" << want.height();
  int count = 0;
  std::string first;
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x)
      if ((got.pixel(x, y) & 0xFFFFFF) != (want.pixel(x, y) & 0xFFFFFF) && count++ == 0)
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
  if (count == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << count << " pixels differ, first at " << first;
}

class DocsScreenshot : public ::testing::TestWithParam<const char*> {};

TEST_P(DocsScreenshot, EqualsTheRealProgramsFrame) {
  const std::string name = GetParam();
  const fs::path out = Out(name);
  const TRun r =
      Shot("--form demo " + std::string(DOCS_DIR) + "/" + name + ".shot " + out.string());
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
  const QImage want(QString::fromStdString(std::string(DOCS_DIR) + "/" + name + ".png"));
  ASSERT_FALSE(want.isNull());
  EXPECT_TRUE(SameImage(QImage(QString::fromStdString(out.string())), want));
}

INSTANTIATE_TEST_SUITE_P(Gestures, DocsScreenshot,
                         ::testing::Values("demo-start", "demo-reset", "demo-band", "demo-zoom"),
                         [](const auto& info) {
                           std::string n = info.param;
                           return n.replace(n.find('-'), 1, "_");
                         });

TEST(ShotTool, ReadsStandardInputAndNeedsNoXServer) {
  const fs::path out = Out("stdin-zoom");
  // A display that cannot be reached and a platform that would need it: both ignored.
  const TRun r = Shot("--form demo - " + out.string(),
                      "move 388 46\ndown right 388 46\nmove 485 143\nup right 485 143\n",
                      "DISPLAY=:987 QT_QPA_PLATFORM=xcb");
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_TRUE(SameImage(QImage(QString::fromStdString(out.string())),
                        QImage(QString(DOCS_DIR) + "/demo-zoom.png")));
}

TEST(ShotTool, WritesA24BitPngOfTheWholeClientArea) {
  const fs::path out = Out("format");
  ASSERT_EQ(Shot("--form demo - " + out.string()).exitCode, 0);
  std::ifstream png(out, std::ios::binary);
  std::string header(26, '\0');
  png.read(header.data(), 26);
  ASSERT_EQ(header.substr(1, 3), "PNG");
  EXPECT_EQ(header[24], 8) << "bits per channel";
  EXPECT_EQ(header[25], 2) << "colour type RGB, no alpha";
  const QImage image(QString::fromStdString(out.string()));
  EXPECT_EQ(image.size(), QSize(592, 401));
}

TEST(ShotTool, AMalformedLineEndsTheRunWithItsNumberAndWritesNothing) {
  const fs::path out = Out("malformed");
  const TRun r = Shot("--form demo - " + out.string(), "move 1 2\n\ndown left 3\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.errors, "line 3: missing Y\n");
  EXPECT_FALSE(fs::exists(out));
}

TEST(ShotTool, UsageErrorsWriteNothing) {
  const fs::path out = Out("usage");
  for (const std::string& args :
       {std::string("--form demo"), "--form other - " + out.string(),
        "--picture x.png - " + out.string(), "--form demo --size 10x10 - " + out.string(),
        "--picture x.png --size 0x10 - " + out.string(), "--bogus - " + out.string(),
        "--form demo /nonexistent/script " + out.string()}) {
    const TRun r = Shot(args);
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_NE(r.errors, "") << args;
    EXPECT_FALSE(fs::exists(out)) << args;
  }
}

TEST(ShotTool, AnErrorTheViewRaisesIsReportedWithItsLineAndTheRunGoesOn) {
  // With no room left for the picture area the fit makes an empty display bitmap, whose paint
  // then fails: the program shows the error and goes on.
  const fs::path out = Out("view-error");
  const TRun r = Shot("--form demo - " + out.string(),
                      "set BorderWidth 201\nset AutoSize false\nmove 10 10\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.errors.find("line 2: "), std::string::npos) << r.errors;
  EXPECT_TRUE(fs::exists(out));
}

// A picture with a different colour in every pixel, saved where the tool can read it.
std::string TestPicture(int w, int h) {
  QImage picture(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) picture.setPixel(x, y, qRgb(x * 5, y * 7, 100));
  const std::string path = std::string(WORK_DIR) + "/source-picture-" + std::to_string(w) + "x" +
                           std::to_string(h) + ".png";
  EXPECT_TRUE(picture.save(QString::fromStdString(path), "PNG"));
  return path;
}

TEST(ShotTool, ABareWidgetShowsThePictureAtNaturalSizeThenAsTheGesturesZoomIt) {
  const std::string picture = TestPicture(40, 30);
  const fs::path out = Out("picture");
  TRun r = Shot("--picture " + picture + " --size 67x57 - " + out.string());
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  QImage shot(QString::fromStdString(out.string()));
  ASSERT_EQ(shot.size(), QSize(67, 57));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(shot.pixel(x, y) & 0xFFFFFF, qRgb(x * 5, y * 7, 100) & 0xFFFFFF) << x << "," << y;
  EXPECT_EQ(shot.pixel(45, 40) & 0xFFFFFF, 0xFFFFFFu) << "white past the picture";

  // A right drag over a 10 x 10 band from (0, 0): the picture area (60 x 50) shows it five
  // times larger, and with the grid on, a line starts every picture pixel.
  r = Shot("--picture " + picture + " --size 67x57 - " + out.string(),
           "drag right 0 0 10 10 2\nset PixelGrid true\nset PixelGridThreshold 5\n");
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  shot = QImage(QString::fromStdString(out.string()));
  EXPECT_EQ(shot.pixel(7, 7) & 0xFFFFFF, qRgb(5, 7, 100) & 0xFFFFFF);
  EXPECT_EQ(shot.pixel(13, 12) & 0xFFFFFF, qRgb(10, 14, 100) & 0xFFFFFF);
  EXPECT_EQ(shot.pixel(10, 11) & 0xFFFFFF, 0xFFFFFFu) << "a line pixel, light on an odd sum";
  EXPECT_EQ(shot.pixel(10, 12) & 0xFFFFFF, 0x000000u) << "the next one dark";
}

TEST(ShotTool, AWheelZoomsAboutItsPointAsTheViewsZoomAtDoes) {
  // Larger than the picture area (60 x 50), so that the anchor moves the scroll position.
  const std::string path = TestPicture(80, 60);
  const QImage picture = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
  const fs::path out = Out("wheel");
  const TRun r = Shot("--picture " + path + " --size 67x57 - " + out.string(),
                      "move 30 20\nwheel 30 20 120\nwheel 41 33 240\n");
  ASSERT_EQ(r.exitCode, 0) << r.errors;

  // The control itself, zoomed by one notch (1.25) and then by two about the same points.
  qx::TWinControl window(nullptr);
  qx::TMemoryHost host(window);
  window.SetBounds(0, 0, 67, 57);
  auto* view = new qx::TQXImageEffectView(&window);
  view->SetParent(&window);
  view->SetBounds(0, 0, 67, 57);
  view->SetAllowEmptyPicture(true);
  qx::TBitmap bitmap;
  bitmap.SetPixelFormat(qx::pf24bit);
  bitmap.SetSize(picture.width(), picture.height());
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb c = picture.pixel(x, y);
      bitmap.SetPixelColor(x, y, qx::RGB(qRed(c), qGreen(c), qBlue(c)));
    }
  view->SetBitmap(&bitmap);
  view->ZoomAt(1.25, qx::TPoint{30, 20});
  view->ZoomAt(1.25 * 1.25, qx::TPoint{41, 33});
  ASSERT_NE(view->ScrollPos(), (qx::TPoint{0, 0})) << "the case does not show the anchor";
  view->Invalidate();
  host.RunPaintCycle();
  const qx::TBitmap& frame = window.Surface();
  QImage want(frame.Width(), frame.Height(), QImage::Format_RGB32);
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x) {
      const qx::TColor c = frame.PixelColor(x, y);
      want.setPixel(x, y, qRgb(qx::GetRValue(c), qx::GetGValue(c), qx::GetBValue(c)));
    }
  EXPECT_TRUE(SameImage(QImage(QString::fromStdString(out.string())), want));
}

TEST(ShotTool, AnUnwritableOutputFailsWithoutAPartialFile) {
  const TRun r = Shot("--form demo - /nonexistent-dir/out.png");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.errors.find("cannot write"), std::string::npos) << r.errors;
}

}  // namespace
