#pragma once

#include "qximageview/CoreExport.h"

namespace qx {

/// The version text the view reports.
extern QX_CORE_EXPORT const char* const SViewVersion;

}  // namespace qx
