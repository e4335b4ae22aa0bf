#include "qximageview/engine/QX_ImageCommon.h"

namespace qx {

const char* const SViewVersion = "Version: " QX_VERSION_TEXT;

}  // namespace qx
