#include "designer/ImageEffectWidgetPlugin.h"

#include <qximageview/ImageEffectWidget.h>

#include <QIcon>

namespace qx {

ImageEffectWidgetPlugin::ImageEffectWidgetPlugin(QObject* parent) : QObject(parent) {}

QString ImageEffectWidgetPlugin::name() const {
  return QStringLiteral("qx::ImageEffectWidget");
}

QString ImageEffectWidgetPlugin::group() const {
  return QStringLiteral("QXImageView");
}

QString ImageEffectWidgetPlugin::toolTip() const {
  return QStringLiteral("Image view: pan, zoom a band, crop");
}

QString ImageEffectWidgetPlugin::whatsThis() const {
  return QStringLiteral(
      "Shows a picture with border strips and position thumbs: drag with the left button to "
      "pan, draw a band with the right button to zoom it, double-click to reset.");
}

QString ImageEffectWidgetPlugin::includeFile() const {
  return QStringLiteral("qximageview/ImageEffectWidget.h");
}

QIcon ImageEffectWidgetPlugin::icon() const {
  return QIcon(QStringLiteral(":/qximageview/designer/icon.png"));
}

bool ImageEffectWidgetPlugin::isContainer() const {
  return false;
}

QWidget* ImageEffectWidgetPlugin::createWidget(QWidget* parent) {
  return new ImageEffectWidget(parent);
}

bool ImageEffectWidgetPlugin::isInitialized() const {
  return FInitialized;
}

void ImageEffectWidgetPlugin::initialize(QDesignerFormEditorInterface*) {
  FInitialized = true;
}

QString ImageEffectWidgetPlugin::domXml() const {
  // A size that shows a picture with its strips and thumbs; the header as a global include, as
  // the installed package gives it.
  return QStringLiteral(R"(<ui language="c++" displayname="Image Effect Widget">
 <widget class="qx::ImageEffectWidget" name="imageEffectWidget">
  <property name="geometry">
   <rect><x>0</x><y>0</y><width>320</width><height>240</height></rect>
  </property>
 </widget>
 <customwidgets>
  <customwidget>
   <class>qx::ImageEffectWidget</class>
   <extends>QWidget</extends>
   <header location="global">qximageview/ImageEffectWidget.h</header>
  </customwidget>
 </customwidgets>
</ui>
)");
}

}  // namespace qx
