// vblank.h -- waits for a window's vertical blank: the Present extension's, else a clock at the refresh rate.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <map>

struct xcb_connection_t;
struct xcb_special_event;

namespace x11host {

class VerticalBlank {
 public:
  VerticalBlank(Display* display, int refreshRate);
  ~VerticalBlank();
  VerticalBlank(const VerticalBlank&) = delete;
  VerticalBlank& operator=(const VerticalBlank&) = delete;

  // Blocks until the next vertical blank of the display `window` is on (0: paced by the clock):
  // the one after the last blank seen, by number, so work done since then does not make a blank
  // be skipped. Never longer than a few frame periods, whatever the server does. The caller
  // passes only windows that the server shows.
  void Wait(Window window);
  // Drops what was kept for `window`, which the server no longer has (or soon will not).
  void Forget(Window window);

 private:
  struct Listener {
    uint32_t eventId = 0;
    xcb_special_event* queue = nullptr;  // its events, kept apart from the connection's own queue
    uint64_t lastMsc = 0;                // the frame counter at the last blank seen; 0: none yet
  };

  Listener* ListenerFor(Window window);
  bool WaitForPresent(Window window);
  void WaitForClock();

  Display* display_;
  xcb_connection_t* connection_ = nullptr;  // null without the Present extension
  uint32_t serial_ = 0;
  std::map<Window, Listener> listeners_;
  std::chrono::steady_clock::duration framePeriod_;
  std::chrono::steady_clock::time_point frameEpoch_;
};

}  // namespace x11host
