// present.cpp -- presentation: the primary surface converted, scaled or cut, and handed to the host.
#include "ddraw/present.h"

#include "ddraw/clipper.h"
#include "ddraw/connections.h"
#include "ddraw/directdraw.h"
#include "ddraw/surface.h"

#include "host/host.h"

#include <algorithm>
#include <utility>

namespace ddraw {

namespace {

PresentedRecord& Record() {
  static PresentedRecord record;
  return record;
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
  PresentedRecord& record = Record();
  if (fullScreen) {
    ScaleFrame(screen, area.width, area.height, &record.frame);
    record.dest = RECT{0, 0, area.width, area.height};
  } else {
    const RECT part{std::max(area.x, 0), std::max(area.y, 0), std::min(area.x + area.width, screen.width),
                    std::min(area.y + area.height, screen.height)};
    if (part.left >= part.right || part.top >= part.bottom) return;
    CutFrame(screen, part, &record.frame);
    record.dest = RECT{part.left - area.x, part.top - area.y, part.right - area.x, part.bottom - area.y};
  }
  record.window = window;
  ++record.count;
  const host::Image image{record.frame.pixels.data(), record.frame.width, record.frame.height,
                          record.frame.width * 4};
  host.PresentImage(window, image,
                    host::Rect{record.dest.left, record.dest.top, record.frame.width, record.frame.height});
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
