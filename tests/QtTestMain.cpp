// The main of every Qt test program: a plain QApplication, as any Qt program has, on the
// offscreen platform unless QT_QPA_PLATFORM names another. The widget and the viewer must work
// without our application object; the binding's tests add theirs as a test environment.
#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

int main(int argc, char** argv) {
  // Never a real display by default: these tests run (and are listed) offscreen.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
