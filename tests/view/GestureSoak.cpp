// A long random run of the view's gestures: gesture_soak [STEPS] [SEED], a fresh seed when none
// is given. Prints the seed and the rows of the gesture table it took; exits 1 at the first step
// that disagrees with the model.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "tests/view/GestureRun.h"

int main(int argc, char** argv) {
  using namespace qx::testing_support;
  const long long steps = argc > 1 ? std::atoll(argv[1]) : 1000000;
  // A fresh seed unless one is given; it is printed either way.
  const unsigned long long seed =
      argc > 2 ? std::strtoull(argv[2], nullptr, 10) : std::random_device{}();
  TGestureRun run;
  TSeededChoices choices(seed);
  for (long long i = 0; i < steps; ++i) {
    const std::string problem = run.Step(choices);
    if (!problem.empty()) {
      std::printf("seed %llu: %s\n", seed, problem.c_str());
      return 1;
    }
  }
  std::printf("seed %llu: %lld steps agree with the model, %lld of them ended in an error\n", seed,
              static_cast<long long>(run.Steps()), static_cast<long long>(run.Errors()));
  for (size_t r = 0; r < run.RowsTaken().size(); ++r)
    std::printf("  %-32s %lld\n", TGestureRun::RowNames()[r].c_str(),
                static_cast<long long>(run.RowsTaken()[r]));
  return 0;
}
