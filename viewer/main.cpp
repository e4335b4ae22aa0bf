// qximageview: a picture viewer on the image view widget.
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QUrl>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <memory>

#include "qximageview/platform/qt/Termination.h"
#include "qximageview/platform/qt/Translation.h"
#include "viewer/FileNames.h"
#include "viewer/MemoryBudget.h"
#include "viewer/PictureFile.h"
#include "viewer/Trace.h"
#include "viewer/ViewerWindow.h"

namespace {

// How long the end waits for the workers.
constexpr int kWorkerGraceMs = 250;

constexpr int kUsageError = 2;

// The window's size unless -geometry gives another.
constexpr QSize kWindowSize(960, 720);

// The arguments Qt left, each by its bytes: a file name need not be UTF-8.
QStringList ArgumentsByBytes(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(qx::viewer::DecodeFileName(argv[i]));
  return arguments;
}

// Qt's X11 options that take a value, as Qt takes them with one dash or two: "-geometry",
// "-qwindowgeometry" or "-display"; empty for any other argument.
QByteArray WindowSystemOption(const char* argument) {
  QByteArray option(argument);
  if (option.startsWith("--")) option.remove(0, 1);
  return option == "-geometry" || option == "-qwindowgeometry" || option == "-display"
             ? option
             : QByteArray();
}

// The size Qt's -geometry [=][W{xX}H][{+-}X{+-}Y] gives the window, as Qt reads it; empty when
// none is given.
QSize GeometrySize(int argc, char** argv) {
  QSize size;
  for (int i = 1; i + 1 < argc; ++i) {
    const QByteArray option = WindowSystemOption(argv[i]);
    if (option != "-geometry" && option != "-qwindowgeometry") continue;
    QByteArray value(argv[++i]);
    if (value.startsWith('=')) value.remove(0, 1);
    qsizetype cross = value.indexOf('x');
    if (cross < 0) cross = value.indexOf('X');
    if (cross <= 0) continue;
    qsizetype end = cross + 1;
    while (end < value.size() && value[end] >= '0' && value[end] <= '9') ++end;
    bool wide = false, high = false;
    const int w = value.left(cross).toInt(&wide);
    const int h = value.mid(cross + 1, end - cross - 1).toInt(&high);
    if (wide && high && w > 0 && h > 0) size = QSize(w, h);
  }
  return size;
}

// The options; text translates their descriptions (the first look at the arguments, before the
// translations are loaded, needs none).
struct TOptions {
  QCommandLineParser Parser;
  QCommandLineOption MemoryLimit{QStringLiteral("memory-limit")};
};

void DescribeOptions(TOptions& options, const std::function<QString(const char*)>& text) {
  QCommandLineParser& parser = options.Parser;
  parser.setApplicationDescription(text(
      QT_TRANSLATE_NOOP("main",
                        "Shows a picture: zoom, pan, read its pixels, save or copy a crop.\n"
                        "Every argument after -- is a file, also one that starts with a dash.")));
  parser.addHelpOption();
  parser.addVersionOption();
  options.MemoryLimit.setDescription(text(QT_TRANSLATE_NOOP(
      "main",
      "Memory for the pictures held, in MiB (default: a quarter of the machine's memory, "
      "at most 4096).")));
  options.MemoryLimit.setValueName(text(QT_TRANSLATE_NOOP("main", "MiB")));
  parser.addOption(options.MemoryLimit);
  parser.addPositionalArgument(
      text(QT_TRANSLATE_NOOP("main", "FILE")),
      text(QT_TRANSLATE_NOOP("main",
                             "The pictures to show (files or file:// URLs), browsed "
                             "with Page Down in the order given.")),
      text(QT_TRANSLATE_NOOP("main", "[--] [FILE...]")));
}

// 1 PiB: far past any machine, and no overflow.
constexpr qint64 kMostMiB = qint64{1} << 30;

// The --memory-limit given in bytes; 0 when none is given, -1 when it is no number in range.
qint64 MemoryLimitBytes(const TOptions& options) {
  if (!options.Parser.isSet(options.MemoryLimit)) return 0;
  bool number = false;
  const qint64 mebibytes = options.Parser.value(options.MemoryLimit).toLongLong(&number);
  return number && mebibytes >= 1 && mebibytes <= kMostMiB ? mebibytes << 20 : -1;
}

QStringList FilesGiven(const QCommandLineParser& parser) {
  QStringList files;
  for (const QString& argument : parser.positionalArguments()) {
    // A URL of another host stays as given, so that its error names it.
    const QString local = argument.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)
                              ? QUrl(argument).toLocalFile()
                              : QString();
    files.push_back(local.isEmpty() ? argument : local);
  }
  return files;
}

