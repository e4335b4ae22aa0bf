#pragma once

#include <cstdint>
#include <future>
#include <system_error>

namespace qx {

// part(from, to) over [begin, end), the rows from middle on on another thread and those before
// it on this one; all of them here when no thread can be had. The parts must write apart. An
// exception of either part is raised once both have ended.
template <class Part>
void RunInTwoHalves(int32_t begin, int32_t middle, int32_t end, Part&& part) {
  std::future<void> lower;
  try {
    lower = std::async(std::launch::async, [&] { part(middle, end); });
  } catch (const std::system_error&) {
    part(begin, end);
    return;
  }
  try {
    part(begin, middle);
  } catch (...) {
    lower.wait();
    throw;
  }
  lower.get();
}

}  // namespace qx
