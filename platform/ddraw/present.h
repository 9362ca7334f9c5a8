// present.h -- showing the virtual screen (the primary surface) in its window through the host.
#pragma once

#include "ddraw/frame.h"

#include <cstdint>
#include <functional>

// Kept free of host.h, whose method names windows.h would turn into macros.
namespace host {
class Host;
}

namespace ddraw {

class Surface;

// The primary surface changed: show it once in its window (the clipper's, else the cooperative one).
void PresentPrimary(const Surface& primary);
// The primary surface goes: what it showed last stays in the screen DC's picture.
void PrimaryGoing(const Surface& primary);
// One frame to one window: full screen has the host scale the screen into the window's client
// area with its aspect kept (the bars are the window's background); windowed shows the part of
// the desktop-sized screen under the client area.
void Present(host::Host& host, uint64_t window, bool fullScreen, const PixelView& screen);

// The last frame handed to a host: the window, the part of its client area the frame covers
// (all of it in full screen, bars included), and how many frames were handed over.
struct PresentedRecord {
  uint64_t window = 0;
  RECT shown = {};
  unsigned count = 0;
};
const PresentedRecord& LastPresented();
// Called after each frame handed to a host (platform::testing::OnFramePresented).
void SetPresentedCallback(std::function<void()> callback);

}  // namespace ddraw
