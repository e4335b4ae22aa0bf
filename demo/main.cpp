// The demo program: the application object, the demo form as main form, the message loop.
#include <QApplication>

#include "demo/Icon.h"
#include "demo/Test_View.h"
#include "qximageview/platform/qt/Application.h"

int main(int /*argc*/, char** argv) {
  // The program takes no command line: Qt sees only the program's name, so none of its own
  // options (-geometry, -reverse, -style, -platform, ...) can change the window.
  static char fallbackName[] = "qximageview-demo";
  int qtArgc = 1;
  char* qtArgv[] = {argv && argv[0] ? argv[0] : fallbackName, nullptr};
  qx::TApplication application(qtArgc, qtArgv);
  qx::Application->Title = "qximageview-demo";
  qx::Application->Initialize();
  QApplication::setWindowIcon(qx::demo::DemoIcon());
  qx::Application->CreateForm(qx::Form2);
  qx::Application->Run();
  return 0;
}
