#include "engine/QX_ImageCommon.h"

namespace qx {

const char* const SViewVersion = "Version: 0.1.20";

}  // namespace qx
