#pragma once

#include <QMargins>
#include <QPointF>

class QSinglePointEvent;
class QWidget;

namespace qx {

// Filters of the window system's own events, where the platform plugin has any we need.
void InstallNativeEventFilters();

// The frame that the window manager announced for a top-level window (left, top, right,
// bottom); false where it announced none or the window system has no such notion.
bool ReadFrameExtents(const QWidget& window, QMargins& extents);

// Records the window system's own pointer events from now on, for PrecisePosition; called for
// each widget that wants them (the filter is installed once per application object).
void WatchPointerPositions();

// Where a mouse or wheel event delivered to receiver lies, in receiver's logical coordinates, at
// the window system's own precision: on X, Qt hands positions over rounded to whole logical
// pixels, which at a fractional ratio loses the device pixel under the pointer, so the device
// position is read from the X event that Qt turned into this one. Anything else (an event sent
// to the widget, another platform, an X event not seen) gives event.position().
QPointF PrecisePosition(const QWidget& receiver, const QSinglePointEvent& event);

}  // namespace qx
