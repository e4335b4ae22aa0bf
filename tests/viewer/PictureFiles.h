#pragma once

// Picture files that the viewer tests write for themselves.

#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

// Test failures show the text.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace qx::viewer::test {

// Writes the bytes as the file of that name in the folder; returns its path.
inline QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  QFile file(dir.filePath(name));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return file.fileName();
}

// A smooth picture, for the lossy formats.
inline QImage SmoothPicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb(40 + x * 150 / width, 60 + y * 120 / height, 90));
  return image;
}

// A picture in which every pixel differs from its neighbours; colours from a 256-entry palette
// when paletted is set, so that GIF holds it exactly.
inline QImage PatternPicture(int width, int height, bool paletted = false) {
  QImage image(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int i = (x * 7 + y * 13) & 0xFF;
      image.setPixel(x, y,
                     paletted ? qRgb(i, 255 - i, (i * 5) & 0xFF)
                              : qRgb((x * 9) & 0xFF, (y * 11) & 0xFF, (x * y) & 0xFF));
    }
  return image;
}

// LZW codes of a fixed width, packed from the low bit up as GIF packs them.
inline QByteArray GifCodes(int width, const std::vector<int>& codes) {
  QByteArray data;
  uint32_t bits = 0;
  int count = 0;
  for (const int c : codes) {
    bits |= static_cast<uint32_t>(c) << count;
    for (count += width; count >= 8; count -= 8, bits >>= 8) data.append(static_cast<char>(bits));
  }
  if (count) data.append(static_cast<char>(bits));
  return data;
}

// Image data as GIF holds it: sub-blocks of at most 255 bytes, then an empty one.
inline QByteArray GifSubBlocks(const QByteArray& data) {
  QByteArray out;
  for (qsizetype i = 0; i < data.size(); i += 255) {
    const qsizetype k = std::min<qsizetype>(255, data.size() - i);
    out.append(static_cast<char>(k));
    out.append(data.mid(i, k));
  }
  out.append('\0');
  return out;
}

// A 16-bit number as GIF stores it, low byte first.
inline void AppendLittle16(QByteArray& out, int v) {
  out.append(static_cast<char>(v & 0xFF));
  out.append(static_cast<char>(v >> 8));
}

// A GIF's signature and screen descriptor, announcing a global table of 2^tableBits colours
// (which the caller appends next).
inline QByteArray GifHeader(int width, int height, int tableBits) {
  QByteArray out("GIF89a");
  AppendLittle16(out, width);
  AppendLittle16(out, height);
  out.append(static_cast<char>(0xF0 | (tableBits - 1)));
  out.append('\0');
  out.append('\0');
  return out;
}

// A GIF of PatternPicture(width, height, true), written by hand since Qt reads GIF but does
// not write it: 9-bit codes throughout, a clear code before every 254 pixels so that the code
// width never grows.
inline QByteArray GifOfPattern(int width, int height) {
  QByteArray out = GifHeader(width, height, 8);
  auto u16 = [&out](int v) { AppendLittle16(out, v); };
  for (int i = 0; i < 256; ++i) {
    out.append(static_cast<char>(i));
    out.append(static_cast<char>(255 - i));
    out.append(static_cast<char>((i * 5) & 0xFF));
  }
  out.append(',');
  u16(0);
  u16(0);
  u16(width);
  u16(height);
  out.append('\0');
  out.append('\x08');  // the smallest code size
  std::vector<int> codes;
  int n = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x, ++n) {
      if (n % 254 == 0) codes.push_back(256);
      codes.push_back((x * 7 + y * 13) & 0xFF);
    }
  codes.push_back(257);
  out.append(GifSubBlocks(GifCodes(9, codes)));
  out.append(';');
  return out;
}

// A PNG chunk: length, type, data, CRC.
inline QByteArray PngChunk(const char* type, const QByteArray& data) {
  QByteArray out(4, '\0');
  qToBigEndian<quint32>(static_cast<quint32>(data.size()), out.data());
  const QByteArray body = QByteArray(type, 4) + data;
  out.append(body);
  uchar crc[4];
  qToBigEndian<quint32>(
      static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()),
                                 static_cast<uInt>(body.size()))),
      crc);
  out.append(reinterpret_cast<const char*>(crc), 4);
  return out;
}

// The signature and header of an 8-bit RGB PNG of that size.
inline QByteArray PngHeaderClaiming(int width, int height) {
  QByteArray header(13, '\0');
  qToBigEndian<quint32>(static_cast<quint32>(width), header.data());
  qToBigEndian<quint32>(static_cast<quint32>(height), header.data() + 4);
  header[8] = 8;  // bits per channel
  header[9] = 2;  // RGB
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header);
}

