// qximageview: a picture viewer on the image view widget.
#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>

#include "viewer/ViewerWindow.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("qximageview"));
  QApplication::setApplicationVersion(QStringLiteral(QX_VERSION));

  QCommandLineParser options;
  options.setApplicationDescription(
      QStringLiteral("Shows a picture; inspect its pixels, save a crop."));
  options.addHelpOption();
  options.addVersionOption();
  options.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The picture to show."));
  options.process(application);

  qx::viewer::ViewerWindow window;
  window.resize(960, 720);
  window.show();
  const QStringList files = options.positionalArguments();
  if (!files.isEmpty()) window.openFile(files.front());
  return application.exec();
}
