// The picture reader on arbitrary bytes: it either reads a bitmap whose every row can be read,
// or refuses the data with its documented errors and leaves the bitmap as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qx;
  static const bool limited = [] {
    TBitmap::SetMemoryLimit(64 << 20);
    return true;
  }();
  (void)limited;
  for (const bool withCount : {false, true}) {
    TBitmap b;
    b.SetSize(2, 3);
    try {
      if (withCount)
        b.ReadData(std::span<const uint8_t>(data, size));
      else
        b.LoadFromBmp(std::span<const uint8_t>(data, size));
    } catch (const EInvalidGraphic&) {
      if (b.Width() != 2 || b.Height() != 3) std::abort();
      continue;
    } catch (const EOutOfResources&) {
      if (b.Width() != 2 || b.Height() != 3) std::abort();
      continue;
    }
    // Every pixel of a picture that was read can be read back.
    uint64_t sum = 0;
    for (int32_t y = 0; y < b.Height(); ++y)
      for (int32_t x = 0; x < b.Width(); ++x) sum += static_cast<uint32_t>(b.PixelColor(x, y));
    if (b.Width() < 0 || b.Height() < 0 || sum == UINT64_MAX) std::abort();
  }
  return 0;
}