// The first file to read as soon as the arguments are known, with the budget's limit set as
// they give it; empty when they ask for something else (help, a version) or are wrong: their
// own parse says so.
QString FirstFileToRead(const QStringList& arguments) {
  TOptions options;
  DescribeOptions(options, [](const char* source) { return QString::fromUtf8(source); });
  // Those the parse below ends the program for, before the window.
  if (!options.Parser.parse(arguments)) return {};
  for (const char* ends : {"help", "help-all", "version"})
    if (options.Parser.isSet(QString::fromLatin1(ends))) return {};
  const qint64 limit = MemoryLimitBytes(options);
  const QStringList files = FilesGiven(options.Parser);
  if (limit < 0 || files.isEmpty()) return {};
  // The read reserves against the budget as it will be.
  if (limit > 0) qx::viewer::ViewerMemoryBudget().SetLimit(limit);
  return files.front();
}

// The first picture's read, begun as soon as the arguments are known: in parallel with the
// translations, the fonts and the window, which take longer than the read. A read begun before
// the application (StartReadBeforeApplication) is kept where the application's own parse names
// the same first file and the screens' ratio is 1, as that read took; otherwise it ends, and
// the read begins anew.
std::unique_ptr<qx::viewer::EarlyRead> StartFirstRead(std::unique_ptr<qx::viewer::EarlyRead> before,
                                                      const QStringList& arguments, QSize window) {
  const QString file = FirstFileToRead(arguments);
  if (before && !file.isEmpty() && qApp->devicePixelRatio() == 1 &&
      QFileInfo(file).absoluteFilePath() == before->path())
    return before;
  before.reset();
  if (file.isEmpty()) return nullptr;
  return std::make_unique<qx::viewer::EarlyRead>(file, qx::viewer::EarlyRead::AreaAtMost(window));
}

// The first file of arguments that hold only files and the window system's options with a
// value, as Qt will leave them; empty for any other argument (an option of the viewer's own, a
// URL), whose meaning waits for the application's parse.
QString FirstFileBeforeApplication(int argc, char** argv) {
  QString first;
  bool onlyFiles = false;  // after --
  for (int i = 1; i < argc; ++i) {
    const QByteArray argument(argv[i]);
    if (!onlyFiles && argument == "--") {
      onlyFiles = true;
      continue;
    }
    if (!onlyFiles && argument.startsWith('-')) {
      if (WindowSystemOption(argv[i]).isEmpty()) return {};
      ++i;  // its value
      continue;
    }
    if (argument.isEmpty() || argument.startsWith("file:")) return {};
    if (first.isEmpty()) first = qx::viewer::DecodeFileName(argument);
  }
  return first;
}

// The first picture's read before the application exists, with the viewer's own JPEG reader
// (Qt's readers wait till the application is built): the application's start, about 20 ms, and
// the window's build overlap the decode. The picture area is taken as the whole window at a
// ratio of 1; the application then keeps the read only where that holds (StartFirstRead).
std::unique_ptr<qx::viewer::EarlyRead> StartReadBeforeApplication(int argc, char** argv,
                                                                  QSize window) {
  // A scale asked for outright would make the read's area another: it waits for the application.
  for (const char* scale : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"})
    if (const QByteArray value = qgetenv(scale); !value.isEmpty() && value != "1") return nullptr;
  const QString file = FirstFileBeforeApplication(argc, argv);
  if (file.isEmpty()) return nullptr;
  return std::make_unique<qx::viewer::EarlyRead>(file, QSizeF(window));
}

// The window's first expose: the X server has mapped it.
class ExposeTrace : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && !FSeen) {
      FSeen = true;
      qx::viewer::TraceMark("window exposed");
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool FSeen = false;
};

}  // namespace

