// qximageview: a picture viewer on the image view widget.
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QUrl>
#include <cstdio>

#include "qximageview/platform/qt/Termination.h"
#include "qximageview/platform/qt/Translation.h"
#include "viewer/FileNames.h"
#include "viewer/MemoryBudget.h"
#include "viewer/ViewerWindow.h"

namespace {

// How long the end waits for the workers.
constexpr int kWorkerGraceMs = 250;

constexpr int kUsageError = 2;

// The arguments Qt left, each by its bytes: a file name need not be UTF-8.
QStringList ArgumentsByBytes(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(qx::viewer::DecodeFileName(argv[i]));
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);  // takes Qt's own options out of argv
  QApplication::setApplicationName(QStringLiteral("qximageview"));
  QApplication::setApplicationVersion(QStringLiteral(QX_VERSION));
  // SIGTERM and SIGINT end the event loop as closing the window does, so the program exits 0.
  qx::WatchTerminateSignals();
  // The user's locale chooses the language of the menus, messages and --help.
  qx::InstallTranslations(QStringLiteral("qximageview"));
  // The texts are marked for lupdate where they stand and translated here.
  const auto text = [](const char* source) { return QCoreApplication::translate("main", source); };

  QCommandLineParser options;
  options.setApplicationDescription(text(
      QT_TRANSLATE_NOOP("main",
                        "Shows a picture: zoom, pan, read its pixels, save or copy a crop.\n"
                        "Every argument after -- is a file, also one that starts with a dash.")));
  options.addHelpOption();
  options.addVersionOption();
  const QCommandLineOption memoryLimit(
      QStringLiteral("memory-limit"),
      text(QT_TRANSLATE_NOOP(
          "main",
          "Memory for the pictures held, in MiB (default: a quarter of the machine's memory, "
          "at most 4096).")),
      text(QT_TRANSLATE_NOOP("main", "MiB")));
  options.addOption(memoryLimit);
  options.addPositionalArgument(
      text(QT_TRANSLATE_NOOP("main", "FILE")),
      text(QT_TRANSLATE_NOOP("main",
                             "The pictures to show (files or file:// URLs), browsed "
                             "with Page Down in the order given.")),
      text(QT_TRANSLATE_NOOP("main", "[--] [FILE...]")));
  options.process(ArgumentsByBytes(argc, argv));
  if (options.isSet(memoryLimit)) {
    bool number = false;
    const qint64 mebibytes = options.value(memoryLimit).toLongLong(&number);
    constexpr qint64 kMost = qint64{1} << 30;  // 1 PiB: far past any machine, and no overflow
    if (!number || mebibytes < 1 || mebibytes > kMost) {
      std::fprintf(
          stderr, "qximageview: %s\n",
          text(QT_TRANSLATE_NOOP("main", "--memory-limit takes a number of MiB from 1 to %1"))
              .arg(kMost)
              .toLocal8Bit()
              .constData());
      return kUsageError;
    }
    qx::viewer::ViewerMemoryBudget().SetLimit(mebibytes << 20);
  }

  qx::viewer::ViewerWindow window;
  // Whoever started the program from a terminal sees the messages there too.
  QObject::connect(&window, &qx::viewer::ViewerWindow::messageShown, [](const QString& text) {
    std::fprintf(stderr, "qximageview: %s\n", text.toLocal8Bit().constData());
  });
  qx::QuitWhenWindowDestroyed(window);
  window.resize(960, 720);
  window.show();
  QStringList files;
  for (const QString& argument : options.positionalArguments()) {
    // A URL of another host stays as given, so that its error names it.
    const QString local = argument.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)
                              ? QUrl(argument).toLocalFile()
                              : QString();
    files.push_back(local.isEmpty() ? argument : local);
  }
  window.openFiles(files);
  const int code = application.exec();
  // A read that cannot stop at once (a decoder deep in a large picture) must not hold up the
  // end: its result is wanted by nobody, and nothing is left to save.
  if (!window.stopWorkers(kWorkerGraceMs)) {
    std::fflush(nullptr);
    _exit(code);
  }
  return code;
}
