#include "qximageview/platform/qt/Application.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QWidget>

#include "qximageview/platform/controls/Screen.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/platform/qt/Forms.h"
#include "qximageview/platform/qt/NativeEvents.h"
#include "qximageview/platform/qt/QtConvert.h"
#include "qximageview/platform/qt/Termination.h"

namespace qx {

TApplication* Application = nullptr;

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
  // A termination request ends the loop as closing the main form does, so the program still
  // frees its forms and exits 0.
  WatchTerminateSignals();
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
  QuitWhenWindowDestroyed(*FMainForm->Widget());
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
