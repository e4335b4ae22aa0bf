#pragma once

namespace qx {

// The version text the view reports.
extern const char* const SViewVersion;

}  // namespace qx
