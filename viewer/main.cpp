// qximageview: a picture viewer on the image view widget.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCommandLineParser>
#include <QSocketNotifier>
#include <QUrl>
#include <cstdio>
#if QX_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include "viewer/ViewerWindow.h"

namespace {

// How long the end waits for the workers.
constexpr int kWorkerGraceMs = 250;

// SIGTERM and SIGINT end the event loop as closing the window does, so the program still exits
// 0. The handler only writes to a pipe; the loop reads it.
int g_terminatePipe[2] = {-1, -1};

void OnTerminate(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(g_terminatePipe[1], &byte, 1);
}

void QuitOnTerminateSignals(QObject* parent) {
  if (pipe2(g_terminatePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(g_terminatePipe[0], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char buffer[16];
    while (read(g_terminatePipe[0], buffer, sizeof buffer) > 0) {
    }
    QApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = OnTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

#if QX_HAVE_XCB
// A tool that destroys the window from outside (as some X tools close windows where no window
// manager runs) ends the program as closing the window does.
class WindowDestroyedFilter final : public QAbstractNativeEventFilter {
 public:
  explicit WindowDestroyedFilter(const QWidget& window) : FWindow(window) {}
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    if (FWindow.internalWinId() != 0 && destroyed->window == FWindow.internalWinId())
      QApplication::quit();
    return false;
  }

 private:
  const QWidget& FWindow;
};
#endif

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("qximageview"));
  QApplication::setApplicationVersion(QStringLiteral(QX_VERSION));
  QuitOnTerminateSignals(&application);

  QCommandLineParser options;
  options.setApplicationDescription(
      QStringLiteral("Shows a picture: zoom, pan, read its pixels, save or copy a crop."));
  options.addHelpOption();
  options.addVersionOption();
  options.addPositionalArgument(
      QStringLiteral("FILE"),
      QApplication::translate("main",
                              "The pictures to show (files or file:// URLs), browsed "
                              "with Page Down in the order given."),
      QStringLiteral("[FILE...]"));
  options.process(application);

  qx::viewer::ViewerWindow window;
  // Whoever started the program from a terminal sees the messages there too.
  QObject::connect(&window, &qx::viewer::ViewerWindow::messageShown, [](const QString& text) {
    std::fprintf(stderr, "qximageview: %s\n", text.toLocal8Bit().constData());
  });
#if QX_HAVE_XCB
  WindowDestroyedFilter destroyed(window);
  application.installNativeEventFilter(&destroyed);
#endif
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
