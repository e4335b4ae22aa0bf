#pragma once

#include <vector>

#include "qximageview/platform/controls/Controls.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Canvas.h"

namespace qx {

// A window host without a window system: the paint cycle runs when the test says so, and what
// the window presents is copied onto Screen, so a test can tell what has reached the screen
// from what is only on the surface.
class TMemoryHost final : public TWindowHost {
 public:
  explicit TMemoryHost(TWinControl& window) : FWindow(window) { FWindow.AttachHost(this); }
  ~TMemoryHost() override { FWindow.AttachHost(nullptr); }
  TMemoryHost(const TMemoryHost&) = delete;
  TMemoryHost& operator=(const TMemoryHost&) = delete;

  void SchedulePaint() override {
    PaintPending = true;
    ++PaintRequests;
  }
  void PresentRect(const TRect& rect) override {
    Presented.push_back(rect);
    const TBitmap& surface = FWindow.Surface();
    if (Screen.Width() != surface.Width() || Screen.Height() != surface.Height()) {
      Screen.SetSize(surface.Width(), surface.Height());
    }
    // A snapshot, so that the copy reads the surface as it is now.
    TBitmap now;
    now.Assign(&surface);
    Screen.Canvas().CopyRect(rect, now.Canvas(), rect);
  }
  void CaptureMouse() override {
    Captured = true;
    ++CaptureCalls;
  }
  void ReleaseMouse() override { Captured = false; }
  void ShowCursor(TCursor cursor) override { ShownCursor = cursor; }
  // With OwnPixels, as a host that paints straight into the screen's pixels.
  bool PaintNow(const TRect& rect) override {
    if (!OwnPixels) return false;
    FWindow.InvalidateRect(rect);
    ShowOnScreen(rect);
    return true;
  }
  // The window painted and shown straight onto Screen within limit, as such a host's paint does.
  TRect ShowOnScreen(const TRect& limit) {
    const TBitmap& surface = FWindow.Surface();
    if (Screen.Width() != surface.Width() || Screen.Height() != surface.Height()) {
      Screen.SetSize(surface.Width(), surface.Height());
    }
    const TRect painted = FWindow.PaintOnto(Screen, limit, true);
    PaintPending = !FWindow.InvalidRect().IsEmpty();
    return painted;
  }

  // Runs the pending paint cycle, as the event loop would.
  void RunPaintCycle() {
    PaintPending = false;
    FWindow.PaintCycle();
  }

  bool OwnPixels = false;
  bool PaintPending = false;
  int PaintRequests = 0;
  std::vector<TRect> Presented;
  bool Captured = false;
  int CaptureCalls = 0;
  TCursor ShownCursor = crDefault;
  TBitmap Screen;

 private:
  TWinControl& FWindow;
};

}  // namespace qx
