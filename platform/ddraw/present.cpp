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

}  // namespace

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
  Present(*host, static_cast<host::NativeId>(reinterpret_cast<uintptr_t>(window)), owner->Exclusive(),
          primary.View());
}

}  // namespace ddraw
