// Files handled safely: a save that fails keeps the old file byte for byte and leaves nothing
// behind; targets and inputs that are not regular files are refused at once, named by their
// kind; the real reason for names that cannot be reached.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/FullFolder.h"
#include "tests/viewer/BombFiles.h"
#include "tests/viewer/PictureFiles.h"
#include "viewer/Crop.h"
#include "viewer/FileNames.h"
#include "viewer/FolderPictures.h"
#include "viewer/PictureFile.h"
#include "viewer/SafeSave.h"

namespace qx::viewer {
namespace {

using Clock = std::chrono::steady_clock;

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using test::WriteFile;

TLoadedPicture ReadWithin(const QString& path, TMemoryBudget& budget) {
  TReadRequest request;
  request.Path = path;
  request.Budget = &budget;
  return LoadPicture(request);
}

// A picture that does not compress: its PNG is far larger than the room left.
QImage Noise(int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  uint32_t state = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      image.setPixel(x, y, state >> 8);
    }
  return image;
}

class FullDisk : public ::testing::TestWithParam<bool> {};

TEST_P(FullDisk, KeepsTheOldFileByteForByteAndLeavesNoOtherFile) {
  qx::test::FullFolder folder(GetParam());
  const QString old = folder.Path(QStringLiteral("old.png"));
  ASSERT_TRUE(test::PatternPicture(40, 30).save(old));
  const QByteArray before = Bytes(old);
  folder.Fill();
  for (const char* format : {"png", "jpeg", "bmp"}) {
    SCOPED_TRACE(format);
    const QString failure = WriteImageSafely(Noise(300, 300), old, format);
    EXPECT_EQ(failure.toStdString(), folder.Reason());
    EXPECT_EQ(Bytes(old), before);
    EXPECT_EQ(folder.Names(), QStringList{QStringLiteral("old.png")});
  }
  // The message names the file and the system's reason.
  const QString message = SavePicture(Noise(300, 300), old);
  EXPECT_EQ(message.toStdString(), "Cannot save \"" + old.toStdString() + "\": " + folder.Reason());
  folder.Release();
  ASSERT_EQ(SavePicture(Noise(150, 150), old), QString());
  EXPECT_EQ(LoadPicture(old).Image.size(), QSize(150, 150));
  EXPECT_EQ(folder.Names(), QStringList{QStringLiteral("old.png")});
}

INSTANTIATE_TEST_SUITE_P(Kinds, FullDisk, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "SmallTmpfs" : "FileSizeLimit");
                         });

TEST(SafeSave, AReadOnlyFileSystemSaysSo) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  qx::test::FullFolder folder;
  ASSERT_TRUE(folder.Mounted());
  const QString old = folder.Path(QStringLiteral("old.png"));
  ASSERT_TRUE(test::PatternPicture(8, 8).save(old));
  const QByteArray where = QFile::encodeName(folder.Path());
  ASSERT_EQ(::mount(nullptr, where.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  EXPECT_EQ(SavePicture(Noise(10, 10), old).toStdString(),
            "Cannot save \"" + old.toStdString() + "\": Read-only file system");
  EXPECT_EQ(LoadPicture(old).Image.size(), QSize(8, 8));
  ::mount(nullptr, where.constData(), nullptr, MS_REMOUNT, nullptr);
}

// A FIFO opened for writing would wait for a reader for ever: after a few seconds this opens
// it for reading, so that a test that fails still ends.
class FifoWatchdog {
 public:
  explicit FifoWatchdog(const QString& fifo) : FFifo(QFile::encodeName(fifo)) {
    FThread = std::thread([this] {
      const auto until = Clock::now() + std::chrono::seconds(5);
      while (!FDone && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (FDone) return;
      const int fd = ::open(FFifo.constData(), O_RDONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    });
  }
  ~FifoWatchdog() {
    FDone = true;
    FThread.join();
  }

 private:
  QByteArray FFifo;
  std::atomic<bool> FDone{false};
  std::thread FThread;
};

// Everything that is not a regular file, as a place to save to and as a picture to open.
class NotRegular : public ::testing::Test {
 protected:
  void SetUp() override {
    const QByteArray fifo = QFile::encodeName(Path("fifo.png"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0644), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), Path("device.png")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), Path("zero.png")));
    ASSERT_TRUE(QFile::link(Path("nowhere.png"), Path("dangling.png")));
    ASSERT_TRUE(QFile::link(Path("loop2.png"), Path("loop1.png")));
    ASSERT_TRUE(QFile::link(Path("loop1.png"), Path("loop2.png")));
    socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(Path("socket.png"));
    ASSERT_LT(name.size(), static_cast<qsizetype>(sizeof address.sun_path));
    std::copy(name.begin(), name.end(), address.sun_path);
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  void TearDown() override { ::close(socket); }
  QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

  struct Case {
    const char* name;
    const char* reason;
  };
  static constexpr Case kCases[] = {
      {"fifo.png", "It is a FIFO (a named pipe), not a regular file"},
      {"folder.png", "It is a folder, not a picture file"},
      {"device.png", "It is a device, not a regular file"},
      {"zero.png", "It is a device, not a regular file"},
      {"socket.png", "It is a socket, not a regular file"},
      {"loop1.png", "Its symbolic links form a loop"},
  };

  QTemporaryDir dir;
  int socket = -1;
};

TEST_F(NotRegular, AsASaveTargetItIsRefusedAtOnceAndStaysAsItWas) {
  const FifoWatchdog watchdog(Path("fifo.png"));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto start = Clock::now();
    const QString message = SavePicture(test::PatternPicture(10, 10), Path(c.name));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(message.toStdString(),
              "Cannot save \"" + Path(c.name).toStdString() + "\": " + c.reason);
  }
  EXPECT_EQ(SavePicture(test::PatternPicture(10, 10), Path("dangling.png")).toStdString(),
            "Cannot save \"" + Path("dangling.png").toStdString() +
                "\": It is a symbolic link to nothing");
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(Path("fifo.png")).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(QFileInfo(Path("nowhere.png")).exists(), false);
  // Nothing but what the test made.
  EXPECT_EQ(QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                .size(),
            8);
}

