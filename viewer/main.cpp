// qximageview: a picture viewer on the image view widget.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

#include "qximageview/platform/qt/Termination.h"
#include "viewer/ViewerWindow.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("qximageview"));
  QApplication::setApplicationVersion(QStringLiteral(QX_VERSION));
  // SIGTERM and SIGINT end the event loop as closing the window does, so the program exits 0.
  qx::WatchTerminateSignals();

  QCommandLineParser options;
  options.setApplicationDescription(
      QStringLiteral("Shows a picture: zoom, pan, read its pixels, save or copy a crop."));
  options.addHelpOption();
  options.addVersionOption();
  options.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The picture to show."));
  options.process(application);

  qx::viewer::ViewerWindow window;
  // Whoever started the program from a terminal sees the messages there too.
  QObject::connect(&window, &qx::viewer::ViewerWindow::messageShown, [](const QString& text) {
    std::fprintf(stderr, "qximageview: %s\n", text.toLocal8Bit().constData());
  });
  qx::QuitWhenWindowDestroyed(window);
  window.resize(960, 720);
  window.show();
  const QStringList files = options.positionalArguments();
  if (!files.isEmpty()) window.openFile(files.front());
  return application.exec();
}
