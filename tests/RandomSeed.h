#pragma once

// Seeds for randomised tests. By default a fixed seed, so that a failure reproduces on the next
// run; QX_TEST_SEED=random takes a fresh one each run, QX_TEST_SEED=N takes N (to replay a
// failure). Tests name the seed in their failure messages (SCOPED_TRACE(SeedTrace(seed))).
// The soak run and the fuzz targets take fresh seeds of their own.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

namespace qx::test {

inline constexpr uint32_t kDefaultTestSeed = 20261216;

// The seed QX_TEST_SEED asks for; none when it is unset or empty.
inline std::optional<uint32_t> ChosenTestSeed() {
  const char* given = std::getenv("QX_TEST_SEED");
  if (!given || !*given) return std::nullopt;
  const std::string text = given;
  if (text == "random") return std::random_device{}();
  char* end = nullptr;
  errno = 0;
  const unsigned long long n = std::strtoull(given, &end, 10);
  if (*end != '\0' || errno == ERANGE || text[0] == '-' ||
      n > std::numeric_limits<uint32_t>::max()) {
    throw std::invalid_argument("QX_TEST_SEED must be \"random\" or a number below 2^32, not \"" +
                                text + "\"");
  }
  return static_cast<uint32_t>(n);
}

inline uint32_t TestSeed() {
  return ChosenTestSeed().value_or(kDefaultTestSeed);
}

inline std::string SeedTrace(uint32_t seed) {
  return "seed " + std::to_string(seed) + " (replay with QX_TEST_SEED=" + std::to_string(seed) +
         ")";
}

}  // namespace qx::test
