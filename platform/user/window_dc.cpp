// window_dc.cpp -- device contexts of windows and of the screen: GetDC, GetWindowDC, ReleaseDC,
// the backing store window DCs draw into, and how it reaches the host.
//
// Each window of ours gets a backing store on the first drawing through one of its DCs: an
// X8R8G8B8 picture of the whole window rectangle (so GetWindowDC has its frame to draw on, though
// the desktop draws the frame we show), resized with the window, keeping what fits. When a DC
// that drew is released (ReleaseDC, EndPaint), the client part is presented to the host.
//
// The rule with DirectDraw: its frames go to the host straight from the primary surface, past
// the store. Whatever a window DC releases afterwards covers the last frame until the next one
// (a WM_ERASEBKGND of the class brush included), as GDI painting over a DirectDraw window does on
// Windows.
//
// Differences from Windows, on purpose: the store holds 32 bits whatever the desktop's depth, so
// colours read back with GetPixel are exact even where GetDeviceCaps reports 16 bits; windows of
// other processes give no DC (their pixels are not ours to draw); and the screen DC
// (GetDC(NULL)) is a picture of its own that nothing shows. What our windows show is painted into
// it at their places (DirectDraw's frames when the picture is next read), so reading the screen
// sees them; the stacking of windows is not taken into account, the one shown last is on top.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "gdi/dc.h"
#include "user/display_mode.h"
#include "user/screen_picture.h"
#include "user/window_manager.h"

