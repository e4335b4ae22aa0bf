#include "viewer/JpegDecode.h"

#include <QtEndian>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// jpeglib.h needs the standard types declared before it.
#include <jpeglib.h>
// The decoder's own error codes, raised from the input as from inside it.
#include <jerror.h>

namespace qx::viewer {

namespace {

// The file is read this much at a time: the decoder asks for more each time it runs out.
constexpr qint64 kChunkBytes = qint64{1} << 16;

// EXIF's orientation tag, and its value for a picture stored upright.
constexpr quint16 kOrientationTag = 0x0112;
constexpr int kUpright = 1;

// The orientation an APP1 segment gives: 1 to 8, 1 where it is no EXIF or has no orientation,
// and 0 where it cannot be read (declined: Qt's reader decides what it means).
int ExifOrientation(const uint8_t* data, size_t size) {
  static const char kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (size < sizeof kExif || std::memcmp(data, kExif, sizeof kExif) != 0) return kUpright;
  const uint8_t* tiff = data + sizeof kExif;
  const size_t length = size - sizeof kExif;
  if (length < 8) return 0;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 0;
  auto u16 = [&](size_t at) {
    return little ? qFromLittleEndian<quint16>(tiff + at) : qFromBigEndian<quint16>(tiff + at);
  };
  auto u32 = [&](size_t at) {
    return little ? qFromLittleEndian<quint32>(tiff + at) : qFromBigEndian<quint32>(tiff + at);
  };
  if (u16(2) != 42) return 0;
  const size_t directory = u32(4);
  if (directory > length - 2) return 0;
  const size_t entries = u16(directory);
  for (size_t i = 0; i < entries; ++i) {
    const size_t entry = directory + 2 + 12 * i;
    if (entry > length - 12) return 0;
    if (u16(entry) != kOrientationTag) continue;
    constexpr quint16 kShort = 3;
    if (u16(entry + 2) != kShort || u32(entry + 4) != 1) return 0;
    const int value = u16(entry + 8);
    return value >= 1 && value <= 8 ? value : 0;
  }
  return kUpright;
}

// The decoder's errors end the decode through the jump; its warnings are counted (any one
// declines the file) and nothing is printed.
struct TErrors {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  int Warnings;
  char First[JMSG_LENGTH_MAX];
};

void Remember(j_common_ptr info) {
  auto* errors = reinterpret_cast<TErrors*>(info->err);
  if (errors->First[0] == 0) (*info->err->format_message)(info, errors->First);
}

[[noreturn]] void ErrorExit(j_common_ptr info) {
  Remember(info);
  std::longjmp(reinterpret_cast<TErrors*>(info->err)->Jump, 1);
}

void EmitMessage(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace messages
  ++reinterpret_cast<TErrors*>(info->err)->Warnings;
  Remember(info);
}

void OutputMessage(j_common_ptr) {}

// The decoder's input from the device, a chunk at a time. A read that fails or finds the end
// ends the decode: a file cut short is the general reader's to report.
struct TSource {
  jpeg_source_mgr Manager;
  QIODevice* File;
  JOCTET* Buffer;
};

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info) {
  auto* source = reinterpret_cast<TSource*>(info->src);
  const qint64 n = source->File->read(reinterpret_cast<char*>(source->Buffer), kChunkBytes);
  if (n <= 0) ERREXIT(info, JERR_INPUT_EOF);
  source->Manager.next_input_byte = source->Buffer;
  source->Manager.bytes_in_buffer = static_cast<size_t>(n);
  return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  auto* source = reinterpret_cast<TSource*>(info->src);
  auto left = static_cast<size_t>(count);
  if (left > source->Manager.bytes_in_buffer) {
    // Past what is buffered: the device moves on by the rest.
    left -= source->Manager.bytes_in_buffer;
    source->Manager.bytes_in_buffer = 0;
    QIODevice& file = *source->File;
    if (!file.seek(file.pos() + static_cast<qint64>(left)) || file.pos() > file.size())
      ERREXIT(info, JERR_INPUT_EOF);
    return;
  }
  source->Manager.next_input_byte += left;
  source->Manager.bytes_in_buffer -= left;
}

void TermSource(j_decompress_ptr) {}

// What the decode needs beyond the decoder's own state, made before it begins: nothing that the
// jump out of an error would leave undestroyed is made inside it.
struct TJob {
  const TJpegPlan* Plan;
  const TJpegTarget* Target;
  const std::atomic<bool>* Cancel;
  std::vector<JOCTET> Buffer;
  std::vector<JSAMPLE> Spare;  // the rows past the picture's, and a last row wider than its own
  TJpegDecode Result;
  const char* Declined = nullptr;  // set inside, from constants
};

// The whole decode between the decoder's creation and destruction. Only plain values live in
// this frame, as an error leaves it by the jump.
bool Decode(jpeg_decompress_struct& info, TErrors& errors, TJob& job) {
  if (setjmp(errors.Jump)) return false;
  jpeg_read_header(&info, TRUE);
  if (info.data_precision != 8) {
    job.Declined = "not 8 bits a sample";
    return false;
  }
  QImage::Format format = QImage::Format_Invalid;
  int bytesPerPixel = 0;
  if (info.num_components == 3 &&
      (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB)) {
    // Qt's RGB32 in memory: B, G, R and an opaque fourth byte, which the decoder sets to 0xFF.
    info.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    format = QImage::Format_RGB32;
    bytesPerPixel = 4;
  } else if (info.num_components == 1 && info.jpeg_color_space == JCS_GRAYSCALE) {
    info.out_color_space = JCS_GRAYSCALE;
    format = QImage::Format_Grayscale8;
    bytesPerPixel = 1;
  } else {
    job.Declined = "not YCbCr, RGB or grey";
    return false;
  }
  for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
    static const char kIcc[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
    if (m->marker == JPEG_APP0 + 2 && m->data_length >= sizeof kIcc &&
        std::memcmp(m->data, kIcc, sizeof kIcc) == 0) {
      job.Declined = "a colour profile";
      return false;
    }
    if (m->marker == JPEG_APP0 + 1 && ExifOrientation(m->data, m->data_length) != kUpright) {
      job.Declined = "an EXIF orientation";
      return false;
    }
  }
  const QSize stored(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
  const int n = (*job.Plan)(TJpegHeader{stored, format});
  if (n != 1 && n != 2 && n != 4 && n != 8) {
    job.Declined = "the plan";
    return false;
  }
  const QSize decoded(stored.width() / n, stored.height() / n);
  if (decoded.isEmpty()) {
    job.Declined = "smaller than the reduction";
    return false;
  }
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned>(n);
  jpeg_start_decompress(&info);
  const auto outWidth = static_cast<int64_t>(info.output_width);
  if (outWidth < decoded.width() || static_cast<int64_t>(info.output_height) < decoded.height() ||
      info.output_components != bytesPerPixel) {
    job.Declined = "an unexpected output size";
    return false;
  }
  job.Result.Image = (*job.Target)(decoded, format);
  QImage& image = job.Result.Image;
  if (image.isNull() || image.size() != decoded || image.format() != format) {
    job.Declined = "no picture to decode into";
    return false;
  }
  // The target row takes the decoder's wider row where the next row follows it, which the next
  // row then writes over; the last row, and the rows past the picture's, go to the spare row.
  const int64_t outBytes = outWidth * bytesPerPixel;
  const int64_t rowBytes = int64_t{decoded.width()} * bytesPerPixel;
  uchar* const bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  job.Spare.resize(static_cast<size_t>(outBytes));
  constexpr int kRowsBetweenCancels = 16;
  while (info.output_scanline < info.output_height) {
    const auto y = static_cast<int>(info.output_scanline);
    if (job.Cancel && y % kRowsBetweenCancels == 0 && job.Cancel->load()) {
      job.Declined = "cancelled";
      return false;
    }
    uchar* row = bits + static_cast<qsizetype>(y) * stride;
    const bool direct =
        y < decoded.height() - 1 || (y == decoded.height() - 1 && outBytes <= stride);
    JSAMPROW into = direct ? row : job.Spare.data();
    if (jpeg_read_scanlines(&info, &into, 1) != 1) {
      job.Declined = "rows missing";
      return false;
    }
    if (!direct && y < decoded.height())
      std::memcpy(row, job.Spare.data(), static_cast<size_t>(rowBytes));
  }
  jpeg_finish_decompress(&info);
  if (errors.Warnings > 0) {
    job.Declined = "a warning";
    return false;
  }
  // The resolution as Qt's reader takes it from the JFIF header.
  if (info.density_unit == 1) {
    image.setDotsPerMeterX(static_cast<int>(100. * info.X_density / 2.54));
    image.setDotsPerMeterY(static_cast<int>(100. * info.Y_density / 2.54));
  } else if (info.density_unit == 2) {
    image.setDotsPerMeterX(static_cast<int>(100. * info.X_density));
    image.setDotsPerMeterY(static_cast<int>(100. * info.Y_density));
  }
  job.Result.Reduction = n;
  return true;
}

}  // namespace

bool StartsAsJpeg(QIODevice& file) {
  if (!file.seek(0)) return false;
  const QByteArray head = file.read(3);
  return file.seek(0) && head.size() == 3 && static_cast<uchar>(head[0]) == 0xFF &&
         static_cast<uchar>(head[1]) == 0xD8 && static_cast<uchar>(head[2]) == 0xFF;
}

TJpegDecode DecodeCommonJpeg(QIODevice& file, const TJpegPlan& plan, const TJpegTarget& target,
                             const std::atomic<bool>* cancel) {
  TJob job{&plan, &target, cancel, std::vector<JOCTET>(static_cast<size_t>(kChunkBytes)), {}, {}};
  if (!file.seek(0)) {
    job.Result.Declined = QStringLiteral("the file cannot be read from its start");
    return job.Result;
  }
  TErrors errors{};
  jpeg_decompress_struct info{};
  info.err = jpeg_std_error(&errors.Manager);
  errors.Manager.error_exit = ErrorExit;
  errors.Manager.emit_message = EmitMessage;
  errors.Manager.output_message = OutputMessage;
  jpeg_create_decompress(&info);
  TSource source{};
  source.Manager.init_source = InitSource;
  source.Manager.fill_input_buffer = FillInput;
  source.Manager.skip_input_data = SkipInput;
  source.Manager.resync_to_restart = jpeg_resync_to_restart;
  source.Manager.term_source = TermSource;
  source.File = &file;
  source.Buffer = job.Buffer.data();
  info.src = &source.Manager;
  // The markers that decide whether the file is declined: EXIF and colour profiles.
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
  const bool decoded = Decode(info, errors, job);
  jpeg_destroy_decompress(&info);
  if (!decoded) {
    job.Result.Image = QImage();
    job.Result.Declined =
        job.Declined ? QString::fromLatin1(job.Declined)
                     : QStringLiteral("the decoder: ") + QString::fromLocal8Bit(errors.First);
  }
  return job.Result;
}

}  // namespace qx::viewer
