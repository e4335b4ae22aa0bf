#pragma once

// A folder on a file system that is full, for saves that must fail without losing anything.
// Run as root, a small tmpfs is mounted there and filled up: writes fail with "No space left on
// device" as on a real full disk. Otherwise the process's file size limit stands in for it:
// writes past a few bytes fail with "File too large" (SIGXFSZ ignored meanwhile).

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace qx::test {

class FullFolder {
 public:
  // mount false: the file size limit also for root, so that both kinds are tried.
  explicit FullFolder(bool mount = true) {
    if (mount && geteuid() == 0) {
      const QByteArray where = QFile::encodeName(FDir.path());
      FMounted = ::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                         "size=256k,mode=0755") == 0;
    }
  }
  ~FullFolder() {
    Release();
    if (FMounted) ::umount2(QFile::encodeName(FDir.path()).constData(), MNT_DETACH);
  }
  FullFolder(const FullFolder&) = delete;
  FullFolder& operator=(const FullFolder&) = delete;

  QString Path(const QString& name = {}) const {
    return name.isEmpty() ? FDir.path() : QDir(FDir.path()).filePath(name);
  }
  bool Mounted() const { return FMounted; }
  // The reason a write into the full folder fails.
  const char* Reason() const { return FMounted ? "No space left on device" : "File too large"; }

  // Writes the files that are there before it is full, then fills it.
  void Fill() {
    if (FMounted) {
      QFile filler(Path(QStringLiteral(".filler")));
      if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
      const QByteArray block(4096, 'x');
      while (filler.write(block) == block.size()) {
      }
      return;
    }
    getrlimit(RLIMIT_FSIZE, &FSavedLimit);
    FSavedSignal = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = FSavedLimit;
    small.rlim_cur = 64;
    FLimited = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  // Room again: the filler goes, or the limit is lifted.
  void Release() {
    if (FMounted) QFile::remove(Path(QStringLiteral(".filler")));
    if (FLimited) {
      setrlimit(RLIMIT_FSIZE, &FSavedLimit);
      ::signal(SIGXFSZ, FSavedSignal);
      FLimited = false;
    }
  }
  // The names in the folder, the filler left out.
  QStringList Names() const {
    QStringList names =
        QDir(FDir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral(".filler"));
    return names;
  }

 private:
  QTemporaryDir FDir;
  bool FMounted = false;
  bool FLimited = false;
  rlimit FSavedLimit{};
  sighandler_t FSavedSignal = SIG_DFL;
};

}  // namespace qx::test
