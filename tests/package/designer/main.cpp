// The installed Designer plugin as Designer and QUiLoader use it, and a form from uic's code:
//   designer_check PLUGIN_FILE FORM.ui
// Exit status 0 when everything matches.
#include <qximageview/ImageEffectWidget.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QUiLoader>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <cstdio>
#include <memory>

#include "ui_form.h"

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

// The form's settings reached the widget.
void CheckFormProperties(const QWidget* view, const char* how) {
  std::fprintf(stderr, "checking the form %s\n", how);
  Check(view != nullptr, "the form holds the widget");
  if (view == nullptr) return;
  Check(QString::fromLatin1(view->metaObject()->className()) == "qx::ImageEffectWidget",
        "the form's widget is a qx::ImageEffectWidget");
  Check(view->property("cropMode").toBool(), "cropMode from the form");
  Check(view->property("borderWidth").toInt() == 12, "borderWidth from the form");
  Check(view->property("wheelZoomFactor").toDouble() == 1.5, "wheelZoomFactor from the form");
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fputs("usage: designer_check PLUGIN_FILE FORM.ui\n", stderr);
    return 2;
  }

  QPluginLoader loader(QString::fromLocal8Bit(argv[1]));
  QObject* instance = loader.instance();
  if (instance == nullptr) {
    std::fprintf(stderr, "FAILED: %s\n", qPrintable(loader.errorString()));
    return 1;
  }
  auto* plugin = qobject_cast<QDesignerCustomWidgetInterface*>(instance);
  Check(plugin != nullptr, "the plugin is a QDesignerCustomWidgetInterface");
  if (plugin == nullptr) return 1;
  Check(plugin->name() == "qx::ImageEffectWidget", "name");
  Check(plugin->group() == "QXImageView", "group");
  Check(plugin->includeFile() == "qximageview/ImageEffectWidget.h", "includeFile");
  Check(!plugin->icon().isNull(), "an icon");
  Check(!plugin->toolTip().isEmpty(), "a tool tip");
  Check(!plugin->isContainer(), "not a container");
  Check(plugin->domXml().contains("<width>320</width>") &&
            plugin->domXml().contains("<height>240</height>"),
        "domXml gives a default size");

  QWidget parent;
  QWidget* created = plugin->createWidget(&parent);
  Check(created != nullptr && created->parent() == &parent, "createWidget with the parent");
  auto* widget = qobject_cast<qx::ImageEffectWidget*>(created);
  Check(widget != nullptr, "the created widget is a qx::ImageEffectWidget");
  if (widget != nullptr) {
    // Designer's property editor works through the meta-object: every property is there,
    // writable, with the control's defaults, and a write reaches the widget.
    for (const char* name : {"autoSize", "showBorder", "keepAspect", "borderWidth", "cropMode",
                             "dblClkEnable", "useOriginalBitmap", "wheelZoom", "pixelGrid"}) {
      const int index = widget->metaObject()->indexOfProperty(name);
      Check(index >= 0 && widget->metaObject()->property(index).isWritable(), name);
    }
    Check(!widget->cropMode(), "cropMode off by default");
    Check(widget->setProperty("cropMode", true) && widget->cropMode(), "cropMode written");
    Check(widget->setProperty("borderWidth", 20) && widget->borderWidth() == 20,
          "borderWidth written");
  }

  // A form that uses the widget, loaded at run time through the plugin.
  QUiLoader uiLoader;
  uiLoader.addPluginPath(QFileInfo(QString::fromLocal8Bit(argv[1])).absolutePath());
  Check(uiLoader.availableWidgets().contains("qx::ImageEffectWidget"),
        "QUiLoader offers the widget");
  QFile form(QString::fromLocal8Bit(argv[2]));
  Check(form.open(QIODevice::ReadOnly), "the form opens");
  std::unique_ptr<QWidget> loaded(uiLoader.load(&form));
  Check(loaded != nullptr, qPrintable("QUiLoader loads the form: " + uiLoader.errorString()));
  if (loaded) CheckFormProperties(loaded->findChild<QWidget*>("view"), "QUiLoader loaded");

  // The same form compiled from uic's code.
  QWidget compiled;
  Ui::PictureForm ui;
  ui.setupUi(&compiled);
  CheckFormProperties(ui.view, "from uic's code");

  std::puts(failures == 0 ? "designer check passed" : "designer check FAILED");
  return failures == 0 ? 0 : 1;
}
