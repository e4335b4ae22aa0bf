#pragma once

// The start's timeline, for finding what holds up the first picture: with QX_VIEWER_TRACE set,
// each mark goes to the standard error as "qximageview trace <ms> <what>", ms from the launch
// when the variable gives the launch's CLOCK_MONOTONIC time in ms, else from the first mark.
// Nothing is formed or written without it.

namespace qx::viewer {

bool Tracing();
// Thread-safe; one line of text (a mark built only where Tracing() says it is written).
void TraceMark(const char* what);

}  // namespace qx::viewer
