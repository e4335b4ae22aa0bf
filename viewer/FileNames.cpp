#include "viewer/FileNames.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <cerrno>
#include <cstring>

namespace qx::viewer {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // + the byte, for bytes 0x80 to 0xFF

// Length of the valid UTF-8 sequence starting at p (at most end - p bytes), 0 when none.
int ValidSequence(const uchar* p, const uchar* end) {
  const uchar lead = p[0];
  int length = 0;
  uint32_t min = 0, code = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, min = 0x80, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, min = 0x800, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, min = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  if (end - p < length) return 0;
  for (int i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (p[i] & 0x3F);
  }
  // Overlong forms, surrogates and code points past Unicode are not valid UTF-8.
  if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

bool IsEscape(char16_t c) {
  return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF;
}

}  // namespace

QString DecodeFileName(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
  const uchar* end = p + bytes.size();
  while (p < end) {
    const int length = ValidSequence(p, end);
    if (length == 0) {
      out.append(QChar(static_cast<char16_t>(kEscapeBase + *p)));
      ++p;
      continue;
    }
    out.append(QString::fromUtf8(reinterpret_cast<const char*>(p), length));
    p += length;
  }
  return out;
}

QByteArray EncodeFileName(const QString& name) {
  QByteArray out;
  out.reserve(name.size());
  qsizetype runStart = 0;
  auto flush = [&](qsizetype to) {
    if (to > runStart) out.append(QStringView(name).sliced(runStart, to - runStart).toUtf8());
  };
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t c = name[i].unicode();
    if (!IsEscape(c)) continue;
    flush(i);
    out.append(static_cast<char>(c - kEscapeBase));
    runStart = i + 1;
  }
  flush(name.size());
  return out;
}

QString DisplayFileName(const QString& name) {
  QString shown = name;
  for (QChar& c : shown)
    if (IsEscape(c.unicode())) c = QChar::ReplacementCharacter;
  return QDir::toNativeSeparators(shown);
}

QString FileNameOfUrl(const QUrl& url) {
  if (!url.isLocalFile()) return {};
  return DecodeFileName(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QString FileKindRefusal(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode))
    return QCoreApplication::translate("qx::viewer", "It is a folder, not a picture file");
  if (S_ISFIFO(mode))
    return QCoreApplication::translate("qx::viewer",
                                       "It is a FIFO (a named pipe), not a regular file");
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return QCoreApplication::translate("qx::viewer", "It is a device, not a regular file");
  if (S_ISSOCK(mode))
    return QCoreApplication::translate("qx::viewer", "It is a socket, not a regular file");
  return QCoreApplication::translate("qx::viewer", "It is not a regular file");
}

QString FileErrorReason(int error) {
  switch (error) {
    case ENOENT:
      return QCoreApplication::translate("qx::viewer", "No such file or directory");
    case ELOOP:
      return QCoreApplication::translate("qx::viewer", "Its symbolic links form a loop");
    case ENAMETOOLONG:
      return QCoreApplication::translate("qx::viewer", "The name is too long");
    case EACCES:
    case EPERM:
      return QCoreApplication::translate("qx::viewer", "Permission denied");
    case ENOTDIR:
      return QCoreApplication::translate("qx::viewer", "A part of its path is not a folder");
    default:
      return QString::fromLocal8Bit(std::strerror(error));
  }
}

int OpenRegularFile(const QString& path, QString* reason, struct stat* status) {
  // Without a reason wanted, none is made: nothing is translated (a read before the
  // application exists).
  auto refuse = [reason](auto&& because) {
    if (reason) *reason = because();
    return -1;
  };
  if (path.isEmpty())
    return refuse([] { return QCoreApplication::translate("qx::viewer", "No file name given"); });
  const QByteArray name = EncodeFileName(path);
  if (name.contains('\0'))
    return refuse([] {
      return QCoreApplication::translate("qx::viewer", "The name holds a null character");
    });
  // The kind is looked at before the open, as opening some devices acts on them; and again
  // after it, on what was opened. Non-blocking, so that a FIFO put there between the two
  // returns at once.
  struct stat before {};
  if (::stat(name.constData(), &before) != 0)
    return refuse([error = errno] { return FileErrorReason(error); });
  if (!S_ISREG(before.st_mode)) return refuse([&] { return FileKindRefusal(before.st_mode); });
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return refuse([error = errno] { return FileErrorReason(error); });
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return refuse([error] { return FileErrorReason(error); });
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse([&] { return FileKindRefusal(st.st_mode); });
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (status) *status = st;
  return fd;
}

}  // namespace qx::viewer
