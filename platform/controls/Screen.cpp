#include "qximageview/platform/controls/Screen.h"

namespace qx {

void TScreen::SetCursor(TCursor cursor) {
  if (cursor == FCursor) return;
  FCursor = cursor;
  if (OnCursorChanged) OnCursorChanged(cursor);
}

namespace {
TScreen theScreen;
}
TScreen* const Screen = &theScreen;

}  // namespace qx
