// present.cpp -- presentation: the primary surface handed to the host as it is, with its place and filter.
#include "ddraw/present.h"

#include "ddraw/clipper.h"
#include "ddraw/connections.h"
#include "ddraw/directdraw.h"
#include "ddraw/surface.h"

#include "host/host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace ddraw {

namespace {

PresentedRecord& Record() {
  static PresentedRecord record;
  return record;
}

// ZO_SCALE=nearest|bilinear picks how the host scales a full-screen frame (bilinear unless told).
host::Filter ScaleFilter() {
  static const host::Filter filter = [] {
    const char* wanted = std::getenv("ZO_SCALE");
    if (wanted == nullptr || *wanted == '\0' || std::strcmp(wanted, "bilinear") == 0)
      return host::Filter::Bilinear;
    if (std::strcmp(wanted, "nearest") == 0) return host::Filter::Nearest;
    std::fprintf(stderr, "ZO_SCALE=%s: not nearest or bilinear; scaling bilinearly\n", wanted);
    return host::Filter::Bilinear;
  }();
  return filter;
}

// The part `rect` of the screen as an image the host takes; screens in other formats are converted.
host::Image ImageOf(const PixelView& screen, const RECT& rect) {
  host::PixelFormat format;
  switch (screen.format) {
    case Format::R5G6B5:
      format = host::PixelFormat::R5G6B5;
      break;
    case Format::X1R5G5B5:
      format = host::PixelFormat::X1R5G5B5;
      break;
    case Format::X8R8G8B8:
    case Format::A8R8G8B8:
      format = host::PixelFormat::X8R8G8B8;
      break;
    default: {
      static Frame converted;
      CutFrame(screen, rect, &converted);
      return host::Image{converted.pixels.data(), converted.width, converted.height, converted.width * 4,
                         host::PixelFormat::X8R8G8B8};
    }
  }
  const uint8_t* origin = screen.bits + static_cast<ptrdiff_t>(rect.top) * screen.pitch +
                          static_cast<ptrdiff_t>(rect.left) * Info(screen.format).bytes;
  return host::Image{origin, static_cast<int>(rect.right - rect.left),
                     static_cast<int>(rect.bottom - rect.top), screen.pitch, format};
}

std::function<void()>& PresentedCallback() {
  static std::function<void()> callback;
  return callback;
}

// The part of the primary surface last shown, in screen coordinates (the primary is the screen):
// converted into the screen DC's picture only when that is needed.
struct Shown {
  const Surface* primary = nullptr;
  RECT part{};
};

Shown& LastShown() {
  static Shown shown;
  return shown;
}

void PaintLastShown() {
  const Shown shown = LastShown();
  LastShown() = Shown{};
  if (shown.primary == nullptr) return;
  Frame frame;
  CutFrame(shown.primary->View(), shown.part, &frame);
  PaintScreenPicture(frame.pixels.data(), frame.width, frame.height, shown.part.left, shown.part.top);
}

// Full screen shows the whole primary; a window the part under its client area.
void RememberShown(const Surface& primary, HWND window, bool fullScreen) {
  const PixelView view = primary.View();
  RECT part{0, 0, view.width, view.height};
  if (!fullScreen) {
    RECT client;
    POINT origin{0, 0};
    if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin)) return;
    part = RECT{std::max<LONG>(origin.x, 0), std::max<LONG>(origin.y, 0),
                std::min<LONG>(origin.x + client.right, view.width), std::min<LONG>(origin.y + client.bottom, view.height)};
    if (part.left >= part.right || part.top >= part.bottom) return;
  }
  // Another primary's frame was shown before this one: it goes into the picture first.
  if (LastShown().primary != nullptr && LastShown().primary != &primary) PaintLastShown();
  LastShown() = Shown{&primary, part};
  DeferScreenPicture(PaintLastShown);
}

}  // namespace

void PrimaryGoing(const Surface& primary) {
  if (LastShown().primary == &primary) PaintLastShown();
}

const PresentedRecord& LastPresented() {
  return Record();
}

void SetPresentedCallback(std::function<void()> callback) {
  PresentedCallback() = std::move(callback);
}

void Present(host::Host& host, uint64_t window, bool fullScreen, const PixelView& screen) {
  host::Rect area;
  if (!host.GetWindowArea(window, &area) || area.width <= 0 || area.height <= 0) return;
  RECT part, dest;
  if (fullScreen) {
    part = RECT{0, 0, screen.width, screen.height};
    dest = FitInside(screen.width, screen.height, area.width, area.height);
  } else {
    part = RECT{std::max(area.x, 0), std::max(area.y, 0), std::min(area.x + area.width, screen.width),
                std::min(area.y + area.height, screen.height)};
    if (part.left >= part.right || part.top >= part.bottom) return;
    dest = RECT{part.left - area.x, part.top - area.y, part.right - area.x, part.bottom - area.y};
  }
  PresentedRecord& record = Record();
  record.window = window;
  record.shown = fullScreen ? RECT{0, 0, area.width, area.height} : dest;
  ++record.count;
  host.PresentImage(window, ImageOf(screen, part),
                    host::Rect{dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top},
                    fullScreen ? ScaleFilter() : host::Filter::Nearest);
  if (PresentedCallback()) PresentedCallback()();
}

void PresentPrimary(const Surface& primary) {
  DirectDraw* owner = primary.Owner();
  host::Host* host = DisplayHost();
  if (!owner || !host) return;
  HWND window = primary.AttachedClipper() ? primary.AttachedClipper()->Window() : nullptr;
  if (!window) window = owner->Window();
  if (!window) return;
  RememberShown(primary, window, owner->Exclusive());
  Present(*host, static_cast<host::NativeId>(reinterpret_cast<uintptr_t>(window)), owner->Exclusive(),
          primary.View());
}

}  // namespace ddraw
