#pragma once

#include <cstddef>
#include <cstdint>

#include "qximageview/CoreExport.h"

namespace qx {

// Memory of its own for a large block that is written before it is read: mapped aligned to the
// huge page size and advised into huge pages where the system has them, so that a fresh block
// costs one page fault per 2 MiB instead of one per 4 KiB (where setting a page's entry is
// expensive, as in some virtual machines, 15 ms against 1 for 4 MiB). A block under two huge
// pages keeps its tail in small pages, where a huge one would be mostly waste.
struct TMappedBytes {
  uint8_t* Base = nullptr;  // null: none to be had
  size_t Length = 0;        // what UnmapBytes gives back, at least the bytes asked for
};
QX_CORE_EXPORT TMappedBytes MapFreshBytes(size_t bytes);
QX_CORE_EXPORT void UnmapBytes(const TMappedBytes& mapped);

}  // namespace qx
