// vblank.cpp -- waits for a window's vertical blank: the Present extension's, else a clock at the refresh
// rate.
#include "host/x11/vblank.h"

#include <X11/Xlib-xcb.h>
#include <poll.h>
#include <xcb/present.h>

#include <cstdlib>
#include <thread>

namespace x11host {

VerticalBlank::VerticalBlank(Display* display, int refreshRate)
    : display_(display),
      framePeriod_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::seconds(1)) /
                   refreshRate),
      frameEpoch_(std::chrono::steady_clock::now()) {
  xcb_connection_t* connection = XGetXCBConnection(display_);
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_present_id);
  if (extension == nullptr || !extension->present) return;
  xcb_present_query_version_reply_t* version =
      xcb_present_query_version_reply(connection, xcb_present_query_version(connection, 1, 0), nullptr);
  if (version == nullptr) return;
  free(version);
  connection_ = connection;
}

VerticalBlank::~VerticalBlank() {
  for (auto& [window, listener] : listeners_) xcb_unregister_for_special_event(connection_, listener.queue);
}

void VerticalBlank::Forget(Window window) {
  auto it = listeners_.find(window);
  if (it == listeners_.end()) return;
  xcb_unregister_for_special_event(connection_, it->second.queue);
  listeners_.erase(it);
}

VerticalBlank::Listener* VerticalBlank::ListenerFor(Window window) {
  auto it = listeners_.find(window);
  if (it != listeners_.end()) return &it->second;
  Listener listener;
  listener.eventId = xcb_generate_id(connection_);
  listener.queue = xcb_register_for_special_xge(connection_, &xcb_present_id, listener.eventId, nullptr);
  if (listener.queue == nullptr) return nullptr;
  xcb_present_select_input(connection_, listener.eventId, window, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
  return &listeners_.emplace(window, listener).first->second;
}

void VerticalBlank::Wait(Window window) {
  XFlush(display_);
  if (connection_ == nullptr || window == 0) return WaitForClock();
  if (!WaitForPresent(window)) WaitForClock();
  // Reading the connection for our events may have taken in others: hand them to Xlib's queue,
  // where the host's wake-up finds them.
  XEventsQueued(display_, QueuedAfterReading);
}

// True once the server has reported the blank after now; false when it did not within two frames.
bool VerticalBlank::WaitForPresent(Window window) {
  Listener* listener = ListenerFor(window);
  if (listener == nullptr) return false;
  const uint32_t serial = ++serial_;
  // The blank after the last one seen; a target already past answers at once, so a frame that
  // took longer than a period is not held back a further one. Before any blank was seen:
  // divisor 1, remainder 0, the first frame counter value after the current one.
  if (listener->lastMsc != 0)
    xcb_present_notify_msc(connection_, window, serial, listener->lastMsc + 1, 0, 0);
  else
    xcb_present_notify_msc(connection_, window, serial, 0, 1, 0);
  xcb_flush(connection_);
  const auto deadline = std::chrono::steady_clock::now() + 2 * framePeriod_;
  const int fd = xcb_get_file_descriptor(connection_);
  while (!xcb_connection_has_error(connection_)) {
    while (xcb_generic_event_t* event = xcb_poll_for_special_event(connection_, listener->queue)) {
      const auto* complete = reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
      // Answers to earlier waits that gave up arrive late; they are not this blank.
      const bool ours = complete->event_type == XCB_PRESENT_EVENT_COMPLETE_NOTIFY &&
                        complete->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC && complete->serial == serial;
      const uint64_t msc = complete->msc;
      free(event);
      if (ours) {
        listener->lastMsc = msc;
        frameEpoch_ = std::chrono::steady_clock::now();
        return true;
      }
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd readable{fd, POLLIN, 0};
    poll(&readable, 1, static_cast<int>(left.count()));
  }
  return false;
}

// In step with a fixed epoch (the last blank the server reported), at the display's rate.
void VerticalBlank::WaitForClock() {
  const auto now = std::chrono::steady_clock::now();
  const auto ticks = (now - frameEpoch_) / framePeriod_ + 1;
  std::this_thread::sleep_until(frameEpoch_ + ticks * framePeriod_);
}

}  // namespace x11host
