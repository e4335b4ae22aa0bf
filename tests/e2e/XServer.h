#pragma once

// The X server the end-to-end tests run the real programs on: one Xvfb per test program, on a
// display it picks itself, and for each test either no window manager or a reparenting one
// (openbox). Programs are started and commands run through here, so that both suites start,
// quiet and stop them alike.
//
// The rule for what is missing: a tool that is not installed (Xvfb or xdotool for every test,
// openbox for those under it) skips the test and names the tool; a tool that is installed but
// does not start fails it.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

namespace qx::e2e {

enum class TWindowManager { None, Openbox };

// "NoWindowManager", "UnderOpenbox": the tests' names and the files they write.
std::string NameOf(TWindowManager mode);
void PrintTo(TWindowManager mode, std::ostream* out);

// Where a started program's standard output and error go (-1: inherited), and a descriptor
// handed to it as its descriptor 3.
struct TRedirect {
  int Out = -1;
  int Err = -1;
  int Fd3 = -1;
};

// Starts a program found on PATH (or by its path); -1 when it could not be started.
pid_t Spawn(const std::vector<std::string>& args, const TRedirect& redirect = {});
// Starts a program with both of its outputs sent to /dev/null.
pid_t SpawnQuietly(const std::vector<std::string>& args);
// Runs a shell command to its end and returns what it printed, without the trailing blanks.
std::string RunCommand(const std::string& command);
bool Installed(const std::string& program);

// How a started program ended, waiting a few seconds; -1 when it was still running, which ends
// it. Either way pid is reaped and set to -1.
int ExitStatusOf(pid_t& pid);
// Sends the signal, reaps the program and sets pid to -1; nothing when pid is -1.
void Stop(pid_t& pid, int signal = SIGTERM);

// The fixture of an end-to-end suite, a value-parameterised test over the two modes.
class XServerTest : public ::testing::TestWithParam<TWindowManager> {
 public:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

 protected:
  void SetUp() override;
  void TearDown() override;

  TWindowManager Mode() const { return GetParam(); }
  bool UnderWindowManager() const { return Mode() != TWindowManager::None; }
  static const std::string& Display() { return display; }

  // Skips the test where openbox is not installed.
  static void RequireWindowManager();
  // Starts openbox and waits until it manages windows (it has announced itself on the root).
  static ::testing::AssertionResult StartWindowManager(pid_t& pid);

 private:
  static inline pid_t xvfb = -1;
  static inline std::string display;
  // Why the server is not there: a tool that is not installed, or one that did not start.
  static inline std::string missing;
  static inline std::string failed;
  pid_t windowManager = -1;
};

// Both modes, named for them: a suite is instantiated with
// INSTANTIATE_TEST_SUITE_P(WindowManagers, Suite, AllWindowManagers(), WindowManagerName).
inline auto AllWindowManagers() {
  return ::testing::Values(TWindowManager::None, TWindowManager::Openbox);
}
std::string WindowManagerName(const ::testing::TestParamInfo<TWindowManager>& info);

}  // namespace qx::e2e
