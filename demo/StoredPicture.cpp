#include "demo/StoredPicture.h"

#include <cstdint>

#ifndef QX_STORED_PICTURE_PATH
#error "QX_STORED_PICTURE_PATH must be the absolute path of StoredPicture.bin, as a string"
#endif

// The file goes into the object as read-only data, so the program needs no file at run time.
// The symbols are hidden so that no shared object ever exports them.
asm(".section .rodata\n"
    ".balign 16\n"
    ".globl qx_demo_stored_picture_begin\n"
    ".hidden qx_demo_stored_picture_begin\n"
    ".type qx_demo_stored_picture_begin, @object\n"
    "qx_demo_stored_picture_begin:\n"
    ".incbin \"" QX_STORED_PICTURE_PATH
    "\"\n"
    ".globl qx_demo_stored_picture_end\n"
    ".hidden qx_demo_stored_picture_end\n"
    "qx_demo_stored_picture_end:\n"
    ".size qx_demo_stored_picture_begin, qx_demo_stored_picture_end - "
    "qx_demo_stored_picture_begin\n"
    ".previous\n");

extern "C" {
extern const uint8_t qx_demo_stored_picture_begin[] __attribute__((visibility("hidden")));
extern const uint8_t qx_demo_stored_picture_end[] __attribute__((visibility("hidden")));
}

namespace qx::demo {

std::span<const uint8_t> StoredPictureData() {
  // Two separate symbols: their distance is taken as addresses, not as pointer arithmetic.
  const auto begin = reinterpret_cast<uintptr_t>(qx_demo_stored_picture_begin);
  const auto end = reinterpret_cast<uintptr_t>(qx_demo_stored_picture_end);
  return {qx_demo_stored_picture_begin, static_cast<size_t>(end - begin)};
}

}  // namespace qx::demo
