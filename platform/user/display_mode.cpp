// display_mode.cpp -- the mapping between the emulated screen and the host's screen.
#include "user/display_mode.h"

#include "user/window_manager.h"

namespace display_mode {
namespace {

bool emulated = false;
int emulated_width = 0, emulated_height = 0;

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

void SetEmulatedScreen(int width, int height) {
  if (width <= 0 || height <= 0) return;
  emulated = true;
  emulated_width = width;
  emulated_height = height;
  user::RelayoutForScreen();
}

void ClearEmulatedScreen() {
  emulated = false;
  user::RelayoutForScreen();
}

int ScreenWidth() {
  return emulated ? emulated_width : host::Current().ScreenWidth();
}

int ScreenHeight() {
  return emulated ? emulated_height : host::Current().ScreenHeight();
}

host::Rect Viewport() {
  host::Host& h = host::Current();
  const int hw = h.ScreenWidth(), hh = h.ScreenHeight();
  if (!emulated) return host::Rect{0, 0, hw, hh};
  // The largest scale at which the whole emulated screen fits, aspect kept.
  int64_t vw = hw, vh = static_cast<int64_t>(hw) * emulated_height / emulated_width;
  if (vh > hh) {
    vh = hh;
    vw = static_cast<int64_t>(hh) * emulated_width / emulated_height;
  }
  return host::Rect{static_cast<int>((hw - vw) / 2), static_cast<int>((hh - vh) / 2), static_cast<int>(vw),
                    static_cast<int>(vh)};
}

POINT FromHost(int x, int y) {
  if (!emulated) return POINT{x, y};
  host::Rect v = Viewport();
  return POINT{static_cast<LONG>(FloorDiv(static_cast<int64_t>(x - v.x) * emulated_width, v.width)),
               static_cast<LONG>(FloorDiv(static_cast<int64_t>(y - v.y) * emulated_height, v.height))};
}

RECT FromHost(const host::Rect& area) {
  POINT a = FromHost(area.x, area.y);
  POINT b = FromHost(area.x + area.width, area.y + area.height);
  return RECT{a.x, a.y, b.x, b.y};
}

void ToHost(LONG x, LONG y, int* hostX, int* hostY) {
  if (!emulated) {
    *hostX = x;
    *hostY = y;
    return;
  }
  host::Rect v = Viewport();
  *hostX = v.x + static_cast<int>(FloorDiv(static_cast<int64_t>(x) * v.width, emulated_width));
  *hostY = v.y + static_cast<int>(FloorDiv(static_cast<int64_t>(y) * v.height, emulated_height));
}

host::Rect ToHost(const RECT& rect) {
  int l, t, r, b;
  ToHost(rect.left, rect.top, &l, &t);
  ToHost(rect.right, rect.bottom, &r, &b);
  return host::Rect{l, t, r - l, b - t};
}

}  // namespace display_mode
