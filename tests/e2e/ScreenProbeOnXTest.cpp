// The screen probe of scripts/bench-viewer on its own Xvfb server: it sees the viewer's picture
// and the next one after Page Down, and reads the viewer's memory; a program that never shows
// the picture, or ends at once, is reported as such within the timeout and ended, never waited on.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <map>
#include <sstream>
#include <string>

#include "tests/e2e/XServer.h"

namespace {

using namespace qx::e2e;

// The probe's key=value lines.
std::map<std::string, std::string> Fields(const std::string& output) {
  std::map<std::string, std::string> fields;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line))
    if (const size_t at = line.find('='); at != std::string::npos)
      fields[line.substr(0, at)] = line.substr(at + 1);
  return fields;
}

double Number(const std::map<std::string, std::string>& fields, const std::string& key) {
  const auto it = fields.find(key);
  return it == fields.end() ? -1 : std::stod(it->second);
}

class ScreenProbeOnX : public XServerTest {
 protected:
  // Runs the probe to its end: its output and how long it took.
  std::string Probe(const std::string& arguments, double* seconds = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    std::string output = RunCommand(std::string(PROBE_PATH) + " " + arguments + " 2>&1");
    if (seconds)
      *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return output;
  }

  // A picture of one colour, so that the middle of any fitted view shows it.
  std::string Picture(const char* name, QColor colour) {
    QImage image(1600, 1000, QImage::Format_RGB888);
    image.fill(colour);
    const QString path = dir.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(image.save(path));
    return path.toStdString();
  }

  QTemporaryDir dir;
};

TEST_P(ScreenProbeOnX, SeesTheViewersPictureAndTheNextAfterPageDown) {
  const std::string first = Picture("a.png", QColor(230, 30, 220));
  Picture("b.png", QColor(30, 220, 60));
  const std::string output = Probe("--settle 200 --show e61edc --step 300:1edc3c -- " VIEWER_PATH
                                   " -geometry 1280x800+0+0 " +
                                   first);
  const auto fields = Fields(output);
  EXPECT_EQ(fields.count("failed"), 0u) << output;
  EXPECT_GE(Number(fields, "map_ms"), 0) << output;
  EXPECT_GE(Number(fields, "show_ms"), Number(fields, "map_ms")) << output;
  EXPECT_GE(Number(fields, "step1_ms"), 0) << output;
  // The viewer holds at least the picture shown, and its peak at least what it holds.
  EXPECT_GT(Number(fields, "rss_kb"), 1600 * 1000 * 3 / 1024) << output;
  EXPECT_GE(Number(fields, "hwm_kb"), Number(fields, "rss_kb")) << output;
  EXPECT_GT(Number(fields, "poll_us"), 0) << output;
  // Asked to end, the viewer ends: no second signal needed.
  EXPECT_EQ(fields.count("ended") ? fields.at("ended") : "", "term") << output;
}

TEST_P(ScreenProbeOnX, AProgramThatNeverShowsThePictureIsReportedAndEnded) {
  double seconds = 0;
  const std::string output = Probe("--timeout 500 --show e61edc -- sleep 60", &seconds);
  const auto fields = Fields(output);
  EXPECT_EQ(fields.count("failed") ? fields.at("failed") : "",
            "the first picture not on screen within 500 ms")
      << output;
  EXPECT_EQ(fields.count("show_ms"), 0u) << output;
  EXPECT_EQ(fields.count("ended") ? fields.at("ended") : "", "term") << output;
  EXPECT_LT(seconds, 10) << output;
}

TEST_P(ScreenProbeOnX, AProgramThatEndsAtOnceIsReported) {
  double seconds = 0;
  const std::string output = Probe("--timeout 20000 --show e61edc -- false", &seconds);
  const auto fields = Fields(output);
  EXPECT_EQ(fields.count("failed") ? fields.at("failed") : "", "exited 1") << output;
  EXPECT_LT(seconds, 10) << output;
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, ScreenProbeOnX, AllWindowManagers(), WindowManagerName);

}  // namespace
