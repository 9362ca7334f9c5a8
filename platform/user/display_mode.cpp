// display_mode.cpp -- the mapping between the emulated screen and the host's screen.
#include "user/display_mode.h"

#include "gdi/dc.h"
#include "user/window_manager.h"

namespace display_mode {
namespace {

// Holds the one emulated screen mode of the process and converts positions between it and the
// host's screen. Setting or clearing the mode first updates GDI's screen device and then lays the
// windows out again, so the layout runs against the new size. The conversions ask Viewport for the
// current placement on each call and store nothing; with no mode set they pass coordinates through
// unchanged.
bool emulated = false;
int emulated_width = 0, emulated_height = 0, emulated_depth = 0;

// Integer division truncates towards zero, which would put points just left of or above the
// viewport on pixel 0. Here -1 / 3 gives -1, not 0. The divisor must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

void SetEmulatedScreen(int width, int height, int bitsPerPixel) {
  // A size that is not positive leaves the previous mode in force, and keeps the divisors in the
  // mappings from being zero.
  if (width <= 0 || height <= 0) return;
  emulated = true;
  emulated_width = width;
  emulated_height = height;
  emulated_depth = bitsPerPixel;
  SyncScreenDevice();
  user::RelayoutForScreen();
}

void ClearEmulatedScreen() {
  emulated = false;
  SyncScreenDevice();
  user::RelayoutForScreen();
}

bool Emulated() {
  return emulated;
}

void SyncScreenDevice() {
  gdi::Device device;
  device.width = ScreenWidth();
  device.height = ScreenHeight();
  const int depth = emulated ? emulated_depth : host::Current().ScreenDepth();
  // Pixels come in the device formats GDI has (15 bits are 5-5-5 in 16); other depths (an 8-bit
  // desktop) are drawn in 32 bits, while GetDeviceCaps still reports the desktop's own depth.
  switch (depth) {
    case 15:
      device.bitsPerPixel = 16;
      device.redMask = 0x7C00;
      device.greenMask = 0x03E0;
      device.blueMask = 0x001F;
      break;
    case 16:
      device.bitsPerPixel = 16;
      device.redMask = 0xF800;
      device.greenMask = 0x07E0;
      device.blueMask = 0x001F;
      break;
    case 24:
      device.bitsPerPixel = 24;
      break;
    default:
      device.bitsPerPixel = 32;
      break;
  }
  // An 8-bit mode therefore draws in 32 bits and reports 8; a depth of 0 or less is not reported.
  if (depth != 15 && depth != 16 && depth != 24 && depth != 32 && depth > 0)
    device.reportedBitsPerPixel = depth;
  gdi::SetScreenDevice(device);
}

int ScreenWidth() {
  return emulated ? emulated_width : host::Current().ScreenWidth();
}

int ScreenHeight() {
  return emulated ? emulated_height : host::Current().ScreenHeight();
}

host::Rect Viewport() {
  host::Host& h = host::Current();
  if (!emulated) return host::Rect{0, 0, h.ScreenWidth(), h.ScreenHeight()};
  // The emulated screen is shown on the monitor that full-screen windows cover, at the largest
  // scale at which it fits whole, aspect kept.
  const host::Rect monitor = h.PrimaryMonitor();
  const int hw = monitor.width, hh = monitor.height;
  // Full width is tried first. For 640x480 on a 1920x1080 monitor that needs a height of 1440,
  // which is too tall, so the height becomes 1080, the width 1440, and 240 pixels stay free on
  // each side.
  int64_t vw = hw, vh = static_cast<int64_t>(hw) * emulated_height / emulated_width;
  if (vh > hh) {
    vh = hh;
    vw = static_cast<int64_t>(hh) * emulated_width / emulated_height;
  }
  return host::Rect{monitor.x + static_cast<int>((hw - vw) / 2), monitor.y + static_cast<int>((hh - vh) / 2),
                    static_cast<int>(vw), static_cast<int>(vh)};
}

POINT FromHost(int x, int y) {
  if (!emulated) return POINT{x, y};
  host::Rect v = Viewport();
  return POINT{static_cast<LONG>(FloorDiv(static_cast<int64_t>(x - v.x) * emulated_width, v.width)),
               static_cast<LONG>(FloorDiv(static_cast<int64_t>(y - v.y) * emulated_height, v.height))};
}

RECT FromHost(const host::Rect& area) {
  // Both corners are mapped, not the size, so rectangles that share an edge still share it after
  // rounding.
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
