#pragma once

// The bitmap memory limit for one scope: the limit in force before is back at the end, also
// when a failed assertion or an exception leaves the scope early.

#include <cstdint>

#include "qximageview/platform/graphics/Bitmap.h"

namespace qx::test {

class MemoryLimitScope {
 public:
  // Keeps the limit as it is until Set.
  MemoryLimitScope() : FSaved(TBitmap::MemoryLimit()) {}
  explicit MemoryLimitScope(int64_t bytes) : MemoryLimitScope() { Set(bytes); }
  ~MemoryLimitScope() { Restore(); }
  MemoryLimitScope(const MemoryLimitScope&) = delete;
  MemoryLimitScope& operator=(const MemoryLimitScope&) = delete;

  void Set(int64_t bytes) { TBitmap::SetMemoryLimit(bytes); }
  // The limit from before the scope, before its end.
  void Restore() { TBitmap::SetMemoryLimit(FSaved); }

 private:
  int64_t FSaved;
};

}  // namespace qx::test
