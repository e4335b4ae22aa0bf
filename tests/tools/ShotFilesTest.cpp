// qximageview-shot and the files it is given: inputs and outputs that are not regular files are
// refused at once, a full disk keeps the old output, a picture past the memory limit is refused
// before it is decoded, SIGTERM and SIGINT end a long decode at once, and names are bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/FullFolder.h"
#include "tests/ResidentMemory.h"
#include "tests/viewer/BombFiles.h"
#include "tests/viewer/PictureFiles.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The tool started with these arguments (bytes, no shell), standard input empty, standard error
// kept in a file.
class ToolRun {
 public:
  explicit ToolRun(const std::vector<QByteArray>& arguments, const QString& errors)
      : FErrors(QFile::encodeName(errors)) {
    std::vector<char*> argv{const_cast<char*>(SHOT_TOOL_PATH)};
    for (const QByteArray& a : arguments) argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    FStart = Clock::now();
    FPid = fork();
    if (FPid == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int err = ::open(FErrors.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, 0);
      dup2(err, 2);
      execv(SHOT_TOOL_PATH, argv.data());
      _exit(127);
    }
  }
  ~ToolRun() {
    if (FPid > 0 && !FEnded) {
      kill(FPid, SIGKILL);
      Wait();
    }
  }
  pid_t Pid() const { return FPid; }
  // Waits for the end; the exit status as waitpid gives it.
  int Wait() {
    rusage usage{};
    int status = 0;
    wait4(FPid, &status, 0, &usage);
    FEnded = true;
    FElapsed = Clock::now() - FStart;
    FPeakKiB = usage.ru_maxrss;
    return status;
  }
  Clock::duration Elapsed() const { return FElapsed; }
  long PeakKiB() const { return FPeakKiB; }
  std::string Errors() const {
    std::ifstream e(FErrors.toStdString());
    return std::string(std::istreambuf_iterator<char>(e), {});
  }
  // Resident memory now, in KiB; 0 once the process is gone.
  long ResidentKiB() const { return qx::test::ResidentKiB(FPid); }

 private:
  QByteArray FErrors;
  pid_t FPid = -1;
  bool FEnded = false;
  Clock::time_point FStart;
  Clock::duration FElapsed{};
  long FPeakKiB = 0;
};

int ExitCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ShotFiles : public ::testing::Test {
 protected:
  QByteArray Path(const char* name) const { return QFile::encodeName(dir.filePath(name)); }
  QString Errors() const { return dir.filePath(QStringLiteral("stderr")); }
  QByteArray Picture(const char* name, int width = 60, int height = 40) const {
    EXPECT_TRUE(qx::viewer::test::PatternPicture(width, height).save(dir.filePath(name)));
    return Path(name);
  }
  static std::vector<QByteArray> PictureShot(const QByteArray& picture, const QByteArray& out) {
    return {"--picture", picture, "--size", "80x60", "-", out};
  }

  QTemporaryDir dir;
};

