// errors.cpp -- X protocol and connection errors are recorded, never fatal.
#include "host/x11/errors.h"

#include <map>
#include <mutex>

namespace x11host {
namespace {

struct Connection {
  bool* lost = nullptr;
  unsigned long lastFailedSerial = 0;
  bool anyFailed = false;
};

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::map<Display*, Connection>& Connections() {
  static std::map<Display*, Connection> connections;
  return connections;
}

// Xlib's default handlers end the process; a vanished foreign window is an ordinary event here.
int RecordError(Display* display, XErrorEvent* error) {
  std::lock_guard<std::mutex> guard(Lock());
  auto it = Connections().find(display);
  if (it != Connections().end()) {
    it->second.lastFailedSerial = error->serial;
    it->second.anyFailed = true;
  }
  return 0;
}

int IgnoreIoError(Display*) {
  return 0;
}

void MarkLost(Display*, void* lost) {
  *static_cast<bool*>(lost) = true;
}

}  // namespace

void GuardConnection(Display* display, bool* lost) {
  {
    std::lock_guard<std::mutex> guard(Lock());
    Connections()[display] = Connection{lost};
  }
  XSetErrorHandler(RecordError);
  XSetIOErrorHandler(IgnoreIoError);
  // Returning from the exit handler leaves the display marked dead instead of exiting.
  XSetIOErrorExitHandler(display, MarkLost, lost);
}

void ForgetConnection(Display* display) {
  std::lock_guard<std::mutex> guard(Lock());
  Connections().erase(display);
}

ErrorTrap::ErrorTrap(Display* display) : display_(display), first_(NextRequest(display)) {}

bool ErrorTrap::Failed() {
  XSync(display_, False);
  std::lock_guard<std::mutex> guard(Lock());
  auto it = Connections().find(display_);
  if (it == Connections().end() || *it->second.lost) return true;
  return it->second.anyFailed && it->second.lastFailedSerial >= first_;
}

}  // namespace x11host
