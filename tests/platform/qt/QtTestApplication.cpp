// One application object of ours for the whole test program, on the QApplication of the test
// main; its exception handler is replaced so that no test can block on a message box.
#include <gtest/gtest.h>

#include <memory>

#include "qximageview/platform/qt/Application.h"
#include "tests/platform/qt/QtTestSupport.h"

namespace qx::test {

std::vector<std::string> g_handledErrors;

namespace {

class ApplicationEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    // The QApplication exists already, so these arguments are not read.
    static int argc = 0;
    static char* argv[] = {nullptr};
    FApplication = std::make_unique<TApplication>(argc, argv);
    Application->Initialize();
    Application->OnException = [](const std::exception& e) { g_handledErrors.push_back(e.what()); };
  }
  void TearDown() override { FApplication.reset(); }

 private:
  std::unique_ptr<TApplication> FApplication;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace
}  // namespace qx::test