TEST_F(ShotFiles, AnInputThatIsNotARegularFileIsRefusedAtOnceByItsKind) {
  ASSERT_EQ(::mkfifo(Path("fifo.png").constData(), 0644), 0);
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
  struct Case {
    const char* name;
    QByteArray input;
    const char* reason;
  };
  const Case cases[] = {
      {"a FIFO", Path("fifo.png"), "It is a FIFO (a named pipe), not a regular file"},
      {"a device", "/dev/zero", "It is a device, not a regular file"},
      {"a folder", Path("folder.png"), "It is a folder, not a picture file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun run(PictureShot(c.input, Path("out.png")), Errors());
    const int status = run.Wait();
    EXPECT_EQ(ExitCode(status), 1) << run.Errors();
    EXPECT_LT(run.Elapsed(), std::chrono::seconds(3));  // loaded machines start Qt slowly
    EXPECT_NE(run.Errors().find(c.reason), std::string::npos) << run.Errors();
    EXPECT_FALSE(QFile::exists(dir.filePath("out.png")));
  }
}

TEST_F(ShotFiles, AnOutputThatIsNotARegularFileIsRefusedBeforeTheRun) {
  ASSERT_EQ(::mkfifo(Path("fifo.png").constData(), 0644), 0);
  for (const QByteArray& out : {Path("fifo.png"), QByteArray("/dev/null")}) {
    SCOPED_TRACE(out.toStdString());
    ToolRun run({"--form", "demo", "-", out}, Errors());
    EXPECT_EQ(ExitCode(run.Wait()), 1) << run.Errors();
    EXPECT_LT(run.Elapsed(), milliseconds(1500));
    EXPECT_NE(run.Errors().find("cannot write"), std::string::npos) << run.Errors();
  }
  struct stat st {};
  ASSERT_EQ(::stat(Path("fifo.png").constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(ShotFiles, AFullDiskKeepsTheOldOutputByteForByte) {
  qx::test::FullFolder full;
  const QString old = full.Path(QStringLiteral("out.png"));
  ASSERT_TRUE(qx::viewer::test::PatternPicture(5, 5).save(old));
  QFile file(old);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();
  full.Fill();  // the limit, where it stands in for the full disk, passes to the tool
  ToolRun run({"--form", "demo", "-", QFile::encodeName(old)}, Errors());
  const int status = run.Wait();
  full.Release();
  EXPECT_EQ(ExitCode(status), 1) << run.Errors();
  EXPECT_NE(run.Errors().find(full.Reason()), std::string::npos) << run.Errors();
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
  EXPECT_EQ(full.Names(), QStringList{QStringLiteral("out.png")});
}

// A small file of each format claiming a huge picture: refused before it is decoded, the peak
// memory of the whole program, measured from outside, under the limit.
class ShotBombs : public ShotFiles, public ::testing::WithParamInterface<qx::viewer::test::Bomb> {};

TEST_P(ShotBombs, AreRefusedWithThePeakMemoryUnderTheLimit) {
  const qx::viewer::test::Bomb& bomb = GetParam();
  const QString name = QStringLiteral("bomb.") + bomb.Suffix;
  QFile file(dir.filePath(name));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bomb.Bytes);
  file.close();
  std::vector<QByteArray> arguments =
      PictureShot(QFile::encodeName(file.fileName()), Path("out.png"));
  arguments.insert(arguments.begin(), {"--memory-limit", "256"});
  ToolRun run(arguments, Errors());
  EXPECT_EQ(ExitCode(run.Wait()), 1);
  const std::string need =
      std::to_string(bomb.Width) + " \u00d7 " + std::to_string(bomb.Height) + " pixels need ";
  EXPECT_NE(run.Errors().find(need), std::string::npos) << run.Errors();
  EXPECT_NE(run.Errors().find("256 MiB is left of the 256 MiB limit"), std::string::npos)
      << run.Errors();
  EXPECT_LT(run.PeakKiB(), 256 * 1024);
  EXPECT_FALSE(QFile::exists(dir.filePath("out.png")));
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, ShotBombs, ::testing::ValuesIn(qx::viewer::test::Bombs()),
                         [](const auto& info) { return info.param.Name; });

// A picture that fits: decoded, shown and shot with the program's peak memory within 1.2 times
// the limit, its reservation covering the decoded picture and the view's copy at once.
TEST_F(ShotFiles, APictureThatFitsPeaksWithinTheLimit) {
#ifdef QX_SANITIZE
  GTEST_SKIP() << "the sanitizers' shadow memory counts in the resident size";
#endif
  // 8000 x 8000: 244 MiB decoded at 32 bits and 183 MiB in the view at 24.
  ASSERT_TRUE(
      qx::viewer::test::WriteSolidPng(dir.filePath("fits.png"), 8000, 8000, qRgb(200, 30, 90)));
  std::vector<QByteArray> arguments = PictureShot(Path("fits.png"), Path("out.png"));
  arguments.insert(arguments.begin(), {"--memory-limit", "430"});
  ToolRun run(arguments, Errors());
  ASSERT_EQ(ExitCode(run.Wait()), 0) << run.Errors();
  EXPECT_LT(run.PeakKiB(), 430 * 1024 * 12 / 10);
  EXPECT_EQ(QImage(dir.filePath("out.png")).pixel(5, 5) & 0xFFFFFF, 0xC81E5Au);
}

// A picture that takes a while to decode: SIGTERM or SIGINT once the decode is under way (its
// memory growing) ends the tool promptly, with no output.
TEST_F(ShotFiles, ASignalDuringALongDecodeEndsItPromptlyWithNoOutput) {
  ASSERT_TRUE(
      qx::viewer::test::WriteSolidPng(dir.filePath("big.png"), 9000, 9000, qRgb(20, 90, 200)));
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    ToolRun run(PictureShot(Path("big.png"), Path("out.png")), Errors());
    // The decode's picture is 9000 x 9000 x 4 bytes: past 100 MiB it is under way.
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (run.ResidentKiB() < 100 * 1024 && Clock::now() < until)
      std::this_thread::sleep_for(milliseconds(2));
    ASSERT_GE(run.ResidentKiB(), 100 * 1024) << "the decode never started";
    const auto sent = Clock::now();
    kill(run.Pid(), signal);
    const int status = run.Wait();
    EXPECT_LT(Clock::now() - sent, milliseconds(500));
    EXPECT_EQ(ExitCode(status), 3) << run.Errors();
    EXPECT_FALSE(QFile::exists(dir.filePath("out.png")));
  }
}

TEST_F(ShotFiles, NamesAreBytesAndDashesAreNamesAfterTheDoubleDash) {
  const QByteArray folder = QFile::encodeName(dir.path());
  Picture("plain.png");
  const QByteArray picture = folder + "/-caf\xe9.png";
  ASSERT_EQ(::rename(Path("plain.png").constData(), picture.constData()), 0);
  const QByteArray out = "-out\xe9.png";
  // Run in the folder, so that OUT is a bare name starting with a dash.
  ASSERT_EQ(::chdir(folder.constData()), 0);
  ToolRun run({"--picture", picture, "--size", "80x60", "--", "-", out}, Errors());
  const int status = run.Wait();
  EXPECT_EQ(ExitCode(status), 0) << run.Errors();
  struct stat st {};
  EXPECT_EQ(::stat((folder + "/" + out).constData(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // QTemporaryDir removes by QString names, which these do not survive.
  ::unlink(picture.constData());
  ::unlink((folder + "/" + out).constData());
  ASSERT_EQ(::chdir("/"), 0);
}

}  // namespace
