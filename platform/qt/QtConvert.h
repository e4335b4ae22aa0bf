#pragma once

#include <QColor>
#include <QColorSpace>
#include <QCursor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <memory>

#include "qximageview/WidgetsExport.h"
#include "qximageview/platform/controls/Mouse.h"
#include "qximageview/platform/controls/Screen.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Colors.h"
#include "qximageview/platform/graphics/Font.h"
#include "qximageview/platform/graphics/Types.h"

class QMouseEvent;

namespace qx {

/// The opaque Qt colour of a colour, system colours resolved (ColorToRGB).
QX_WIDGETS_EXPORT QColor ToQColor(TColor color);
/// Qt's cursor of that shape; an unknown one is the arrow.
QX_WIDGETS_EXPORT QCursor ToQCursor(TCursor cursor);
/// The same rectangle as Qt's (left, top, width, height).
QX_WIDGETS_EXPORT QRect ToQRect(const TRect& r);
/// The text of UTF-8 bytes; invalid sequences become replacement characters.
QX_WIDGETS_EXPORT QString ToQString(const std::string& utf8);
/// The form's font names mapped to fonts that this system has and that measure alike.
QX_WIDGETS_EXPORT void RegisterFontSubstitutes();
/// The Qt font of a form's font: family (through the substitutes), pixel size, styles.
QX_WIDGETS_EXPORT QFont ToQFont(const TFont& font);
/// The shift set of a mouse event: keys held and the buttons down after the event.
QX_WIDGETS_EXPORT TShiftState ShiftStateOf(const QMouseEvent& event);

/// The picture as a 24-bit bitmap (rows of blue, green, red) with the colours that
/// QImage::convertToFormat(QImage::Format_RGB888) gives it (alpha dropped); null for a null image.
/// The size is checked against the bitmaps' memory limit before anything is allocated
/// (EOutOfResources), and the picture is converted a strip of rows at a time, so that the copy
/// stays small however large the picture is.
QX_WIDGETS_EXPORT std::unique_ptr<TBitmap> ToBitmap(const QImage& image);

/// What ToBitmap may do to a picture's colours on the way in.
struct TPictureColours {
  /// A picture tagged with a valid colour space other than sRGB is converted to sRGB
  /// (QImage::convertToColorSpace); an invalid one leaves the values as they are.
  bool ToSrgb = false;
  /// A picture with alpha is composed over this colour (source-over, as QPainter composes);
  /// invalid: the alpha is dropped.
  QColor Background;
};
/// ToBitmap(image), with the colours first changed as colours asks.
QX_WIDGETS_EXPORT std::unique_ptr<TBitmap> ToBitmap(const QImage& image,
                                                    const TPictureColours& colours);
/// Whether ToSrgb converts a picture tagged with this colour space.
QX_WIDGETS_EXPORT bool ConvertsToSrgb(const QColorSpace& space);

/// The pixels of area (clipped to the bitmap), or of the whole bitmap, as a Format_RGB888
/// picture; null when nothing is left or the allocation failed. A stretch the bitmap holds lazily
/// is read through its maps, not made.
QX_WIDGETS_EXPORT QImage ToQImage(const TBitmap& bitmap, const TRect& area);
/// The whole bitmap as a Format_RGB888 picture; see the overload above.
QX_WIDGETS_EXPORT QImage ToQImage(const TBitmap& bitmap);

}  // namespace qx
