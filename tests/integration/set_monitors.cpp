// set_monitors.cpp -- gives the display's screen several XRandR monitors, as a machine with more
// than one monitor has them, for tests and for a person at a shell (an Xvfb has only one).
//
//   set_monitors WIDTHxHEIGHT+X+Y[*] ...
//
// The monitor marked * is the primary one. The first monitor takes the screen's first output, so
// the monitor that covered the whole screen goes. Exits 0 once the server has them, 1 when it
// refuses, 2 on bad use.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <string>

namespace {

int failed = 0;
int OnError(Display*, XErrorEvent*) {
  failed = 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: set_monitors WIDTHxHEIGHT+X+Y[*] ...\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "set_monitors: cannot open the display\n");
    return 1;
  }
  Window root = DefaultRootWindow(display);
  XRRScreenResources* resources = XRRGetScreenResources(display, root);
  RROutput first = resources != nullptr && resources->noutput > 0 ? resources->outputs[0] : None;
  XSetErrorHandler(OnError);
  for (int i = 1; i < argc; ++i) {
    int width = 0, height = 0, x = 0, y = 0, used = 0;
    if (std::sscanf(argv[i], "%dx%d+%d+%d%n", &width, &height, &x, &y, &used) != 4 || width <= 0 ||
        height <= 0 || (argv[i][used] != '\0' && std::string(argv[i] + used) != "*")) {
      std::fprintf(stderr, "set_monitors: \"%s\" is no WIDTHxHEIGHT+X+Y[*]\n", argv[i]);
      return 2;
    }
    std::string name = "monitor-" + std::to_string(i);
    XRRMonitorInfo* monitor = XRRAllocateMonitor(display, i == 1 && first != None ? 1 : 0);
    monitor->name = XInternAtom(display, name.c_str(), False);
    monitor->primary = argv[i][used] == '*';
    monitor->automatic = False;
    monitor->x = x;
    monitor->y = y;
    monitor->width = width;
    monitor->height = height;
    // About 96 dots to the inch.
    monitor->mwidth = width * 254 / 960;
    monitor->mheight = height * 254 / 960;
    if (monitor->noutput > 0) monitor->outputs[0] = first;
    XRRSetMonitor(display, root, monitor);
    XRRFreeMonitors(monitor);
  }
  XSync(display, False);
  if (resources != nullptr) XRRFreeScreenResources(resources);
  XCloseDisplay(display);
  if (failed) std::fprintf(stderr, "set_monitors: the server refused the monitors\n");
  return failed;
}
