#pragma once

// Resident memory of a process as the kernel counts it (VmRSS), for tests that check memory from
// outside the code they measure.

#include <sys/types.h>

#include <fstream>
#include <string>

namespace qx::test {

// In KiB; pid 0 is this process. 0 once the process is gone.
inline long ResidentKiB(pid_t pid = 0) {
  std::ifstream status(pid == 0 ? std::string("/proc/self/status")
                                : "/proc/" + std::to_string(pid) + "/status");
  std::string word;
  while (status >> word)
    if (word == "VmRSS:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
  return 0;
}

}  // namespace qx::test
