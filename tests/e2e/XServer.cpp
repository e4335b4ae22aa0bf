#include "tests/e2e/XServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace qx::e2e {

using namespace std::chrono_literals;

std::string NameOf(TWindowManager mode) {
  return mode == TWindowManager::None ? "NoWindowManager" : "UnderOpenbox";
}

void PrintTo(TWindowManager mode, std::ostream* out) {
  *out << NameOf(mode);
}

pid_t Spawn(const std::vector<std::string>& args, const TRedirect& redirect) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (redirect.Out >= 0) posix_spawn_file_actions_adddup2(&actions, redirect.Out, 1);
  if (redirect.Err >= 0) posix_spawn_file_actions_adddup2(&actions, redirect.Err, 2);
  if (redirect.Fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, redirect.Fd3, 3);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

pid_t SpawnQuietly(const std::vector<std::string>& args) {
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = Spawn(args, TRedirect{quiet, quiet});
  if (quiet >= 0) close(quiet);
  return pid;
}

std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    std::array<char, 256> buffer;
    while (fgets(buffer.data(), buffer.size(), p)) out += buffer.data();
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

bool Installed(const std::string& program) {
  return !RunCommand("command -v " + program).empty();
}

int ExitStatusOf(pid_t& pid) {
  if (pid <= 0) return -1;
  for (int i = 0; i < 100; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return status;
    }
    std::this_thread::sleep_for(50ms);
  }
  Stop(pid, SIGKILL);
  return -1;
}

void Stop(pid_t& pid, int signal) {
  if (pid <= 0) return;
  kill(pid, signal);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

void XServerTest::SetUpTestSuite() {
  for (const char* tool : {"Xvfb", "xdotool"}) {
    if (!Installed(tool)) {
      missing = std::string(tool) + " is not installed";
      return;
    }
  }
  int fds[2];
  if (pipe(fds) != 0) {
    failed = "no pipe for Xvfb's display number";
    return;
  }
  // -displayfd: the server picks a free display and writes its number. -noreset: it stays up
  // while no client is connected, between one program and the next.
  xvfb = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-dpi", "96",
                "-nolisten", "tcp", "-noreset"},
               TRedirect{-1, -1, fds[1]});
  close(fds[1]);
  std::string number;
  char c;
  while (xvfb > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    failed = "Xvfb did not start";
    return;
  }
  display = ":" + number;
  setenv("DISPLAY", display.c_str(), 1);
  static char runtimeDir[] = "/tmp/qx-e2e-XXXXXX";  // private, as Qt expects
  if (!getenv("XDG_RUNTIME_DIR") && mkdtemp(runtimeDir)) setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
  unsetenv("QT_QPA_PLATFORM");
}

void XServerTest::TearDownTestSuite() {
  Stop(xvfb);
}

void XServerTest::SetUp() {
  if (!missing.empty()) GTEST_SKIP() << missing;
  ASSERT_TRUE(failed.empty()) << failed;
  if (!UnderWindowManager()) return;
  RequireWindowManager();
  if (IsSkipped()) return;
  ASSERT_TRUE(StartWindowManager(windowManager));
}

std::string XServerTest::WindowManagerState() {
  if (windowManager <= 0) return "none started";
  if (waitpid(windowManager, nullptr, WNOHANG) == 0) return "running";
  windowManager = -1;
  return "ended";
}

void XServerTest::RequireWindowManager() {
  if (!Installed("openbox")) GTEST_SKIP() << "openbox is not installed";
}

void XServerTest::TearDown() {
  Stop(windowManager);
}

::testing::AssertionResult XServerTest::StartWindowManager(pid_t& pid) {
  // The server outlives each test (-noreset), and so does the root's note of the window manager
  // of the test before: left there, it would pass for the new one before that one manages
  // anything, and a window mapped in between would never be mapped.
  RunCommand("xprop -root -remove _NET_SUPPORTING_WM_CHECK 2>/dev/null");
  pid = SpawnQuietly({"openbox", "--sm-disable"});
  if (pid <= 0) return ::testing::AssertionFailure() << "openbox could not be started";
  std::string check;
  for (int i = 0; i < 200; ++i) {
    std::this_thread::sleep_for(50ms);
    check = RunCommand("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null");
    const size_t hash = check.find('#');
    if (check.find("window id") == std::string::npos || hash == std::string::npos) continue;
    // The check window names its manager once it is set up.
    const std::string id = check.substr(hash + 1);
    if (RunCommand("xprop -id" + id + " _NET_WM_NAME 2>/dev/null").find("Openbox") !=
        std::string::npos)
      return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "openbox did not start: " << check;
}

std::string WindowManagerName(const ::testing::TestParamInfo<TWindowManager>& info) {
  return NameOf(info.param);
}

}  // namespace qx::e2e