TEST_F(NotRegular, AsAPictureItIsRefusedAtOnceWithItsKind) {
  const FifoWatchdog watchdog(Path("fifo.png"));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto start = Clock::now();
    const TLoadedPicture loaded = LoadPicture(Path(c.name));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(loaded.Error, OpenError(Path(c.name), QString::fromLatin1(c.reason)));
  }
  EXPECT_EQ(LoadPicture(Path("dangling.png")).Error,
            OpenError(Path("dangling.png"), QStringLiteral("No such file or directory")));
  const QString tooLong = dir.filePath(QString(300, u'n') + QStringLiteral(".png"));
  EXPECT_EQ(LoadPicture(tooLong).Error, OpenError(tooLong, QStringLiteral("The name is too long")));
  const QString throughAFile = dir.filePath(QStringLiteral("file.png/inside.png"));
  ASSERT_TRUE(test::PatternPicture(4, 4).save(dir.filePath(QStringLiteral("file.png"))));
  EXPECT_EQ(LoadPicture(throughAFile).Error,
            OpenError(throughAFile, QStringLiteral("A part of its path is not a folder")));
}

TEST(SafeSave, ASymlinkedTargetIsReplacedThroughTheLinkWithItsPermissions) {
  QTemporaryDir dir;
  const QString real = dir.filePath(QStringLiteral("real.png"));
  const QString link = dir.filePath(QStringLiteral("link.png"));
  ASSERT_TRUE(test::PatternPicture(4, 4).save(real));
  ASSERT_TRUE(QFile::link(real, link));
  ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
  ASSERT_EQ(SavePicture(test::PatternPicture(9, 7), link), QString());
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(LoadPicture(real).Image.size(), QSize(9, 7));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("link.png"), QStringLiteral("real.png")}));
}

TEST(SafeSave, ACancelledSaveLeavesNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("new.png"));
  const std::atomic<bool> cancel{true};
  EXPECT_EQ(WriteImageSafely(Noise(50, 50), path, "png", -1, &cancel),
            QStringLiteral("The save was cancelled"));
  EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// Names as bytes: every byte string comes back as it was, and what is not UTF-8 shows as
// replacement characters.
TEST(FileNames, EveryByteStringRoundTripsAndShowsReplacementsForWhatIsNotUtf8) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QString shown;
  };
  const QString r(QChar::ReplacementCharacter);
  const Case cases[] = {
      {"plain ASCII", "photo-1.png", QStringLiteral("photo-1.png")},
      {"valid UTF-8", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80.png",
       QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80.png")},
      {"Latin-1", "caf\xe9.png", "caf" + r + ".png"},
      {"overlong slash",
       "a\xc0\xaf"
       "b",
       "a" + r + r + "b"},
      {"encoded surrogate", "\xed\xa0\x80", r + r + r},
      {"sequence cut short", "x\xe2\x82", "x" + r + r},
      {"lone continuation bytes", "\x80\xbf", r + r},
      {"bytes never in UTF-8", "\xfe\xff", r + r},
      {"past U+10FFFF", "\xf4\x90\x80\x80", r + r + r + r},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString decoded = DecodeFileName(c.bytes);
    EXPECT_EQ(EncodeFileName(decoded), c.bytes);
    EXPECT_EQ(DisplayFileName(decoded), c.shown);
  }
  // Every single byte, and every pair.
  for (int a = 1; a < 256; ++a)
    for (int b = 0; b < 256; b += 17) {
      const QByteArray bytes{static_cast<char>(a), static_cast<char>(b)};
      ASSERT_EQ(EncodeFileName(DecodeFileName(bytes)), bytes) << a << " " << b;
    }
}

