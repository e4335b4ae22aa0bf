#include "tools/shot/ShotRunner.h"

namespace qx::shot {

// The bare widget comes with the widget library.
std::unique_ptr<TShotTarget> PictureTarget(const QImage&, int, int) {
  return nullptr;
}

}  // namespace qx::shot
