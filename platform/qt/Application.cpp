#include "qximageview/platform/qt/Application.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>

#include "qximageview/platform/controls/Screen.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/platform/qt/Forms.h"
#include "qximageview/platform/qt/NativeEvents.h"
#include "qximageview/platform/qt/QtConvert.h"

namespace qx {

TApplication* Application = nullptr;

namespace {

// A termination request (SIGTERM, SIGINT) ends the message loop like closing the main form, so
// the program still frees its forms and exits 0. The handler only writes to a pipe; the loop
// reads it.
int terminatePipe[2] = {-1, -1};

void OnTerminateSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(terminatePipe[1], &byte, 1);
}

void WatchTerminateSignals(QObject* parent) {
  if (terminatePipe[0] >= 0 || pipe2(terminatePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(terminatePipe[0], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char buffer[16];
    while (read(terminatePipe[0], buffer, sizeof buffer) > 0) {
    }
    QApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = OnTerminateSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr), FArgc(argc), FArgv(argv) {
  if (Application) throw Exception("Only one application object can exist");
  Application = this;
}

TApplication::~TApplication() {
  DestroyComponents();
  Screen->OnCursorChanged = nullptr;
  if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  FQtApplication.reset();
  Application = nullptr;
}

void TApplication::Initialize() {
  if (!QApplication::instance()) FQtApplication = std::make_unique<QApplication>(FArgc, FArgv);
  QApplication::setQuitOnLastWindowClosed(true);
  WatchTerminateSignals(QApplication::instance());
  InstallNativeEventFilters();
  RegisterFontSubstitutes();
  Screen->OnCursorChanged = ShowScreenCursor;
}

void ShowScreenCursor(TCursor cursor) {
  // One override level at most: crDefault removes it and each widget's cursor shows again.
  if (cursor == crDefault) {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  } else if (QGuiApplication::overrideCursor()) {
    QGuiApplication::changeOverrideCursor(ToQCursor(cursor));
  } else {
    QGuiApplication::setOverrideCursor(ToQCursor(cursor));
  }
}

void TApplication::FormCreated(TForm* form) {
  if (!FMainForm) FMainForm = form;
}

void TApplication::FormDestroyed(TForm* form) {
  if (FMainForm == form) FMainForm = nullptr;
}

void AfterFormConstruction(TForm* form) {
  form->AfterConstruction();
}

void TApplication::Run() {
  if (!FMainForm) return;
  CallGuarded([this] { FMainForm->Show(); });
  QApplication::exec();
}

void TApplication::Terminate() {
  QApplication::quit();
}

void TApplication::ProcessMessages() {
  QApplication::processEvents();
}

void TApplication::HandleException(const std::exception& error) {
  // As when a dialog opens: gestures that hold the mouse are cancelled first.
  for (int i = 0; i < ComponentCount(); ++i) {
    if (auto* form = dynamic_cast<TForm*>(Components(i))) form->CancelMode();
  }
  if (OnException) {
    OnException(error);
  } else {
    ShowException(error);
  }
}

void TApplication::ShowException(const std::exception& error) {
  QMessageBox::critical(QApplication::activeWindow(), QString::fromStdString(Title),
                        QString::fromUtf8(error.what()));
}

void CallGuarded(const std::function<void()>& fn) noexcept {
  try {
    try {
      fn();
    } catch (const std::exception& e) {
      if (Application) Application->HandleException(e);
    } catch (...) {
      if (Application) Application->HandleException(Exception("Unknown error"));
    }
  } catch (...) {
    // A failing handler must not take the loop down with it.
  }
}

}  // namespace qx
