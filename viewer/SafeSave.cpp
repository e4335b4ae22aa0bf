#include "viewer/SafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QIODevice>
#include <QImageWriter>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "viewer/FileNames.h"

namespace qx::viewer {

namespace {

QString SystemReason(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// The new file as the writer sees it: every write goes to the descriptor at once, so that the
// system's reason for a failure is the one reported.
class NewFile final : public QIODevice {
 public:
  NewFile(int fd, const std::atomic<bool>* cancel) : FFd(fd), FCancel(cancel) {}
  bool isSequential() const override { return false; }
  bool seek(qint64 pos) override {
    return QIODevice::seek(pos) && ::lseek(FFd, pos, SEEK_SET) == pos;
  }
  qint64 size() const override {
    struct stat st {};
    return fstat(FFd, &st) == 0 ? st.st_size : 0;
  }
  // errno of the first failed write; 0 while none failed.
  int Error() const { return FError; }
  bool Cancelled() const { return FCancel && FCancel->load(); }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    if (FError) return -1;
    if (Cancelled()) return Fail(ECANCELED);
    qint64 done = 0;
    while (done < size) {
      const ssize_t n = ::write(FFd, data + done, static_cast<size_t>(size - done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail(errno);
      if (n == 0) return Fail(EIO);
      done += n;
    }
    return done;
  }

 private:
  qint64 Fail(int error) {
    FError = error;
    setErrorString(SystemReason(error));
    return -1;
  }

  int FFd;
  const std::atomic<bool>* FCancel;
  int FError = 0;
};

// The encoded picture in memory, failing its writes once the save is cancelled, so that a
// long encode stops soon after a signal.
class CancellableBuffer final : public QBuffer {
 public:
  CancellableBuffer(QByteArray* bytes, const std::atomic<bool>* cancel)
      : QBuffer(bytes), FCancel(cancel) {}

 protected:
  qint64 writeData(const char* data, qint64 size) override {
    if (FCancel && FCancel->load()) return -1;
    return QBuffer::writeData(data, size);
  }

 private:
  const std::atomic<bool>* FCancel;
};

// The process's umask, without changing it (umask() would, for every thread).
mode_t CurrentUmask() {
  mode_t mask = 022;
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[128];
    while (std::fgets(line, sizeof line, status)) {
      unsigned value = 0;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value);
        break;
      }
    }
    std::fclose(status);
  }
  return mask;
}

// Where the new file goes: a symlink to a regular file is followed, so that the file it names
// is replaced and the link stays. Empty with *reason when the target is refused.
QByteArray ResolvedTarget(const QString& path, QString* reason, struct stat* existing,
                          bool* exists) {
  *exists = false;
  const QByteArray name = EncodeFileName(path);
  if (name.isEmpty() || name.contains('\0')) {
    *reason = name.isEmpty()
                  ? QCoreApplication::translate("qx::viewer", "No file name given")
                  : QCoreApplication::translate("qx::viewer", "The name holds a null character");
    return {};
  }
  struct stat link {};
  if (::lstat(name.constData(), &link) != 0) {
    if (errno == ENOENT) return name;  // a new file; its folder is checked by the create
    *reason = FileErrorReason(errno);
    return {};
  }
  if (S_ISLNK(link.st_mode)) {
    if (::stat(name.constData(), existing) != 0) {
      *reason = errno == ENOENT
                    ? QCoreApplication::translate("qx::viewer", "It is a symbolic link to nothing")
                    : FileErrorReason(errno);
      return {};
    }
  } else {
    *existing = link;
  }
  if (const QString kind = FileKindRefusal(existing->st_mode); !kind.isEmpty()) {
    *reason = kind;
    return {};
  }
  *exists = true;
  if (!S_ISLNK(link.st_mode)) return name;
  char resolved[PATH_MAX];
  if (!::realpath(name.constData(), resolved)) {
    *reason = FileErrorReason(errno);
    return {};
  }
  return QByteArray(resolved);
}

}  // namespace

QString WriteTargetRefusal(const QString& path) {
  QString reason;
  struct stat existing {};
  bool exists = false;
  ResolvedTarget(path, &reason, &existing, &exists);
  return reason;
}

QString WriteImageSafely(const QImage& image, const QString& path, const QByteArray& format,
                         int quality, const std::atomic<bool>* cancel) {
  QString reason;
  struct stat existing {};
  bool exists = false;
  const QByteArray target = ResolvedTarget(path, &reason, &existing, &exists);
  if (target.isEmpty()) return reason;

  // The new file beside the target, so that the rename stays on one file system.
  const qsizetype slash = target.lastIndexOf('/');
  const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);
  const QByteArray base = slash < 0 ? target : target.mid(slash + 1);
  QByteArray temporary = folder + '.' + base.left(NAME_MAX - 8) + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return SystemReason(errno);
  // The permissions the file had, or those a new file gets.
  ::fchmod(fd, exists ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask()));
  if (exists && (existing.st_uid != geteuid() || existing.st_gid != getegid())) {
    // Only root may give the file to its owner; anyone else's new file stays theirs.
    [[maybe_unused]] const int owned = ::fchown(fd, existing.st_uid, existing.st_gid);
  }

  auto fail = [&](const QString& why) {
    ::close(fd);
    ::unlink(temporary.constData());
    return why;
  };
  // The picture is encoded in memory first and only then written out: a writer that meets a
  // failed write mid-picture (libpng's error jump) leaks its buffers, while a failure of our own
  // write below leaves nothing behind.
  QByteArray encoded;
  {
    CancellableBuffer buffer(&encoded, cancel);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) writer.setQuality(quality);
    const bool written = writer.write(image);
    if (cancel && cancel->load())
      return fail(QCoreApplication::translate("qx::viewer", "The save was cancelled"));
    if (!written) return fail(writer.errorString());
  }
  NewFile file(fd, cancel);
  file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  // Written in pieces, so that a cancel is seen between them.
  constexpr qsizetype kPiece = qsizetype{1} << 20;
  for (qsizetype at = 0; at < encoded.size(); at += kPiece) {
    const qsizetype n = std::min(kPiece, encoded.size() - at);
    if (file.write(encoded.constData() + at, n) != n) break;
  }
  if (file.Cancelled())
    return fail(QCoreApplication::translate("qx::viewer", "The save was cancelled"));
  if (file.Error()) return fail(SystemReason(file.Error()));
  encoded = QByteArray();
  file.close();
  if (::fsync(fd) != 0) return fail(SystemReason(errno));
  const int closed = ::close(fd);
  if (closed != 0) {
    const int error = errno;
    ::unlink(temporary.constData());
    return SystemReason(error);
  }
  if (cancel && cancel->load()) {
    ::unlink(temporary.constData());
    return QCoreApplication::translate("qx::viewer", "The save was cancelled");
  }
  if (::rename(temporary.constData(), target.constData()) != 0) {
    const int error = errno;
    ::unlink(temporary.constData());
    return SystemReason(error);
  }
  // The rename itself on the disk too.
  const int dir =
      ::open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace qx::viewer
