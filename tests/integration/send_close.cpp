// send_close.cpp -- the desktop's close button for any window: sends it WM_DELETE_WINDOW.
//
//   send_close WINDOW_ID    (decimal, or hexadecimal with 0x)
//
// Exits 0 when the message went out, 1 when there is no such window, 3 when the window does not
// take WM_DELETE_WINDOW (a desktop would not send it then), 2 on a bad argument.
#include <X11/Xlib.h>

#include <cstdio>

#include "x_windows.h"

int main(int argc, char** argv) {
  Window window = None;
  if (argc != 2 || !xw::ParseWindowId(argv[1], &window)) {
    std::fprintf(stderr, "usage: send_close WINDOW_ID\n");
    return 2;
  }
  xw::Connection x;
  if (!x.Opened()) {
    std::fprintf(stderr, "send_close: cannot open the display\n");
    return 1;
  }
  if (!xw::Exists(x.display(), window)) {
    std::fprintf(stderr, "send_close: no window %s\n", argv[1]);
    return 1;
  }
  if (!xw::TakesDeleteWindow(x.display(), window)) {
    std::fprintf(stderr, "send_close: window %s does not take WM_DELETE_WINDOW\n", argv[1]);
    return 3;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x.display(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x.display(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x.display(), window, False, NoEventMask, &event);
  XSync(x.display(), False);
  return 0;
}
