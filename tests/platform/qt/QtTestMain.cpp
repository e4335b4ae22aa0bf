// One application object for the whole test program; its exception handler is replaced so
// that no test can block on a message box.
#include <gtest/gtest.h>

#include <QtGlobal>

#include "qximageview/platform/qt/Application.h"
#include "tests/platform/qt/QtTestSupport.h"

namespace qx::test {
std::vector<std::string> g_handledErrors;
}

int main(int argc, char** argv) {
  // Never a real display: these tests run (and are listed) on the offscreen platform.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  qx::TApplication application(argc, argv);
  qx::Application->Initialize();
  qx::Application->OnException = [](const std::exception& e) {
    qx::test::g_handledErrors.push_back(e.what());
  };
  return RUN_ALL_TESTS();
}
