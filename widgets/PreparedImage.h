#pragma once

#include <QColor>
#include <QColorSpace>
#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <memory>

#include "qximageview/WidgetsExport.h"

namespace qx {

class TBitmap;

/// A picture made ready for ImageEffectWidget::setImage away from the window's thread: the
/// conversion to the view's 24 bits, with the colour management and the composition over a
/// background that setImage does, and, when asked, the smooth zoom-out to one display size.
/// Making one and calling its const members is safe on any thread; the widget shares its pixels
/// rather than copying them, and copies of it share them too. It never throws: a picture that
/// could not be made is null and names the reason in error().
class QX_WIDGETS_EXPORT PreparedImage {
 public:
  /// A null picture (setImage empties the widget with it).
  PreparedImage();
  /// image as setImage(image) would take it in a widget whose colorManaged and backgroundColor
  /// are these.
  explicit PreparedImage(const QImage& image, bool colorManaged = true,
                         const QColor& background = Qt::white);
  /// Drops its share of the pixels.
  ~PreparedImage();
  /// Copies share the pixels.
  PreparedImage(const PreparedImage&);
  /// Copies share the pixels.
  PreparedImage& operator=(const PreparedImage&);
  /// Moves the pixels' share.
  PreparedImage(PreparedImage&&) noexcept;
  /// Moves the pixels' share.
  PreparedImage& operator=(PreparedImage&&) noexcept;

  /// Also makes the display bitmap that a smooth zoom-out of the picture to displaySize (in
  /// device pixels, as setView takes it) gives, so that the widget, with smoothZoomOut on, shows
  /// that zoom without computing it. Nothing is made for a size that is not a reduction on some
  /// axis; false when it could not be made (the picture stays usable).
  bool prepareZoom(const QSize& displaySize);
  /// The display size prepared; invalid when none.
  QSize preparedZoom() const;

  /// Whether it holds no picture: made from a null image, or could not be made.
  bool isNull() const;
  /// Why the picture could not be made; empty when it was, or for a null image.
  QString error() const;
  /// The picture's size; invalid when null.
  QSize size() const;
  /// The colour space the picture was tagged with, and whether its colours were converted from
  /// it, as the widget's pictureColorSpace() and pictureColorConverted() then give them.
  QColorSpace colorSpace() const;
  /// See colorSpace().
  bool colorConverted() const;
  /// The settings it was made with, and whether they shape its colours: colour management only
  /// for a picture tagged with a colour space other than sRGB, the background only for one with
  /// alpha. setImage refuses one made with settings other than the widget's where they do.
  bool colorManaged() const;
  /// See colorManaged().
  QColor background() const;
  /// See colorManaged().
  bool dependsOnColorManagement() const;
  /// See colorManaged().
  bool dependsOnBackground() const;
  /// The bytes its pixels hold (the picture and the prepared zoom).
  qint64 byteCount() const;

 private:
  friend class ImageEffectWidget;
  struct Data;
  std::shared_ptr<const Data> d;
};

}  // namespace qx
