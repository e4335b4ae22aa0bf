// The control without any window system: a view on an in-memory window with a host of the
// program's own, painted and read back.
#include <qximageview/platform/controls/Controls.h>
#include <qximageview/view/QX_ImageEffectView.h>

#include <cstdio>

namespace {

// The least a window system gives a window: the paint cycle on request.
class Host final : public qx::TWindowHost {
 public:
  explicit Host(qx::TWinControl& window) : FWindow(window) { FWindow.AttachHost(this); }
  ~Host() override { FWindow.AttachHost(nullptr); }
  void SchedulePaint() override {}
  void PresentRect(const qx::TRect&) override {}
  void CaptureMouse() override {}
  void ReleaseMouse() override {}
  void ShowCursor(qx::TCursor) override {}
  void RunPaintCycle() { FWindow.PaintCycle(); }

 private:
  qx::TWinControl& FWindow;
};

}  // namespace

int main() {
  qx::TWinControl window(nullptr);
  Host host(window);
  window.SetBounds(0, 0, 120, 100);
  auto* view = new qx::TQXImageEffectView(&window);  // owned by the window
  view->SetParent(&window);
  view->SetBounds(0, 0, 120, 100);
  qx::TBitmap picture;
  picture.SetPixelFormat(qx::pf24bit);
  picture.SetSize(30, 20);
  picture.SetPixelColor(3, 4, qx::RGB(10, 20, 30));
  view->SetBitmap(&picture);
  host.RunPaintCycle();
  const qx::TBitmap& screen = window.Surface();
  const bool ok = screen.PixelColor(3, 4) == qx::RGB(10, 20, 30) &&
                  screen.PixelColor(2, 4) == qx::clWhite &&
                  screen.PixelColor(114, 94) == qx::clSilver;  // the corner, beside both thumbs
  std::puts(ok ? "core check passed" : "FAILED: the headless view's frame");
  return ok ? 0 : 1;
}
