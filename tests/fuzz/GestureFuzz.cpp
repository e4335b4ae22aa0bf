// Random gesture runs whose every decision comes from the fuzzer's bytes; a disagreement with
// the model aborts with the steps that led to it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/view/GestureRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qx::testing_support;
  TGestureRun run;
  TByteChoices choices(data, size);
  while (!choices.Exhausted()) {
    const std::string problem = run.Step(choices);
    if (!problem.empty()) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      std::abort();
    }
  }
  return 0;
}