namespace user {
namespace {

// Beyond this a store is refused (the window is far larger than any screen).
constexpr size_t kLargestStore = size_t{8192} * 8192;

gdi::Surface SurfaceOf(uint32_t* pixels, int width, int height, int pitchPixels) {
  gdi::Surface s;
  s.bits = reinterpret_cast<uint8_t*>(pixels);
  s.pitch = static_cast<ptrdiff_t>(pitchPixels) * 4;
  s.width = width;
  s.height = height;
  s.bitsPerPixel = 32;
  s.redMask = 0xFF0000;
  s.greenMask = 0x00FF00;
  s.blueMask = 0x0000FF;
  return s;
}

// Makes the picture `width` x `height` (at least one pixel), keeping the part that stays.
bool Fit(BackingStore* store, int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (store->width == width && store->height == height) return true;
  if (static_cast<size_t>(width) * height > kLargestStore) return false;
  std::vector<uint32_t> pixels;
  try {
    pixels.assign(static_cast<size_t>(width) * height, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const int rows = std::min(height, store->height), columns = std::min(width, store->width);
  for (int y = 0; y < rows; ++y)
    std::copy_n(store->pixels.begin() + static_cast<ptrdiff_t>(y) * store->width, columns,
                pixels.begin() + static_cast<ptrdiff_t>(y) * width);
  store->pixels = std::move(pixels);
  store->width = width;
  store->height = height;
  return true;
}

// The part of the window a store keeps: all of it, except that a top-level window's parts right
// of and below the screen are never shown (a full-screen window made before the display mode
// shrank the screen stays desktop-sized).
void StoreSize(const Window& w, int* width, int* height) {
  *width = w.rect.right - w.rect.left;
  *height = w.rect.bottom - w.rect.top;
  if (IsChild(w)) return;
  if (w.rect.left >= 0) *width = std::min<LONG>(*width, display_mode::ScreenWidth() - w.rect.left);
  if (w.rect.top >= 0) *height = std::min<LONG>(*height, display_mode::ScreenHeight() - w.rect.top);
}

BackingStore* StoreOf(Window* w) {
  if (w->store == nullptr) w->store = std::make_unique<BackingStore>();
  int width, height;
  StoreSize(*w, &width, &height);
  if (!Fit(w->store.get(), width, height)) return nullptr;
  return w->store.get();
}

// Where the client area lies in the store.
RECT ClientInStore(const Window& w) {
  RECT c = ClientRectIn(w);
  return RECT{c.left - w.rect.left, c.top - w.rect.top, c.right - w.rect.left, c.bottom - w.rect.top};
}

// A window's DC draws into its store: the client area, or the whole window for GetWindowDC.
// It names the window rather than holding it, so a DC outliving its window draws nothing.
class WindowTarget : public gdi::Target {
 public:
  WindowTarget(HWND hwnd, bool whole) : hwnd_(hwnd), whole_(whole) {}
  HWND Hwnd() const { return hwnd_; }

  bool Pixels(gdi::Surface* s) override {
    Window* w = Find(hwnd_);
    if (w == nullptr) return false;
    BackingStore* store = StoreOf(w);
    if (store == nullptr) return false;
    store->changed = true;
    RECT area{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    if (!whole_) area = ClientInStore(*w);
    area.right = std::min<LONG>(area.right, store->width);
    area.bottom = std::min<LONG>(area.bottom, store->height);
    uint32_t* origin = store->pixels.data() + static_cast<ptrdiff_t>(area.top) * store->width + area.left;
    *s = SurfaceOf(origin, std::max<LONG>(0, area.right - area.left),
                   std::max<LONG>(0, area.bottom - area.top), store->width);
    return true;
  }

 private:
  HWND hwnd_;
  bool whole_;
};

// The screen DC's picture: the size of the screen, shown nowhere.
BackingStore& ScreenStore() {
  static BackingStore store;
  return store;
}

void (*deferredFlush)() = nullptr;

void FlushDeferred() {
  if (deferredFlush != nullptr) deferredFlush();
}

class ScreenTarget : public gdi::Target {
 public:
  bool Pixels(gdi::Surface* s) override {
    FlushDeferred();
    BackingStore& store = ScreenStore();
    if (!Fit(&store, display_mode::ScreenWidth(), display_mode::ScreenHeight())) return false;
    *s = SurfaceOf(store.pixels.data(), store.width, store.height, store.width);
    return true;
  }
};

std::shared_ptr<ScreenTarget> Screen() {
  static auto screen = std::make_shared<ScreenTarget>();
  return screen;
}

// Shows the client part of the store when something was drawn since it was last shown.
void Present(Window* w) {
  if (w->store == nullptr || !w->store->changed) return;
  w->store->changed = false;
  BackingStore* store = StoreOf(w);
  if (store == nullptr) return;
  RECT c = ClientInStore(*w);
  c.right = std::min<LONG>(c.right, store->width);
  c.bottom = std::min<LONG>(c.bottom, store->height);
  if (c.right <= c.left || c.bottom <= c.top) return;
  const uint32_t* origin = store->pixels.data() + static_cast<ptrdiff_t>(c.top) * store->width + c.left;
  host::Image image{origin, static_cast<int>(c.right - c.left), static_cast<int>(c.bottom - c.top),
                    store->width * 4};
  POINT screen;
  if (IsWindowVisible(w->hwnd) && ClientOrigin(w->hwnd, &screen))
    screen_picture::Paint(origin, image.width, image.height, store->width, screen.x, screen.y);
  // The client area on the host: for a full-screen window under an emulated mode, the part of
  // the host's screen the emulated screen is shown in.
  host::Rect dest{0, 0, w->hostArea.width, w->hostArea.height};
  if (!IsChild(*w)) {
    // Only the part the store keeps.
    RECT client = ClientRectIn(*w);
    client.right = client.left + (c.right - c.left);
    client.bottom = client.top + (c.bottom - c.top);
    host::Rect r = display_mode::ToHost(client);
    dest = host::Rect{r.x - w->hostArea.x, r.y - w->hostArea.y, r.width, r.height};
  }
  host::Current().PresentImage(Native(w->hwnd), image, dest, host::Filter::Nearest);
}

HDC WindowDC(HWND hwnd, bool whole) {
  display_mode::SyncScreenDevice();
  const gdi::Device device = gdi::ScreenDevice();
  if (hwnd == nullptr) return gdi::CreateTargetDC(Screen(), device);
  if (Find(hwnd) == nullptr) {
    SetLastError(IsForeign(hwnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return gdi::CreateTargetDC(std::make_shared<WindowTarget>(hwnd, whole), device);
}

}  // namespace

void FitStores() {
  for (auto& w : AllWindows()) {
    if (w->store == nullptr) continue;
    int width, height;
    StoreSize(*w, &width, &height);
    Fit(w->store.get(), width, height);
  }
}

}  // namespace user

namespace screen_picture {

void Paint(const uint32_t* pixels, int width, int height, int pitchPixels, int x, int y) {
  user::FlushDeferred();
  user::BackingStore& store = user::ScreenStore();
  if (!user::Fit(&store, display_mode::ScreenWidth(), display_mode::ScreenHeight())) return;
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + width, store.width), bottom = std::min(y + height, store.height);
  for (int row = top; row < bottom; ++row)
    std::copy_n(pixels + static_cast<ptrdiff_t>(row - y) * pitchPixels + (left - x), std::max(right - left, 0),
                store.pixels.begin() + static_cast<ptrdiff_t>(row) * store.width + left);
}

void SetDeferredSource(void (*flush)()) {
  user::deferredFlush = flush;
}

}  // namespace screen_picture

HDC WINAPI GetDC(HWND hWnd) {
  return user::WindowDC(hWnd, false);
}

HDC WINAPI GetWindowDC(HWND hWnd) {
  return user::WindowDC(hWnd, true);
}

// The window named is not checked against the DC's own, as Windows does not for common DCs.
int WINAPI ReleaseDC(HWND, HDC hDC) {
  auto dc = gdi::FindDC(hDC);
  if (dc == nullptr) return 0;
  auto window = std::dynamic_pointer_cast<user::WindowTarget>(dc->target);
  if (window == nullptr && dc->target != user::Screen()) return 0;  // not a window's or the screen's
  gdi::ReleaseTargetDC(hDC);
  if (window != nullptr)
    if (user::Window* w = user::Find(window->Hwnd())) user::Present(w);
  return 1;
}
