// testing.cpp -- the headless-display hooks of platform/testing.h: the desktop as a test drives it.
#include "testing.h"

#include <cstdio>
#include <cstdlib>

#include "host/headless/headless_host.h"

namespace platform::testing {
namespace {

// Lets a test act as the user and the desktop by passing its calls on to the headless host. Window
// handles are turned into host ids on the way in and back into handles on the way out, and host
// rectangles become RECTs. The hooks keep no state of their own: each one asks for the host again.
// A process served by another host is aborted at its first hook, with a message on stderr.
host::HeadlessHost& Desktop() {
  host::HeadlessHost* headless = host::Headless();
  if (headless == nullptr) {
    std::fprintf(stderr, "platform::testing: the headless display hooks need ZO_HOST=headless\n");
    std::abort();
  }
  return *headless;
}

// A window handle is the host's id in pointer form, so no lookup table is needed. A null handle
// becomes 0, the id that means "none", and Hwnd turns 0 back into null.
host::NativeId Native(HWND window) {
  return reinterpret_cast<uintptr_t>(window);
}

HWND Hwnd(host::NativeId id) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(id));
}

}  // namespace

void SetScreenSize(int width, int height) {
  Desktop().SetScreenSize(width, height);
}
void SetScreenDepth(int bitsPerPixel) {
  Desktop().SetScreenDepth(bitsPerPixel);
}

// Input hooks stamp the event with the current timeGetTime value, so a test controls the order of
// its events but does not pass their times.
void InjectKey(HWND window, unsigned vk, bool down, bool alt) {
  Desktop().InjectKey(Native(window), vk, down, alt, timeGetTime());
}
void InjectMouseMove(HWND window, int x, int y) {
  Desktop().InjectMouseMove(Native(window), x, y, timeGetTime());
}
void InjectButton(HWND window, int button, bool down, int x, int y) {
  Desktop().InjectButton(Native(window), button, down, x, y, timeGetTime());
}
void InjectWheel(HWND window, int delta, int x, int y) {
  Desktop().InjectWheel(Native(window), delta, x, y, timeGetTime());
}
void InjectActivation(HWND window, bool active) {
  Desktop().InjectActivation(Native(window), active);
}
void InjectCloseRequest(HWND window) {
  Desktop().InjectCloseRequest(Native(window));
}

// A null `parent` reaches the host as id 0.
HWND CreateForeignWindow(int x, int y, int width, int height, HWND parent) {
  return Hwnd(Desktop().CreateForeignWindow(host::Rect{x, y, width, height}, Native(parent)));
}
void DestroyForeignWindow(HWND window) {
  Desktop().DestroyForeignWindow(Native(window));
}

POINT PointerPosition() {
  int x, y;
  Desktop().PointerPosition(&x, &y);
  return POINT{x, y};
}
// `area` may be null when only the answer matters, and it is left untouched when the pointer is
// free. The host gives a width and height, while RECT wants the far edges: x 10 and width 100 give
// right 110.
bool PointerConfined(RECT* area) {
  host::Rect r;
  if (!Desktop().PointerConfined(&r)) return false;
  if (area != nullptr) *area = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
  return true;
}
bool CursorHiddenOver(HWND window) {
  return Desktop().CursorHiddenOver(Native(window));
}
std::vector<HWND> VisibleWindows() {
  std::vector<HWND> out;
  for (host::NativeId id : Desktop().VisibleWindows()) out.push_back(Hwnd(id));
  return out;
}
HWND ForegroundWindow() {
  return Hwnd(Desktop().ForegroundWindow());
}
bool IsTopmost(HWND window) {
  return Desktop().IsTopmost(Native(window));
}

// The composited window is the frame, so `dest` covers it exactly from (0, 0). On false, `frame`
// keeps its old contents.
bool CaptureWindow(HWND window, PresentedFrame* frame) {
  auto shown = Desktop().Composite(Native(window));
  if (!shown) return false;
  frame->window = window;
  frame->dest = RECT{0, 0, shown->width, shown->height};
  frame->width = shown->width;
  frame->height = shown->height;
  frame->pixels = std::move(shown->pixels);
  return true;
}

// Unlike in CaptureWindow, `dest` is the place the image was given in the window, while `width`
// and `height` come from the image itself, so the two sizes can differ.
bool ShownImage(HWND window, PresentedFrame* frame) {
  auto shown = Desktop().LastPresented(Native(window));
  if (!shown) return false;
  frame->window = window;
  frame->dest = RECT{shown->dest.x, shown->dest.y, shown->dest.x + shown->dest.width,
                     shown->dest.y + shown->dest.height};
  frame->width = shown->width;
  frame->height = shown->height;
  // The pixels are moved, not copied, so `shown` must not be read for them after this.
  frame->pixels = std::move(shown->pixels);
  return true;
}

}  // namespace platform::testing