int main(int argc, char** argv) {
  qx::viewer::TraceMark("main");
  QSize geometry = GeometrySize(argc, argv);
  // Until the application exists and its translations are in place (see ReleaseQtReaders).
  qx::viewer::HoldQtReaders();
  std::unique_ptr<qx::viewer::EarlyRead> readBefore =
      StartReadBeforeApplication(argc, argv, geometry.isEmpty() ? kWindowSize : geometry);
  QApplication application(argc, argv);  // takes Qt's own options out of argv
  qx::viewer::TraceMark("application built");
  // Qt sizes the window by the option only where it took it out (its X11 platform).
  if (!GeometrySize(argc, argv).isEmpty()) geometry = QSize();
  const QStringList arguments = ArgumentsByBytes(argc, argv);
  const QSize windowSize = geometry.isEmpty() ? kWindowSize : geometry;
  std::unique_ptr<qx::viewer::EarlyRead> firstRead =
      StartFirstRead(std::move(readBefore), arguments, windowSize);
  QApplication::setApplicationName(QStringLiteral("qximageview"));
  QApplication::setApplicationVersion(QStringLiteral(QX_VERSION));
  // SIGTERM and SIGINT end the event loop as closing the window does, so the program exits 0.
  qx::WatchTerminateSignals();
  // The user's locale chooses the language of the menus, messages and --help.
  qx::InstallTranslations(QStringLiteral("qximageview"));
  qx::viewer::ReleaseQtReaders();
  // The texts are marked for lupdate where they stand and translated here.
  const auto text = [](const char* source) { return QCoreApplication::translate("main", source); };

  TOptions options;
  DescribeOptions(options, text);
  options.Parser.process(arguments);
  const qint64 memoryLimit = MemoryLimitBytes(options);
  if (memoryLimit < 0) {
    std::fprintf(
        stderr, "qximageview: %s\n",
        text(QT_TRANSLATE_NOOP("main", "--memory-limit takes a number of MiB from 1 to %1"))
            .arg(kMostMiB)
            .toLocal8Bit()
            .constData());
    return kUsageError;
  }
  if (memoryLimit > 0) qx::viewer::ViewerMemoryBudget().SetLimit(memoryLimit);
  qx::viewer::TraceMark("options parsed");

  // The window takes over the first read rather than beginning it again.
  qx::viewer::ViewerWindow window(std::move(firstRead));
  qx::viewer::TraceMark("window built");
  // Whoever started the program from a terminal sees the messages there too.
  QObject::connect(&window, &qx::viewer::ViewerWindow::messageShown, [](const QString& text) {
    std::fprintf(stderr, "qximageview: %s\n", text.toLocal8Bit().constData());
  });
  qx::QuitWhenWindowDestroyed(window);
  // The size -geometry gives at once: the picture is made ready for it as it is read.
  window.resize(windowSize);
  window.show();
  qx::viewer::TraceMark("window shown");
  if (qx::viewer::Tracing()) window.windowHandle()->installEventFilter(new ExposeTrace(&window));
  window.openFiles(FilesGiven(options.Parser));
  qx::viewer::TraceMark("first file requested");
  const int code = application.exec();
  // A read that cannot stop at once (a decoder deep in a large picture) must not hold up the
  // end: its result is wanted by nobody, and nothing is left to save.
  if (!window.stopWorkers(kWorkerGraceMs)) {
    std::fflush(nullptr);
    _exit(code);
  }
  return code;
}
