#pragma once

#include <cstdint>
#include <span>

namespace qx::demo {

// The demo's picture as built into the program: a 4-byte little-endian byte count followed by
// a BMP file, ready for TBitmap::ReadData.
std::span<const uint8_t> StoredPictureData();

}  // namespace qx::demo
