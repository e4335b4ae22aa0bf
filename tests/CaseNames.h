#pragma once

// Parameterised cases that read as their names: a case struct with a `name` prints as that name
// in ctest's listing and in failure messages (instead of its bytes), and CaseName makes the name
// the test's. A test file brings the printer to its cases with `using test::PrintTo;` in the
// namespace that declares them, where GoogleTest's lookup finds it.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace qx::test {

template <class T>
concept NamedCase = requires(const T& c) {
  std::string(c.name);
};

template <NamedCase T>
void PrintTo(const T& c, std::ostream* out) {
  *out << c.name;
}

struct CaseName {
  template <NamedCase T>
  std::string operator()(const ::testing::TestParamInfo<T>& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace qx::test
