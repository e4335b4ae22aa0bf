#pragma once

namespace qx {

// Filters of the window system's own events, where the platform plugin has any we need.
void InstallNativeEventFilters();

}  // namespace qx
