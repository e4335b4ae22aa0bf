#include "qximageview/platform/qt/Termination.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <atomic>
#include <csignal>

namespace qx {

namespace {

// Made once for the process and never closed: a handler may still write to it at exit.
int terminatePipe[2] = {-1, -1};
std::atomic<bool> terminateRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read and written in a signal handler");

std::function<void()>& TerminateAction() {
  static std::function<void()> action;
  return action;
}

void OnTerminateSignal(int) {
  terminateRequested.store(true);
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(terminatePipe[1], &byte, 1);
}

}  // namespace

void WatchTerminateSignals(std::function<void()> onRequest) {
  TerminateAction() = onRequest ? std::move(onRequest) : [] { QApplication::quit(); };
  if (terminatePipe[0] < 0) {
    if (pipe2(terminatePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
  }
  // One reader per application object: a program (or a test) may make a new one.
  static QPointer<QSocketNotifier> notifier;
  if (notifier || !QCoreApplication::instance()) return;
  notifier =
      new QSocketNotifier(terminatePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char buffer[16];
    while (read(terminatePipe[0], buffer, sizeof buffer) > 0) {
    }
    if (TerminateAction()) TerminateAction()();
  });
}

bool TerminateRequested() {
  return terminateRequested.load();
}

}  // namespace qx
