#pragma once

// Small files that claim enormous pictures ("bombs"), one of each format the viewer reads: a
// real small picture of that format with the size fields of its header raised. A reader that
// believes the header would allocate gigabytes.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>
#include <ostream>
#include <string>
#include <vector>

#include "tests/viewer/PictureFiles.h"

namespace qx::viewer::test {

struct Bomb {
  std::string Name;  // for test names: letters and digits only
  const char* Suffix;
  QByteArray Bytes;
  int Width, Height;  // what it claims
};

// Test failures name the bomb, not its bytes.
inline void PrintTo(const Bomb& bomb, std::ostream* os) {
  *os << bomb.Name;
}

// The start-of-frame marker's height and width, set.
inline QByteArray JpegClaiming(quint16 width, quint16 height) {
  QByteArray jpeg = Encoded(SmoothPicture(16, 16), "jpeg", 50);
  for (qsizetype i = 2; i + 9 < jpeg.size(); ++i)
    if (static_cast<uchar>(jpeg[i]) == 0xFF && (static_cast<uchar>(jpeg[i + 1]) & 0xF0) == 0xC0 &&
        static_cast<uchar>(jpeg[i + 1]) != 0xC4 && static_cast<uchar>(jpeg[i + 1]) != 0xC8 &&
        static_cast<uchar>(jpeg[i + 1]) != 0xCC) {
      qToBigEndian<quint16>(height, jpeg.data() + i + 5);
      qToBigEndian<quint16>(width, jpeg.data() + i + 7);
      break;
    }
  return jpeg;
}

// A lossless WebP (VP8L): 14 bits each for width - 1 and height - 1 after the signature byte.
inline QByteArray WebpClaiming(int width, int height) {
  QByteArray webp = Encoded(PatternPicture(16, 16), "webp", 100);
  const qsizetype at = webp.indexOf("VP8L");
  if (at < 0 || at + 13 > webp.size()) return webp;
  const quint32 old = qFromLittleEndian<quint32>(webp.constData() + at + 9);
  const quint32 sizes = static_cast<quint32>(width - 1) | (static_cast<quint32>(height - 1) << 14);
  qToLittleEndian<quint32>((old & 0xF0000000u) | sizes, webp.data() + at + 9);
  return webp;
}

// The logical screen and the first image descriptor.
inline QByteArray GifClaiming(quint16 width, quint16 height) {
  QByteArray gif = GifOfPattern(8, 8);
  const qsizetype descriptor = 13 + 3 * 256;
  if (gif.size() < descriptor + 9) return gif;
  qToLittleEndian<quint16>(width, gif.data() + 6);
  qToLittleEndian<quint16>(height, gif.data() + 8);
  qToLittleEndian<quint16>(width, gif.data() + descriptor + 5);
  qToLittleEndian<quint16>(height, gif.data() + descriptor + 7);
  return gif;
}

inline QByteArray BmpClaiming(qint32 width, qint32 height) {
  QByteArray bmp = Encoded(PatternPicture(8, 8), "bmp");
  if (bmp.size() < 26) return bmp;
  qToLittleEndian<qint32>(width, bmp.data() + 18);
  qToLittleEndian<qint32>(height, bmp.data() + 22);
  return bmp;
}

// The first directory's ImageWidth and ImageLength entries of a little-endian TIFF.
inline QByteArray TiffClaiming(quint32 width, quint32 height) {
  const QByteArray encoded = Encoded(PatternPicture(8, 8), "tiff");
  // Worked on as a vector: the compiler then knows its size.
  std::vector<uchar> tiff(encoded.begin(), encoded.end());
  if (tiff.size() < 8 || tiff[0] != 'I' || tiff[1] != 'I') return encoded;
  const quint32 directory = qFromLittleEndian<quint32>(tiff.data() + 4);
  if (directory + quint64{2} > tiff.size()) return encoded;
  const quint16 count = qFromLittleEndian<quint16>(tiff.data() + directory);
  if (directory + 2 + 12 * quint64{count} > tiff.size()) return encoded;
  for (quint16 i = 0; i < count; ++i) {
    uchar* entry = tiff.data() + directory + 2 + 12 * i;
    const quint16 tag = qFromLittleEndian<quint16>(entry);
    if (tag != 256 && tag != 257) continue;
    qToLittleEndian<quint16>(4, entry + 2);  // LONG
    qToLittleEndian<quint32>(1, entry + 4);
    qToLittleEndian<quint32>(tag == 256 ? width : height, entry + 8);
  }
  return QByteArray(reinterpret_cast<const char*>(tiff.data()),
                    static_cast<qsizetype>(tiff.size()));
}

// An icon whose directory says 16 x 16 while the PNG inside it is width x height.
inline QByteArray IcoClaimingLess(int width, int height) {
  const QByteArray png = Encoded(PatternPicture(width, height), "png");
  QByteArray ico(6 + 16, '\0');
  qToLittleEndian<quint16>(1, ico.data() + 2);  // an icon
  qToLittleEndian<quint16>(1, ico.data() + 4);  // one picture
  ico[6] = 16;
  ico[7] = 16;
  qToLittleEndian<quint16>(1, ico.data() + 10);   // planes
  qToLittleEndian<quint16>(32, ico.data() + 12);  // bits per pixel
  qToLittleEndian<quint32>(static_cast<quint32>(png.size()), ico.data() + 14);
  qToLittleEndian<quint32>(22, ico.data() + 18);  // where the picture starts
  return ico + png;
}

inline std::vector<Bomb> Bombs() {
  return {
      {"Png38000", "png", PngClaiming(38000, 38000), 38000, 38000},
      {"Jpeg38000", "jpg", JpegClaiming(38000, 38000), 38000, 38000},
      {"Webp16383", "webp", WebpClaiming(16383, 16383), 16383, 16383},
      {"Gif65535", "gif", GifClaiming(65535, 65535), 65535, 65535},
      {"Bmp16000", "bmp", BmpClaiming(16000, 16000), 16000, 16000},  // Qt refuses larger
      {"Tiff40000", "tif", TiffClaiming(40000, 40000), 40000, 40000},
  };
}

}  // namespace qx::viewer::test
