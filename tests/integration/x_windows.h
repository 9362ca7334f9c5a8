// x_windows.h -- Xlib look-ups over any client's windows, shared by xquery and the test driver.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

namespace xw {

// A connection to $DISPLAY. X errors (a window that vanished between two requests) are recorded,
// never fatal: every look-up below answers "not there" instead.
class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool Opened() const { return display_ != nullptr; }
  ::Display* display() const { return display_; }
  Window Root() const;
  int ScreenWidth() const;
  int ScreenHeight() const;

 private:
  ::Display* display_ = nullptr;
};

// A decimal or 0x-hexadecimal window id that fits an X resource id; false for anything else.
bool ParseWindowId(const std::string& text, Window* window);

bool Exists(::Display* display, Window window);
// Mapped by its client (it may still be hidden by an unmapped ancestor).
bool Mapped(::Display* display, Window window);
// Mapped, and every ancestor mapped too.
bool Viewable(::Display* display, Window window);

struct Geometry {
  int x = 0, y = 0;  // of the outer corner, relative to the parent
  int width = 0, height = 0;
  int rootX = 0, rootY = 0;  // the same corner on the screen
};
std::optional<Geometry> GeometryOf(::Display* display, Window window);
// 0 when the window does not exist (or is the root).
Window ParentOf(::Display* display, Window window);
// Children bottom to top.
std::vector<Window> ChildrenOf(::Display* display, Window window);

// WM_CLASS parts and the title (_NET_WM_NAME, else WM_NAME); empty when not set.
std::string ClassOf(::Display* display, Window window);
std::string InstanceOf(::Display* display, Window window);
std::string TitleOf(::Display* display, Window window);
// Whether WM_PROTOCOLS lists WM_DELETE_WINDOW.
bool TakesDeleteWindow(::Display* display, Window window);

// Every window of the tree (children after their parent, siblings bottom to top) whose WM_CLASS
// class or instance is `className` and whose title is `title`; an empty text matches anything.
std::vector<Window> Find(::Display* display, const std::string& className, const std::string& title);

// The focus window as X reports it: None (0), PointerRoot (1) or a window.
Window FocusWindow(::Display* display);
// The focus is this window or one inside it.
bool HasFocus(::Display* display, Window window);
// The ancestor of `window` that is a child of the root (the window itself when it is one).
Window TopLevelOf(::Display* display, Window window);
// Viewable children of the root, bottom to top.
std::vector<Window> ViewableTopLevels(::Display* display);
// The window's top-level is the highest viewable one.
bool OnTop(::Display* display, Window window);

// Pixels of the pointer's picture as the server shows it now (XFixes) that are not fully
// transparent; -1 when the server cannot tell.
int VisibleCursorPixels(::Display* display);

// Pixels of the window's rectangle (in its coordinates) that are not black, every second row and
// column; -1 when it cannot be read.
long LitPixels(::Display* display, Window window, int x, int y, int width, int height);

}  // namespace xw
