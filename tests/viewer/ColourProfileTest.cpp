// Colour profiles in the files the viewer reads: found in each format's headers whether Qt parses
// them or not, never looked for past what the file holds, and a profile Qt drops reported as
// such by the reader, with the file's values kept.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include "tests/viewer/PictureFiles.h"
#include "viewer/ColourProfile.h"
#include "viewer/PictureFile.h"

namespace qx::viewer {
namespace {

using test::Encoded;
using test::PatternPicture;

bool Carries(const QByteArray& bytes) {
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  return CarriesIccProfile(buffer);
}

QImage Tagged(QColorSpace::NamedColorSpace space) {
  QImage picture = PatternPicture(24, 16).convertToFormat(QImage::Format_RGB888);
  picture.setColorSpace(space);
  return picture;
}

struct TFileCase {
  const char* Name;
  QByteArray Bytes;
  bool Profile;       // carries one
  QByteArray Marker;  // where it is named in the file
  qsizetype Needed;   // bytes from the marker's start that must be there to find it
};

std::vector<TFileCase> FileCases() {
  const QImage plain = PatternPicture(24, 16).convertToFormat(QImage::Format_RGB888);
  const QImage adobe = Tagged(QColorSpace::AdobeRgb);
  const QByteArray bad = test::UnparsableProfile();
  std::vector<TFileCase> cases = {
      {"PNG without", Encoded(plain, "png"), false, {}, 0},
      {"PNG with Adobe RGB", Encoded(adobe, "png"), true, "iCCP", 4},
      {"PNG with a damaged one", test::WithPngProfile(Encoded(plain, "png"), bad), true, "iCCP", 4},
      {"JPEG without", Encoded(plain, "jpeg"), false, {}, 0},
      {"JPEG with Adobe RGB", Encoded(adobe, "jpeg"), true, QByteArray("ICC_PROFILE\0", 12), 12},
      {"JPEG with a damaged one", test::WithJpegProfile(Encoded(plain, "jpeg"), bad), true,
       QByteArray("ICC_PROFILE\0", 12), 12},
      {"BMP", Encoded(adobe, "bmp"), false, {}, 0},
      {"nothing", {}, false, {}, 0},
      {"a few bytes", QByteArray("\xFF\xD8\xFF", 3), false, {}, 0},
  };
  // The formats whose writers keep the profile here.
  for (const char* format : {"webp", "tiff"}) {
    if (!QImageReader::supportedImageFormats().contains(format)) continue;
    const QByteArray tagged = Encoded(adobe, format);
    QByteArray copy = tagged;
    QBuffer buffer(&copy);
    const bool kept = QImageReader(&buffer, format).read().colorSpace().isValid();
    cases.push_back({format, Encoded(plain, format), false, {}, 0});
    if (kept)
      cases.push_back({format, tagged, true, QByteArray(format) == "webp" ? "ICCP" : "", 8});
  }
  return cases;
}

TEST(ColourProfiles, AreFoundInTheHeadersOfEachFormat) {
  for (const TFileCase& c : FileCases()) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(c.Bytes.size() > 8 || !c.Profile);
    EXPECT_EQ(Carries(c.Bytes), c.Profile);
  }
}

// Every prefix of the file: found once the file holds the marker, never before, and nothing
// read past the end.
TEST(ColourProfiles, AFileCutShortAnywhereIsNeverMisread) {
  for (const TFileCase& c : FileCases()) {
    SCOPED_TRACE(c.Name);
    const qsizetype at = c.Marker.isEmpty() ? -1 : c.Bytes.indexOf(c.Marker);
    for (qsizetype size = 0; size < std::min<qsizetype>(c.Bytes.size(), 2048); ++size) {
      const bool expected = c.Profile && at >= 0 && size >= at + c.Needed;
      if (c.Profile && at < 0) continue;  // the marker is not a word of its own (TIFF's tag)
      ASSERT_EQ(Carries(c.Bytes.left(size)), expected) << size;
    }
  }
}

// Lengths that point past the end or loop back, and headers that never end: false, at once.
TEST(ColourProfiles, DamagedHeadersEndTheWalk) {
  QByteArray pngLoop = test::PngHeaderClaiming(4, 4);
  pngLoop += QByteArray("\xFF\xFF\xFF\xF0tEXt", 8);  // a length past any file
  QByteArray jpegFill("\xFF\xD8", 2);
  jpegFill += QByteArray(1 << 16, '\xFF');              // fill bytes and nothing else
  QByteArray jpegShort("\xFF\xD8\xFF\xE2\x00\x01", 6);  // a length below its own two bytes
  QByteArray tiffFar("II*\0\xFF\xFF\xFF\x7F", 8);       // a directory past the end
  QByteArray webpFar("RIFF\0\0\0\0WEBPVP8X\xFF\xFF\xFF\xFF", 20);
  for (const QByteArray& bytes : {pngLoop, jpegFill, jpegShort, tiffFar, webpFar})
    EXPECT_FALSE(Carries(bytes));
}

class ProfileFiles : public ::testing::Test {
 protected:
  QString Write(const QString& name, const QByteArray& bytes) {
    return test::WriteFile(dir, name, bytes);
  }
  QTemporaryDir dir;
};

// The reader keeps a profile Qt understands as the picture's colour space; one it does not
// leaves the values as they are and is reported, and is no error.
TEST_F(ProfileFiles, AProfileQtDropsIsReportedAndTheValuesKept) {
  const QImage plain = PatternPicture(24, 16).convertToFormat(QImage::Format_RGB888);
  const QByteArray bad = test::UnparsableProfile();
  struct Case {
    const char* Name;
    QByteArray Bytes;
    bool Valid, NotUnderstood;
  };
  const Case cases[] = {
      {"png", test::WithPngProfile(Encoded(plain, "png"), bad), false, true},
      {"jpg", test::WithJpegProfile(Encoded(plain, "jpeg"), bad), false, true},
      {"png", Encoded(Tagged(QColorSpace::AdobeRgb), "png"), true, false},
      {"jpg", Encoded(Tagged(QColorSpace::AdobeRgb), "jpeg"), true, false},
      {"png", Encoded(plain, "png"), false, false},
      {"jpg", Encoded(plain, "jpeg"), false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString path = Write(QStringLiteral("p%1.%2").arg(n++).arg(c.Name), c.Bytes);
    SCOPED_TRACE(path.toStdString());
    const TLoadedPicture loaded = LoadPicture(path);
    ASSERT_TRUE(loaded.Ok()) << loaded.Error.toStdString();
    EXPECT_EQ(loaded.Image.colorSpace().isValid(), c.Valid);
    if (c.Valid) {
      EXPECT_EQ(loaded.Image.colorSpace().primaries(), QColorSpace::Primaries::AdobeRgb);
    }
    EXPECT_EQ(loaded.ProfileNotUnderstood, c.NotUnderstood);
    // The damaged profile changes nothing of the values: those of the file without it.
    if (c.NotUnderstood) {
      const QByteArray without = Encoded(plain, QByteArray(c.Name) == "png" ? "png" : "jpeg");
      QImage expected = QImage::fromData(without).convertToFormat(QImage::Format_RGB888);
      // Compared without the colour space: Qt keeps the profile it could not parse in an
      // invalid one.
      QImage got = loaded.Image.convertToFormat(QImage::Format_RGB888);
      got.setColorSpace(QColorSpace());
      EXPECT_EQ(got, expected);
    }
  }
}

}  // namespace
}  // namespace qx::viewer
