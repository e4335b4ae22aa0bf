#pragma once

#include <QMargins>

class QWidget;

namespace qx {

// Filters of the window system's own events, where the platform plugin has any we need.
void InstallNativeEventFilters();

// The frame that the window manager announced for a top-level window (left, top, right,
// bottom); false where it announced none or the window system has no such notion.
bool ReadFrameExtents(const QWidget& window, QMargins& extents);

}  // namespace qx
