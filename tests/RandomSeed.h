#pragma once

// Seeds for randomised tests: a fresh one each run, or the one given in QX_TEST_SEED to replay
// a failure. Tests name the seed in their failure messages (SCOPED_TRACE).

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace qx::test {

inline uint32_t TestSeed() {
  if (const char* given = std::getenv("QX_TEST_SEED")) {
    return static_cast<uint32_t>(std::strtoul(given, nullptr, 10));
  }
  return std::random_device{}();
}

inline std::string SeedTrace(uint32_t seed) {
  return "seed " + std::to_string(seed) + " (replay with QX_TEST_SEED=" + std::to_string(seed) +
         ")";
}

}  // namespace qx::test