TEST(FileNames, ANameThatIsNotUtf8OpensAndIsInItsFolder) {
  QTemporaryDir dir;
  const QByteArray folder = QFile::encodeName(dir.path());
  const QByteArray latin1 = folder + "/caf\xe9.png";
  const QString path = DecodeFileName(latin1);
  {
    const QImage picture = test::PatternPicture(12, 8);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("plain.png"))));
    ASSERT_EQ(::rename(QFile::encodeName(dir.filePath(QStringLiteral("plain.png"))).constData(),
                       latin1.constData()),
              0);
  }
  ASSERT_TRUE(test::PatternPicture(4, 4).save(dir.filePath(QStringLiteral("a.png"))));
  ASSERT_TRUE(test::PatternPicture(4, 4).save(dir.filePath(QStringLiteral("d.png"))));
  const TLoadedPicture loaded = LoadPicture(path);
  ASSERT_TRUE(loaded.Ok()) << loaded.Error.toStdString();
  EXPECT_EQ(loaded.Image.size(), QSize(12, 8));
  EXPECT_EQ(PicturesInFolder(dir.path()), (QStringList{dir.filePath(QStringLiteral("a.png")), path,
                                                       dir.filePath(QStringLiteral("d.png"))}));
  EXPECT_EQ(NeighbourPicture(dir.filePath(QStringLiteral("a.png")), 1), path);
  EXPECT_EQ(NeighbourPicture(path, 1), dir.filePath(QStringLiteral("d.png")));
  // A message shows the name as it can be shown; a save beside it keeps its bytes.
  const QString shown = dir.path() + QStringLiteral("/caf") + QChar::ReplacementCharacter +
                        QStringLiteral("-missing.png");
  const QString missing = DecodeFileName(folder + "/caf\xe9-missing.png");
  EXPECT_EQ(LoadPicture(missing).Error,
            QStringLiteral("Cannot open \"%1\": No such file or directory").arg(shown));
  const QString crop = DecodeFileName(folder + "/caf\xe9-crop.png");
  ASSERT_EQ(SavePicture(test::PatternPicture(3, 3), crop), QString());
  struct stat st {};
  EXPECT_EQ(::stat((folder + "/caf\xe9-crop.png").constData(), &st), 0);
  // QTemporaryDir removes by QString names, which these do not survive.
  ::unlink(latin1.constData());
  ::unlink((folder + "/caf\xe9-crop.png").constData());
}

// Small files claiming huge pictures, one of each format: refused before anything is decoded,
// with the numbers, and nothing left reserved.
class Bombs : public ::testing::TestWithParam<test::Bomb> {};

TEST_P(Bombs, AreRefusedBeforeDecodingWithTheNumbers) {
  const test::Bomb& bomb = GetParam();
  QTemporaryDir dir;
  const QString path = WriteFile(dir, QStringLiteral("bomb.") + bomb.Suffix, bomb.Bytes);
  TMemoryBudget budget(int64_t{256} << 20);
  const auto start = Clock::now();
  const TLoadedPicture loaded = ReadWithin(path, budget);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_FALSE(loaded.Ok());
  EXPECT_EQ(loaded.ClaimedSize, QSize(bomb.Width, bomb.Height));
  const std::string message = loaded.Error.toStdString();
  EXPECT_NE(message.find(QStringLiteral("%1 \u00d7 %2 pixels need ")
                             .arg(bomb.Width)
                             .arg(bomb.Height)
                             .toStdString()),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("; 256 MiB is left of the 256 MiB limit"), std::string::npos) << message;
  EXPECT_EQ(budget.Used(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, Bombs, ::testing::ValuesIn(test::Bombs()),
                         [](const ::testing::TestParamInfo<test::Bomb>& info) {
                           return info.param.Name;
                         });

TEST(Decoding, APictureOfAnotherSizeThanItsHeaderClaimsIsRefused) {
  QTemporaryDir dir;
  const QString path = WriteFile(dir, QStringLiteral("liar.ico"), test::IcoClaimingLess(48, 40));
  TMemoryBudget budget(int64_t{64} << 20);
  const TLoadedPicture loaded = ReadWithin(path, budget);
  EXPECT_FALSE(loaded.Ok());
  EXPECT_EQ(loaded.Error, OpenError(path, QString::fromUtf8("The picture decodes to 48 \u00d7 40 "
                                                            "pixels, not the 16 \u00d7 16 pixels "
                                                            "its header claims")));
  EXPECT_EQ(budget.Used(), 0);
}

}  // namespace
}  // namespace qx::viewer
