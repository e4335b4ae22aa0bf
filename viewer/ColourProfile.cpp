#include "viewer/ColourProfile.h"

#include <QByteArray>
#include <QtEndian>
#include <cstdint>

namespace qx::viewer {

namespace {

// No real file has more headers before its picture data; a damaged one stops the walk here.
constexpr int kMaxSteps = 4096;

bool SkipTo(QIODevice& file, int64_t at) {
  return at >= 0 && at <= file.size() && file.seek(at);
}

// Chunks (length, type, data, CRC) up to the first picture data: iCCP comes before it.
bool PngProfile(QIODevice& file) {
  for (int step = 0; step < kMaxSteps; ++step) {
    const QByteArray head = file.read(8);
    if (head.size() < 8) return false;
    const int64_t length = qFromBigEndian<quint32>(head.constData());
    const QByteArray type = head.mid(4, 4);
    if (type == "iCCP") return true;
    if (type == "IDAT" || type == "IEND") return false;
    if (!SkipTo(file, file.pos() + length + 4)) return false;
  }
  return false;
}

// Marker segments up to the start of the scan: the profile is in APP2 segments named
// "ICC_PROFILE".
bool JpegProfile(QIODevice& file) {
  static const QByteArray kName("ICC_PROFILE\0", 12);
  for (int step = 0; step < kMaxSteps; ++step) {
    char c = 0;
    if (!file.getChar(&c)) return false;
    if (static_cast<uchar>(c) != 0xFF) return false;
    uchar marker = 0xFF;
    while (marker == 0xFF) {  // fill bytes
      if (!file.getChar(&c)) return false;
      marker = static_cast<uchar>(c);
    }
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;
    if (marker == 0xDA || marker == 0xD9) return false;  // the scan, or the end
    const QByteArray size = file.read(2);
    if (size.size() < 2) return false;
    const int64_t length = qFromBigEndian<quint16>(size.constData());
    if (length < 2) return false;
    const int64_t next = file.pos() + length - 2;
    if (marker == 0xE2 && length - 2 >= kName.size() && file.read(kName.size()) == kName)
      return true;
    if (!SkipTo(file, next)) return false;
  }
  return false;
}

// RIFF chunks after "WEBP": an extended file names its profile in a chunk of its own.
bool WebpProfile(QIODevice& file) {
  for (int step = 0; step < kMaxSteps; ++step) {
    const QByteArray head = file.read(8);
    if (head.size() < 8) return false;
    const QByteArray type = head.left(4);
    const int64_t length = qFromLittleEndian<quint32>(head.constData() + 4);
    if (type == "ICCP") return true;
    if (type == "VP8 " || type == "VP8L" || type == "ANIM" || type == "ANMF") return false;
    if (!SkipTo(file, file.pos() + length + (length & 1))) return false;
  }
  return false;
}

// The first directory's entries, for the ICC profile tag (34675).
bool TiffProfile(QIODevice& file, bool little) {
  constexpr quint16 kIccTag = 34675;
  const auto u16 = [little](const char* p) {
    return little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
  };
  const QByteArray offset = file.read(4);
  if (offset.size() < 4) return false;
  const int64_t at = little ? qFromLittleEndian<quint32>(offset.constData())
                            : qFromBigEndian<quint32>(offset.constData());
  if (!SkipTo(file, at)) return false;
  const QByteArray count = file.read(2);
  if (count.size() < 2) return false;
  // At most 65535 entries of 12 bytes: read as the file holds them, never more.
  const QByteArray entries = file.read(int64_t{u16(count.constData())} * 12);
  for (qsizetype i = 0; i + 12 <= entries.size(); i += 12)
    if (u16(entries.constData() + i) == kIccTag) return true;
  return false;
}

}  // namespace

bool CarriesIccProfile(QIODevice& file) {
  if (!file.seek(0)) return false;
  const QByteArray head = file.read(12);
  if (head.startsWith("\x89PNG\r\n\x1a\n")) return SkipTo(file, 8) && PngProfile(file);
  if (head.startsWith("\xFF\xD8")) return SkipTo(file, 0) && JpegProfile(file);
  if (head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
    return WebpProfile(file);
  if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
    return SkipTo(file, 4) && TiffProfile(file, head[0] == 'I');
  return false;
}

}  // namespace qx::viewer
