#include "viewer/PngDecode.h"

#include <libdeflate.h>

#include <QColorSpace>
#include <QImageReader>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/FreshMemory.h"
#include "viewer/MemoryBudget.h"

namespace qx::viewer {

namespace {

constexpr int64_t kMiB = int64_t{1} << 20;
constexpr int kSignatureBytes = 8;
constexpr int kIhdrChunkBytes = 8 + 13 + 4;
constexpr uint32_t kLargestChunk = 0x7FFFFFFFu;  // lengths are 31 bits
// More text chunks than this the general reader stops keeping; such a file is left to it.
constexpr int kMostTexts = 100;
// A cancel is looked at before every so many rows.
constexpr int64_t kRowsBetweenCancels = 64;
// The file is read in pieces, so that a cancel or the progress is seen during a long read.
constexpr int64_t kReadPiece = 4 * kMiB;

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

bool IsType(const uint8_t* type, const char (&name)[5]) {
  return std::memcmp(type, name, 4) == 0;
}

bool CrcMatches(const uint8_t* chunk, uint32_t length) {
  // Over the type and the data; the CRC follows them.
  return libdeflate_crc32(0, chunk + 4, size_t{length} + 4) == BigEndian32(chunk + 8 + length);
}

TPngDecode Declined(const char* why) {
  TPngDecode out;
  out.Declined = QString::fromLatin1(why);
  return out;
}

struct TDecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The bytes reserved for the read's own buffers, given back when it ends.
class TReadBuffers {
 public:
  explicit TReadBuffers(TMemoryBudget* budget) : FBudget(budget) {}
  // Whether bytes more can be held: against the budget, or without one each buffer on its own
  // against the bitmaps' limit.
  bool Reserve(int64_t bytes) {
    if (!FBudget) return bytes <= TBitmap::MemoryLimit();
    std::optional<TMemoryReservation> more = FBudget->TryReserve(bytes);
    if (!more) return false;
    FHeld.push_back(std::move(*more));
    return true;
  }

