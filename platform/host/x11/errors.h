// errors.h -- X protocol and connection errors are recorded, never fatal.
#pragma once

#include <X11/Xlib.h>

namespace x11host {

// Makes X errors harmless for `display` (they are only recorded) and sets `*lost` when the
// connection to the server breaks, after which Xlib calls on it return at once.
void GuardConnection(Display* display, bool* lost);
// Forgets `display` before it is closed.
void ForgetConnection(Display* display);

// Catches the errors of the requests sent while it lives.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  // Waits until the server has handled everything sent so far; true when any of it failed.
  bool Failed();

 private:
  Display* display_;
  unsigned long first_;
};

}  // namespace x11host
