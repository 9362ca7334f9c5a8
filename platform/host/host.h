// host.h -- the one narrow interface between the platform and the machine's display.
//
// A host supplies only what needs the real machine: native windows, showing an image in a
// window, native input, the pointer, the screen's size and depth, the vertical blank, and the
// cross-process pieces. Everything with Windows semantics (window rectangles, messages, focus
// rules, virtual-key state) lives in platform/user and never includes a host implementation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// X window id on the x11 host, a synthetic id on the headless host; 0 is "none".
using NativeId = uint64_t;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct WindowSpec {
  NativeId parent = 0;      // 0: a top-level window on the screen; otherwise ours or a foreign window
  Rect area;                // the client area: screen coordinates for top-level, parent's otherwise
  bool decorated = false;   // the desktop puts its frame and caption around it
  bool fullscreen = false;  // covers the whole screen: ask the desktop for full screen
  bool topmost = false;     // stays above other top-level windows
  bool dialog = false;      // a transient dialog or message box of `owner`
  NativeId owner = 0;       // the top-level window a dialog belongs to
  std::string title;        // UTF-8
  std::string className;    // UTF-8; lets another process find the window by class
};

// The pixel layouts a host shows as they are (high bit first).
enum class PixelFormat { X8R8G8B8, R5G6B5, X1R5G5B5 };
int BytesPerPixel(PixelFormat format);

// How a picture is scaled into a place of another size.
enum class Filter { Nearest, Bilinear };

// A picture to show: pixels in `format`, rows `pitch` bytes apart.
struct Image {
  const void* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  PixelFormat format = PixelFormat::X8R8G8B8;
};

enum class EventType {
  KeyDown,       // vk, scancode, extended, alt, repeat, character
  KeyUp,         // vk, scancode, extended, alt
  ButtonDown,    // button, x, y
  ButtonUp,      // button, x, y
  Motion,        // x, y
  Wheel,         // delta (120 per notch, positive away from the user), x, y
  FocusIn,       // the window got the keyboard focus
  FocusOut,      // the window lost it; `otherClient` tells whether focus went to another program
  Moved,         // the desktop moved or resized the window: area (client area, screen coordinates)
  CloseRequest,  // the desktop's close button
  Exposed,       // the window must be drawn again
  Destroyed,     // the native window is gone (for instance a foreign parent took it down)
  PointerOver,   // the window appeared under the pointer, which has not moved: it chooses the cursor
};

struct Event {
  EventType type = EventType::Motion;
  NativeId window = 0;
  uint32_t timeMs = 0;  // the host's event time; 0 when it has none
  // Pointer position in the window's client coordinates.
  int x = 0, y = 0;
  int button = 0;  // 1 left, 2 middle, 3 right
  int delta = 0;
  // Keys, already mapped to Windows virtual-key codes by the host.
  unsigned vk = 0;
  unsigned scancode = 0;
  bool extended = false;
  bool alt = false;
  bool repeat = false;
  char32_t character = 0;  // the character the key types with the current modifiers, 0 if none
  bool otherClient = false;
  Rect area;
};

class Host {
 public:
  virtual ~Host() = default;
  virtual const char* Name() const = 0;
  // The login session this process runs in, as a name of letters, digits and ._- only: the same
  // for every process on the same display, different for different displays.
  virtual std::string SessionName() = 0;

  // The screen.
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;
  virtual int ScreenDepth() = 0;
  virtual int RefreshRate() = 0;
  // The monitor that a full-screen window covers (the primary one), in screen coordinates; the
  // whole screen when there is one monitor.
  virtual Rect PrimaryMonitor() = 0;

  // Our own windows. CreateWindow gives 0 on failure. New windows start hidden. (The name is
  // in parentheses because <windows.h> defines CreateWindow as a macro.)
  virtual NativeId(CreateWindow)(const WindowSpec& request) = 0;
  virtual void DestroyWindow(NativeId window) = 0;
  virtual void ShowWindow(NativeId window, bool visible) = 0;
  virtual void SetArea(NativeId window, const Rect& area) = 0;
  virtual void SetTitle(NativeId window, const std::string& title) = 0;
  virtual void SetTopmost(NativeId window, bool topmost) = 0;
  virtual void Minimize(NativeId window) = 0;
  // Raise the window and give it the keyboard focus.
  virtual void Activate(NativeId window) = 0;
  // Show `image` scaled into `dest` (client coordinates of the window) by `filter`; the rest of
  // the client area shows the window's background (black). The host scales; the caller's
  // pixels are no longer needed once this returns.
  virtual void PresentImage(NativeId window, const Image& image, const Rect& dest, Filter filter) = 0;

  // Any window of the display, ours or another process's.
  virtual bool WindowExists(NativeId window) = 0;
  // The client area in screen coordinates.
  virtual bool GetWindowArea(NativeId window, Rect* area) = 0;
  // The topmost window among `window` and its siblings, 0 when `window` does not exist.
  virtual NativeId FirstSibling(NativeId window) = 0;
  // A top-level window of any process by class and title (UTF-8, empty matches any).
  virtual NativeId FindTopLevel(const std::string& className, const std::string& title) = 0;
  // Raise and focus a window of any process; false when that is impossible.
  virtual bool BringToFront(NativeId window) = 0;
  // Report Destroyed when this foreign window goes away.
  virtual void WatchForeignWindow(NativeId window) = 0;

  // The pointer, in screen coordinates.
  virtual void SetCursorVisible(NativeId window, bool visible) = 0;
  virtual bool GetPointer(int* x, int* y) = 0;
  virtual bool WarpPointer(int x, int y) = 0;
  // Keep the pointer inside `area`, or free it when `area` is null.
  virtual void ConfinePointer(const Rect* area) = 0;
  virtual void Beep() = 0;

  // Events: PollEvents appends what has arrived and never blocks. EventFd is a descriptor that
  // becomes readable when events may be waiting (-1 when the host has none).
  virtual void PollEvents(std::vector<Event>* out) = 0;
  virtual int EventFd() = 0;

  // Block until the next vertical blank of the display the window is on.
  virtual void WaitVerticalBlank(NativeId window) = 0;
};

// The host of this process: chosen on first use. ZO_HOST=headless|x11 overrides; otherwise x11
// when $DISPLAY opens, else headless.
Host& Current();

Host* CreateHeadlessHost();
// Null when no display can be opened.
Host* CreateX11Host();

}  // namespace host