// A small PNG claiming that size: the header, then a few bytes of picture data and the end.
inline QByteArray PngClaiming(int width, int height) {
  const uint8_t row[8] = {};
  uint8_t packed[64];
  uLongf size = sizeof packed;
  compress2(packed, &size, row, sizeof row, 9);
  return PngHeaderClaiming(width, height) +
         PngChunk("IDAT",
                  QByteArray(reinterpret_cast<const char*>(packed), static_cast<qsizetype>(size))) +
         PngChunk("IEND", {});
}

// A PNG of one colour, written row by row so that neither the picture nor the file is ever
// held whole: each row after the first says "same as the row above", which compresses to
// almost nothing.
inline bool WriteSolidPng(const QString& path, int width, int height, QRgb colour) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  auto chunk = [&file](const char* type, const QByteArray& data) {
    file.write(PngChunk(type, data));
  };
  file.write(PngHeaderClaiming(width, height));

  z_stream z{};
  deflateInit(&z, Z_BEST_SPEED);
  std::vector<uint8_t> first(1 + static_cast<size_t>(width) * 3), up(first.size(), 0);
  for (int x = 0; x < width; ++x) {
    first[1 + 3 * x] = static_cast<uint8_t>(qRed(colour));
    first[2 + 3 * x] = static_cast<uint8_t>(qGreen(colour));
    first[3 + 3 * x] = static_cast<uint8_t>(qBlue(colour));
  }
  up[0] = 2;  // the "up" filter: every byte equals the one above
  std::vector<uint8_t> out(1 << 16);
  for (int y = 0; y < height; ++y) {
    std::vector<uint8_t>& row = y == 0 ? first : up;
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      const size_t produced = out.size() - z.avail_out;
      if (produced)
        chunk("IDAT", QByteArray(reinterpret_cast<const char*>(out.data()),
                                 static_cast<qsizetype>(produced)));
    } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in != 0));
  }
  deflateEnd(&z);
  chunk("IEND", {});
  return file.error() == QFileDevice::NoError;
}

// The picture encoded in that format ("png", "jpeg", "webp", "tiff"), with its colour space;
// empty when the writer fails.
inline QByteArray Encoded(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (quality >= 0) writer.setQuality(quality);
  return writer.write(image) ? bytes : QByteArray();
}

// An ICC profile that Qt cannot parse but whose header and tag table are sound: the type of
// its first XYZ tag is replaced by nonsense, as a damaged or unsupported profile has it.
inline QByteArray UnparsableProfile() {
  QByteArray icc = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
  const qsizetype at = icc.indexOf("XYZ ", 128);  // past the header's own "XYZ "
  if (at > 0) icc.replace(at, 4, "junk");
  return icc;
}

// A PNG with the profile in an iCCP chunk right after its header chunk.
inline QByteArray WithPngProfile(const QByteArray& png, const QByteArray& icc) {
  std::vector<uint8_t> packed(compressBound(static_cast<uLong>(icc.size())));
  uLongf size = static_cast<uLongf>(packed.size());
  compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(icc.constData()),
            static_cast<uLong>(icc.size()), 9);
  const QByteArray data =
      QByteArray("damaged\0\0", 9) +
      QByteArray(reinterpret_cast<const char*>(packed.data()), static_cast<qsizetype>(size));
  constexpr qsizetype kAfterHeader = 8 + 25;  // signature, IHDR
  return png.left(kAfterHeader) + PngChunk("iCCP", data) + png.mid(kAfterHeader);
}

// A JPEG with the profile in one APP2 "ICC_PROFILE" segment right after its start marker.
inline QByteArray WithJpegProfile(const QByteArray& jpeg, const QByteArray& icc) {
  QByteArray segment("\xFF\xE2\0\0ICC_PROFILE\0\x01\x01", 18);
  qToBigEndian<quint16>(static_cast<quint16>(2 + 14 + icc.size()), segment.data() + 2);
  return jpeg.left(2) + segment + icc + jpeg.mid(2);
}

// Random damage to a file's bytes: 1 to 3 bytes replaced, bits flipped, bytes inserted, or the
// file cut short.
template <class Random>
void Damage(QByteArray& bytes, Random& random) {
  const int damages = 1 + static_cast<int>(random() % 3);
  for (int d = 0; d < damages; ++d) {
    const qsizetype at = static_cast<qsizetype>(random() % static_cast<uint32_t>(bytes.size()));
    switch (random() % 4) {
      case 0:
        bytes[at] = static_cast<char>(random());
        break;
      case 1:
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
        break;
      case 2:
        bytes.truncate(std::max<qsizetype>(at, 1));
        break;
      default:
        bytes.insert(at, static_cast<char>(random()));
        break;
    }
  }
}

}  // namespace qx::viewer::test
