// The demo program: the application object, the demo form as main form, the message loop.
#include <QApplication>

#include "demo/Icon.h"
#include "demo/Test_View.h"
#include "qximageview/qt/Application.h"

int main(int argc, char** argv) {
  qx::TApplication application(argc, argv);
  qx::Application->Title = "qximageview-demo";
  qx::Application->Initialize();
  QApplication::setWindowIcon(qx::demo::DemoIcon());
  qx::Application->CreateForm(qx::Form2);
  qx::Application->Run();
  return 0;
}
