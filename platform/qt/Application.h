#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "qximageview/WidgetsExport.h"
#include "qximageview/platform/controls/Classes.h"
#include "qximageview/platform/controls/Screen.h"

class QApplication;

namespace qx {

class TForm;

/// The application object: the Qt application, the forms it owns, the message loop and the
/// default exception handler. One exists at a time; Application points to it.
class QX_WIDGETS_EXPORT TApplication : public TComponent {
 public:
  /// Sets Application to this object. argc and argv must outlive it; they go to the Qt application
  /// made by Initialize.
  TApplication(int& argc, char** argv);
  /// Destroys the forms, removes the override cursor, ends the Qt application it made and clears
  /// Application.
  ~TApplication() override;

  /// Prepares the window system before any form exists.
  void Initialize();

  /// Creates a form owned by the application. The reference holds the form's address while its
  /// constructor runs and is cleared again when construction fails; the first form becomes the
  /// main form. After construction the form is scaled and its OnCreate runs.
  template <class T>
  void CreateForm(T*& reference);

  /// Shows the main form and dispatches messages until it closes.
  void Run();
  /// Ends the message loop of Run after the current message.
  void Terminate();
  /// Dispatches the messages that are waiting, then returns.
  void ProcessMessages();
  /// The first form created, or nullptr.
  TForm* MainForm() const { return FMainForm; }
  /// A form is going away; the main form reference must not outlive it.
  void FormDestroyed(TForm* form);

  /// An exception that escaped a handler. The default shows its message in a message box; a
  /// replacement (tests) receives it instead. The loop goes on either way.
  std::function<void(const std::exception&)> OnException;
  /// Cancels the forms' mouse gestures, then hands error to OnException or, without one, to
  /// ShowException.
  void HandleException(const std::exception& error);
  /// Shows the error's message in a critical message box titled Title.
  void ShowException(const std::exception& error);

  /// The caption of the message boxes; the program sets its own name.
  std::string Title;

 private:
  void FormCreated(TForm* form);

  int& FArgc;
  char** FArgv;
  std::unique_ptr<QApplication> FQtApplication;
  TForm* FMainForm = nullptr;
};

/// The application object while one exists, else nullptr.
extern QX_WIDGETS_EXPORT TApplication* Application;

/// Runs fn and hands anything it throws to the application's exception handler: used at every
/// entry from Qt into our code, so that no exception crosses into Qt.
QX_WIDGETS_EXPORT void CallGuarded(const std::function<void()>& fn) noexcept;

/// Runs form's AfterConstruction; CreateForm's step after the constructor, out of line.
QX_WIDGETS_EXPORT void AfterFormConstruction(TForm* form);

/// Shows the application-wide cursor as Qt's override cursor (crDefault removes it): the handler
/// the application installs as Screen->OnCursorChanged, for hosts without an application too.
QX_WIDGETS_EXPORT void ShowScreenCursor(TCursor cursor);

template <class T>
void TApplication::CreateForm(T*& reference) {
  // The reference is set before the constructor runs, as forms may look themselves up.
  void* memory = ::operator new(sizeof(T));
  reference = static_cast<T*>(memory);
  T* form = nullptr;
  try {
    form = new (memory) T(this);
  } catch (...) {
    reference = nullptr;
    ::operator delete(memory);
    throw;
  }
  FormCreated(form);
  AfterFormConstruction(form);
}

}  // namespace qx