 private:
  TMemoryBudget* FBudget;
  std::vector<TMemoryReservation> FHeld;
};

// Buffers of the read, and the picture, are mappings of their own in huge pages (MapFreshBytes):
// on a virtual machine the faults of a large picture's fresh small pages take longer than its
// decode.
struct TMapping {
  TMappedBytes Bytes;
  ~TMapping() { UnmapBytes(Bytes); }
};

std::unique_ptr<TMapping> Map(int64_t bytes) {
  if (bytes <= 0 || static_cast<uint64_t>(bytes) > SIZE_MAX / 2) return nullptr;
  auto mapping = std::make_unique<TMapping>();
  mapping->Bytes = MapFreshBytes(static_cast<size_t>(bytes));
  if (!mapping->Bytes.Base) return nullptr;
  return mapping;
}

uint8_t* BytesOf(const std::unique_ptr<TMapping>& mapping) {
  return mapping->Bytes.Base;
}

qsizetype BytesPerLine(int width, QImage::Format format) {
  return (qsizetype{width} * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
}

// A picture whose pixels live in the mapping, which goes with the last copy of the picture.
QImage ImageOf(std::unique_ptr<TMapping>& mapping, int width, int height, QImage::Format format) {
  if (!mapping) return QImage();
  QImage image(
      BytesOf(mapping), width, height, BytesPerLine(width, format), format,
      [](void* info) { delete static_cast<TMapping*>(info); }, mapping.get());
  if (!image.isNull()) mapping.release();
  return image;
}

// Reverses a row's filter in place. prev is the row above, unfiltered; null for the first row,
// whose row above counts as zeros. B is the bytes per pixel, the distance the filters look back.
template <int B>
bool Unfilter(uint8_t filter, uint8_t* cur, const uint8_t* prev, size_t n) {
  switch (filter) {
    case 0:
      return true;
    case 1:
      for (size_t i = B; i < n; ++i) cur[i] = static_cast<uint8_t>(cur[i] + cur[i - B]);
      return true;
    case 2:
      if (prev)
        for (size_t i = 0; i < n; ++i) cur[i] = static_cast<uint8_t>(cur[i] + prev[i]);
      return true;
    case 3:
      if (!prev) {
        for (size_t i = B; i < n; ++i) cur[i] = static_cast<uint8_t>(cur[i] + (cur[i - B] >> 1));
        return true;
      }
      for (size_t i = 0; i < B && i < n; ++i)
        cur[i] = static_cast<uint8_t>(cur[i] + (prev[i] >> 1));
      for (size_t i = B; i < n; ++i)
        cur[i] = static_cast<uint8_t>(cur[i] + ((unsigned{cur[i - B]} + prev[i]) >> 1));
      return true;
    case 4: {
      if (!prev) return Unfilter<B>(1, cur, prev, n);
      for (size_t i = 0; i < B && i < n; ++i) cur[i] = static_cast<uint8_t>(cur[i] + prev[i]);
      for (size_t i = B; i < n; ++i) {
        const int a = cur[i - B], b = prev[i], c = prev[i - B];
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        cur[i] = static_cast<uint8_t>(cur[i] + predicted);
      }
      return true;
    }
    default:
      return false;
  }
}

using TUnfilter = bool (*)(uint8_t, uint8_t*, const uint8_t*, size_t);
using TExpand = void (*)(const uint8_t*, uchar*, int);

// A row of the file's samples in the picture's format, where they are not its bytes already.
void ExpandGreyAlpha(const uint8_t* from, uchar* to, int w) {
  auto* out = reinterpret_cast<uint32_t*>(to);
  for (int x = 0; x < w; ++x, from += 2) {
    const uint32_t g = from[0];
    out[x] = (uint32_t{from[1]} << 24) | (g << 16) | (g << 8) | g;
  }
}

// The picture's format keeps the file's samples as they are where one does (grey, RGB, RGBA:
// the values Qt's reader gives, in another layout), so that the inflated rows become the
// picture's own; grey with alpha is spread to ARGB32, as Qt's reader does.
struct TColourType {
  int Channels;
  QImage::Format Format;
  TUnfilter Unfilter;
  TExpand Expand;  // null: the samples are the format's bytes
};

std::optional<TColourType> ColourType(uint8_t type) {
  switch (type) {
    case 0:
      return TColourType{1, QImage::Format_Grayscale8, &Unfilter<1>, nullptr};
    case 2:
      return TColourType{3, QImage::Format_RGB888, &Unfilter<3>, nullptr};
    case 4:
      return TColourType{2, QImage::Format_ARGB32, &Unfilter<2>, &ExpandGreyAlpha};
    case 6:
      return TColourType{4, QImage::Format_RGBA8888, &Unfilter<4>, nullptr};
    default:
      return std::nullopt;
  }
}

// The chunks besides the picture data that this reader takes, as the general reader takes
// them; every other chunk declines the file.
struct TAncillary {
  bool Srgb = false, Gamma = false, Chromaticities = false, Resolution = false;
  int DotsPerMeterX = 0, DotsPerMeterY = 0;
  QStringList Texts;  // key, value, key, value...
};

// The gamma and chromaticities that are exactly sRGB's, as its chunk's companions carry them.
constexpr uint32_t kSrgbGamma = 45455;
constexpr uint32_t kSrgbChromaticities[8] = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};

// Reads one chunk before the picture data; false declines.
bool TakeAncillary(const uint8_t* type, const uint8_t* data, uint32_t length, TAncillary& into,
                   const char** why) {
  if (IsType(type, "sRGB")) {
    *why = "an sRGB chunk other than one of the four intents";
    if (into.Srgb || length != 1 || data[0] > 3) return false;
    into.Srgb = true;
    return true;
  }
  if (IsType(type, "gAMA")) {
    *why = "a gamma other than sRGB's";
    if (into.Gamma || length != 4 || BigEndian32(data) != kSrgbGamma) return false;
    into.Gamma = true;
    return true;
  }
  if (IsType(type, "cHRM")) {
    *why = "chromaticities other than sRGB's";
    if (into.Chromaticities || length != 32) return false;
    for (int i = 0; i < 8; ++i)
      if (BigEndian32(data + 4 * i) != kSrgbChromaticities[i]) return false;
    into.Chromaticities = true;
    return true;
  }
  if (IsType(type, "pHYs")) {
    *why = "a resolution out of range";
    if (into.Resolution || length != 9) return false;
    const uint32_t x = BigEndian32(data), y = BigEndian32(data + 4);
    if (x == 0 || y == 0 || x > INT_MAX || y > INT_MAX) return false;
    into.Resolution = true;
    if (data[8] == 1) {  // per metre; other units say only the aspect, which Qt ignores
      into.DotsPerMeterX = static_cast<int>(x);
      into.DotsPerMeterY = static_cast<int>(y);
    }
    return true;
  }
  if (IsType(type, "tEXt")) {
    *why = "a text chunk out of the ordinary";
    const auto* end = data + length;
    const auto* nul = std::find(data, end, uint8_t{0});
    const auto keyLength = nul - data;
    if (nul == end || keyLength < 1 || keyLength > 79 || std::find(nul + 1, end, 0) != end ||
        into.Texts.size() >= 2 * kMostTexts)
      return false;
    into.Texts.push_back(QString::fromLatin1(reinterpret_cast<const char*>(data), keyLength));
    into.Texts.push_back(
        QString::fromLatin1(reinterpret_cast<const char*>(nul + 1), end - (nul + 1)));
    return true;
  }
  if (IsType(type, "tIME")) {
    *why = "a time chunk of the wrong length";
    return length == 7;
  }
  *why = "a chunk this reader leaves to the general one";
  return false;
}

// Reads length bytes from the device into to, in pieces; false when it gives fewer.
bool ReadAll(QIODevice& file, uint8_t* to, int64_t length) {
  for (int64_t done = 0; done < length;) {
    const qint64 n =
        file.read(reinterpret_cast<char*>(to + done), std::min(kReadPiece, length - done));
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

}  // namespace

TPngDecode DecodeCommonPng(QIODevice& file, TMemoryBudget* budget,
                           const std::atomic<bool>* cancel) {
  const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
  static const uint8_t kSignature[kSignatureBytes] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!file.seek(0)) return Declined("the file cannot be read from its start");
  uint8_t head[kSignatureBytes + kIhdrChunkBytes];
  if (file.read(reinterpret_cast<char*>(head), sizeof head) != qint64{sizeof head})
    return Declined("shorter than a header");
  if (std::memcmp(head, kSignature, kSignatureBytes) != 0) return Declined("no PNG signature");
  const uint8_t* ihdr = head + kSignatureBytes;
  if (BigEndian32(ihdr) != 13 || !IsType(ihdr + 4, "IHDR") || !CrcMatches(ihdr, 13))
    return Declined("no sound IHDR first");
  const uint8_t* fields = ihdr + 8;
  const uint32_t width = BigEndian32(fields), height = BigEndian32(fields + 4);
  if (width == 0 || height == 0 || width > kLargestChunk || height > kLargestChunk)
    return Declined("a size out of range");
  if (fields[8] != 8) return Declined("not 8 bits per sample");
  const std::optional<TColourType> colours = ColourType(fields[9]);
  if (!colours) return Declined("a palette or an unknown colour type");
  if (fields[10] != 0 || fields[11] != 0) return Declined("an unknown compression or filter");
  if (fields[12] != 0) return Declined("interlaced");

  // A row of a picture has at most INT_MAX bytes: with it, each size below is at most 2^62.
  if (width > INT_MAX / 4) return Declined("too wide for a picture");
  // Sizes in 64 bits: each factor is below 2^31.
  const int64_t rowBytes = int64_t{width} * colours->Channels;
  const int64_t rawBytes = (1 + rowBytes) * int64_t{height};
  // Qt's reader holds the picture at 32 bits a pixel but for grey: the same limit for the same
  // file.
  const int64_t qtPictureBytes =
      (int64_t{width} * (fields[9] == 0 ? 8 : 32) + 31) / 32 * 4 * int64_t{height};
  const int64_t readerLimit = int64_t{QImageReader::allocationLimit()} * kMiB;
  if (readerLimit > 0 && qtPictureBytes > readerLimit)
    return Declined("larger than the readers' allocation limit");
  const int64_t fileBytes = file.size();
  if (fileBytes <= int64_t{sizeof head}) return Declined("no data after the header");

  TReadBuffers buffers(budget);
  if (!buffers.Reserve(fileBytes) || !buffers.Reserve(rawBytes))
    return Declined("the buffers do not fit in the memory budget");
  std::unique_ptr<TMapping> fileMapping = Map(fileBytes);
  if (!fileMapping) return Declined("no memory for the file");
  uint8_t* const bytes = BytesOf(fileMapping);
  std::memcpy(bytes, head, sizeof head);
  if (!ReadAll(file, bytes + sizeof head, fileBytes - int64_t{sizeof head}))
    return Declined("the file could not be read whole");

  // The chunks after IHDR. The picture data of all IDAT chunks is gathered in place, at the
  // start of the first, into one stream.
  TAncillary ancillary;
  uint8_t* stream = nullptr;
  int64_t streamBytes = 0;
  bool dataEnded = false;  // a chunk after the IDAT run
  bool ended = false;
  for (int64_t at = sizeof head; !ended;) {
    if (fileBytes - at < 12) return Declined("cut short before IEND");
    uint8_t* chunk = bytes + at;
    const uint32_t length = BigEndian32(chunk);
    if (length > kLargestChunk || length > fileBytes - at - 12)
      return Declined("a chunk longer than the file");
    if (!CrcMatches(chunk, length)) return Declined("a chunk's CRC does not match");
    const uint8_t* type = chunk + 4;
    uint8_t* data = chunk + 8;
    at += int64_t{length} + 12;
    if (IsType(type, "IDAT")) {
      if (dataEnded) return Declined("IDAT chunks apart");
      if (!stream) stream = data;
      std::memmove(stream + streamBytes, data, length);
      streamBytes += length;
    } else if (IsType(type, "IEND")) {
      if (length != 0) return Declined("an IEND with data");
      ended = true;
    } else if (stream) {
      // After the picture data only chunks that change nothing the reader gives.
      dataEnded = true;
      if (!IsType(type, "tIME")) return Declined("a chunk after the picture data");
    } else {
      const char* why = "";
      if (!TakeAncillary(type, data, length, ancillary, &why)) return Declined(why);
    }
  }
  if (!stream) return Declined("no picture data");
  if ((ancillary.Gamma || ancillary.Chromaticities) && !ancillary.Srgb)
    return Declined("a gamma or chromaticities without sRGB");

  if (cancelled()) return Declined("cancelled");
  std::unique_ptr<TMapping> rawMapping = Map(rawBytes);
  if (!rawMapping) return Declined("no memory for the rows");
  uint8_t* const raw = BytesOf(rawMapping);
  const std::unique_ptr<libdeflate_decompressor, TDecompressorFree> inflater(
      libdeflate_alloc_decompressor());
  if (!inflater) return Declined("no memory for the decompressor");
  size_t inflated = 0;
  if (libdeflate_zlib_decompress(inflater.get(), stream, static_cast<size_t>(streamBytes), raw,
                                 static_cast<size_t>(rawBytes), &inflated) != LIBDEFLATE_SUCCESS ||
      static_cast<int64_t>(inflated) != rawBytes)
    return Declined("the picture data does not inflate to its rows exactly");
  fileMapping.reset();

  // Each row unfiltered, with the row above as it now is, and put in its place in the picture.
  // Where the picture's rows are no longer than the inflated ones (filter byte included), that
  // place is in the same buffer, to the left of the next inflated row, which the move therefore
  // never touches: the buffer becomes the picture.
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  const qsizetype stride = BytesPerLine(w, colours->Format);
  const bool inPlace = !colours->Expand && stride <= 1 + rowBytes;
  std::unique_ptr<TMapping> pictureMapping = inPlace ? nullptr : Map(int64_t{stride} * h);
  if (!inPlace && !pictureMapping) return Declined("no memory for the picture");
  uint8_t* const picture = inPlace ? raw : BytesOf(pictureMapping);
  const size_t n = static_cast<size_t>(rowBytes);
  const uint8_t* prev = nullptr;
  for (int64_t y = 0; y < height; ++y) {
    if (y % kRowsBetweenCancels == 0 && cancelled()) return Declined("cancelled");
    uint8_t* row = raw + y * (1 + rowBytes);
    if (!colours->Unfilter(row[0], row + 1, prev, n)) return Declined("a row's filter is not 0-4");
    uint8_t* to = picture + y * stride;
    if (colours->Expand) {
      colours->Expand(row + 1, to, w);
      prev = row + 1;
    } else {
      std::memmove(to, row + 1, n);
      prev = to;
    }
  }
  QImage image = ImageOf(inPlace ? rawMapping : pictureMapping, w, h, colours->Format);
  if (image.isNull()) return Declined("no memory for the picture");
  if (ancillary.Srgb) image.setColorSpace(QColorSpace::SRgb);
  if (ancillary.DotsPerMeterX > 0) {
    image.setDotsPerMeterX(ancillary.DotsPerMeterX);
    image.setDotsPerMeterY(ancillary.DotsPerMeterY);
  }
  for (qsizetype i = 0; i + 1 < ancillary.Texts.size(); i += 2)
    image.setText(ancillary.Texts[i], ancillary.Texts[i + 1]);
  TPngDecode out;
  out.Image = std::move(image);
  return out;
}

}  // namespace qx::viewer
