#include "viewer/TruncationCheck.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QtEndian>
#include <cstdint>

namespace qx::viewer {

namespace {

// Translated where it is returned, when the application's translator is in place.
QString Truncated() {
  return QCoreApplication::translate("qx::viewer",
                                     "The file ends before its picture data does (truncated)");
}

// Uncompressed rows must all be there: the headers say how many bytes they take.
QString MissingBmpData(QIODevice& file) {
  const QByteArray head = file.read(54);
  if (head.size() < 26 || !head.startsWith("BM")) return {};
  const auto* h = reinterpret_cast<const uchar*>(head.constData());
  const int64_t pixelOffset = qFromLittleEndian<quint32>(h + 10);
  const quint32 infoSize = qFromLittleEndian<quint32>(h + 14);
  int64_t width = 0, height = 0, bits = 0;
  quint32 compression = 0;
  if (infoSize == 12) {
    width = qFromLittleEndian<quint16>(h + 18);
    height = qFromLittleEndian<quint16>(h + 20);
    bits = qFromLittleEndian<quint16>(h + 24);
  } else if (infoSize >= 40 && head.size() >= 34) {
    width = qFromLittleEndian<qint32>(h + 18);
    height = qFromLittleEndian<qint32>(h + 22);
    bits = qFromLittleEndian<quint16>(h + 28);
    compression = qFromLittleEndian<quint32>(h + 30);
  } else {
    return {};
  }
  constexpr quint32 kRgb = 0, kBitFields = 3;
  if (compression != kRgb && compression != kBitFields) return {};  // run-length: the reader's
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0 || bits <= 0 || bits > 32) return {};
  const int64_t stride = (width * bits + 31) / 32 * 4;  // both below 2^32: fits in 64 bits
  if (file.size() < pixelOffset + stride * height) return Truncated();
  return {};
}

// Walks the blocks up to the trailer; the data may end without a trailer only after a whole
// picture.
QString MissingGifData(QIODevice& file) {
  const QByteArray head = file.read(13);
  if (head.size() < 13 || !head.startsWith("GIF")) return {};
  auto skipTable = [&file](uchar flags) {
    if (flags & 0x80) file.seek(file.pos() + 3 * (int64_t{2} << (flags & 7)));
  };
  // Sub-blocks up to their terminator; false when the file ends first.
  auto skipSubBlocks = [&file]() {
    char length = 0;
    while (file.getChar(&length)) {
      if (length == 0) return true;
      if (!file.seek(file.pos() + static_cast<uchar>(length)) || file.pos() > file.size())
        return false;
    }
    return false;
  };
  skipTable(static_cast<uchar>(head[10]));
  bool pictureComplete = false;
  char introducer = 0;
  while (file.getChar(&introducer)) {
    if (introducer == 0x3B) return {};
    if (introducer == 0x21) {
      char label = 0;
      if (!file.getChar(&label) || !skipSubBlocks()) return Truncated();
    } else if (introducer == 0x2C) {
      const QByteArray descriptor = file.read(9);
      if (descriptor.size() < 9) return Truncated();
      skipTable(static_cast<uchar>(descriptor[8]));
      char codeSize = 0;
      if (!file.getChar(&codeSize) || !skipSubBlocks()) return Truncated();
      pictureComplete = true;
    } else {
      return {};  // not a block the walk knows: the reader decides
    }
  }
  return pictureComplete ? QString() : Truncated();
}

}  // namespace

QString MissingPictureData(const QByteArray& format, QIODevice& file) {
  if (format != "bmp" && format != "gif") return {};
  if (!file.seek(0)) return {};
  if (format == "bmp") return MissingBmpData(file);
  if (format == "gif") return MissingGifData(file);
  return {};
}

}  // namespace qx::viewer
