// testing.cpp -- the DirectDraw door of platform/testing.h: loss, refused modes, desktop, failures, frames.
#include "testing.h"

#include "ddraw/display.h"
#include "ddraw/injection.h"
#include "ddraw/present.h"
#include "host/headless/headless_host.h"

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace ddraw {

namespace {

// A failure waiting for its turn; the entry is used up when it fires.
struct PlannedFailure {
  std::string call;
  int callsLeft;  // this many more calls go through, then the next one fails
  HRESULT result;
};

// Everything the test functions below have planned, read back by the four queries that follow.
struct Injections {
  std::vector<PlannedFailure> failures;
  // Zero means that no surface creation is to fail.
  DWORD failingCaps = 0;
  HRESULT capsResult = DD_OK;
  std::vector<std::tuple<DWORD, DWORD, DWORD>> refusedModes;
  bool desktop = false;
  int desktopWidth = 0, desktopHeight = 0, desktopDepth = 0;
};

// A function-local static, so it is built on first use whichever caller comes first.
Injections& I() {
  static Injections injections;
  return injections;
}

}  // namespace

// Walks the plans in order. A matching plan with calls left is counted down and the search goes
// on, so several plans for one call count together. The first one already at zero is erased and
// its result returned; plans behind it do not count that call.
HRESULT InjectedFailure(const char* call) {
  std::vector<PlannedFailure>& failures = I().failures;
  for (size_t i = 0; i < failures.size(); ++i) {
    if (failures[i].call != call) continue;
    if (failures[i].callsLeft-- > 0) continue;
    const HRESULT result = failures[i].result;
    failures.erase(failures.begin() + static_cast<ptrdiff_t>(i));
    return result;
  }
  return S_OK;
}

HRESULT InjectedSurfaceFailure(const DDSCAPS2& caps) {
  // All the planned bits must be present in the request; additional bits do not prevent the match.
  if (I().failingCaps && (caps.dwCaps & I().failingCaps) == I().failingCaps) return I().capsResult;
  return S_OK;
}

bool ModeRefused(DWORD width, DWORD height, DWORD bitsPerPixel) {
  for (const auto& [w, h, bpp] : I().refusedModes)
    if (w == width && h == height && bpp == bitsPerPixel) return true;
  return false;
}

bool DesktopOverride(int* width, int* height, int* bitsPerPixel) {
  if (!I().desktop) return false;
  *width = I().desktopWidth;
  *height = I().desktopHeight;
  *bitsPerPixel = I().desktopDepth;
  return true;
}

}  // namespace ddraw

namespace platform::testing {

void LoseAllSurfaces() {
  ddraw::LoseAllSurfaces();
}

void RefuseDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) {
  ddraw::I().refusedModes.emplace_back(width, height, bitsPerPixel);
}

bool SetDesktopMode(int width, int height, int bitsPerPixel) {
  // A refused size or depth leaves an earlier override as it was.
  if (width <= 0 || height <= 0 || (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32))
    return false;
  ddraw::I().desktop = true;
  ddraw::I().desktopWidth = width;
  ddraw::I().desktopHeight = height;
  ddraw::I().desktopDepth = bitsPerPixel;
  return true;
}

void FailDirectDrawCall(const std::string& call, int nth, HRESULT result) {
  // Stores the calls to let through: nth 3 becomes 2, so two calls pass and the third fails. One
  // or less fails the very next call.
  ddraw::I().failures.push_back(ddraw::PlannedFailure{call, nth > 1 ? nth - 1 : 0, result});
}

void FailSurfacesWithCaps(DWORD caps, HRESULT result) {
  ddraw::I().failingCaps = caps;
  ddraw::I().capsResult = result;
}

// The frame as the window showed it: the host keeps the picture, scaled only here.
bool LastPresentedFrame(PresentedFrame* frame) {
  const ddraw::PresentedRecord& record = ddraw::LastPresented();
  host::HeadlessHost* desktop = host::Headless();
  // Each failing exit comes before the first write to the frame, so the caller's record stays
  // untouched.
  if (record.count == 0 || desktop == nullptr) return false;
  const RECT& r = record.shown;
  auto shown =
      desktop->ShownOver(record.window, host::Rect{r.left, r.top, r.right - r.left, r.bottom - r.top});
  if (!shown) return false;
  frame->window = reinterpret_cast<HWND>(static_cast<uintptr_t>(record.window));
  frame->dest = r;
  frame->width = shown->width;
  frame->height = shown->height;
  frame->pixels = std::move(shown->pixels);
  return true;
}

unsigned PresentedFrameCount() {
  return ddraw::LastPresented().count;
}

void OnFramePresented(std::function<void()> callback) {
  ddraw::SetPresentedCallback(std::move(callback));
}

}  // namespace platform::testing
