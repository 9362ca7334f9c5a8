// preview_host.cpp -- stands in for a screensaver host: a window with a preview window inside it.
//
//   preview_host [--report] [WIDTH HEIGHT]
//
// Shows a top-level window with one child, the preview window, of WIDTH x HEIGHT (152 x 112 when
// not given) and prints the child's decimal id on a line of its own. Then it reads commands, one a
// line, from standard input:
//   destroy child   the preview window goes; the top-level window stays ("child destroyed")
//   destroy         everything goes and the host exits
// SIGTERM, SIGINT and the desktop's close (WM_DELETE_WINDOW) do the same as "destroy"; the end of
// standard input only ends the commands. With --report, the keys, buttons and pointer moves that
// reach the preview window are printed as "key KEYSYM", "button N X Y" and "motion X Y".
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kMargin = 20;
int signalPipe[2] = {-1, -1};

void OnSignal(int) {
  char byte = 1;
  ssize_t ignored = write(signalPipe[1], &byte, 1);
  (void)ignored;
}

bool ParseSize(const char* text, int* value) {
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || n < 1 || n > 4096) return false;
  *value = static_cast<int>(n);
  return true;
}

void SetNames(Display* display, Window window, const char* instance, const char* className,
              const char* title) {
  XClassHint hint;
  hint.res_name = const_cast<char*>(instance);
  hint.res_class = const_cast<char*>(className);
  XSetClassHint(display, window, &hint);
  XStoreName(display, window, title);
}

void Say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void Report(const XEvent& event) {
  char line[160];
  switch (event.type) {
    case KeyPress: {
      XKeyEvent key = event.xkey;
      KeySym sym = XLookupKeysym(&key, 0);
      const char* name = XKeysymToString(sym);
      std::snprintf(line, sizeof line, "key %s", name != nullptr ? name : "NoSymbol");
      break;
    }
    case ButtonPress:
      std::snprintf(line, sizeof line, "button %u %d %d", event.xbutton.button, event.xbutton.x,
                    event.xbutton.y);
      break;
    case MotionNotify:
      std::snprintf(line, sizeof line, "motion %d %d", event.xmotion.x, event.xmotion.y);
      break;
    default:
      return;
  }
  Say(line);
}

// Handles events and commands until it is time for everything to go.
void Serve(Display* display, Window top, Window child, bool report) {
  Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  bool childAlive = true, commands = true;
  std::string pending;
  for (;;) {
    pollfd fds[3] = {{ConnectionNumber(display), POLLIN, 0},
                     {signalPipe[0], POLLIN, 0},
                     {commands ? STDIN_FILENO : -1, POLLIN, 0}};
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == ClientMessage && event.xclient.window == top &&
          event.xclient.message_type == protocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
        return;
      if (event.type == DestroyNotify && event.xdestroywindow.window == child) childAlive = false;
      if (report && event.xany.window == child) Report(event);
    }
    if (poll(fds, 3, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    if (fds[2].revents != 0) {
      char buffer[256];
      ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n <= 0) {
        commands = false;
        continue;
      }
      pending.append(buffer, static_cast<size_t>(n));
      for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        std::string command = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (command == "destroy") return;
        if (command == "destroy child") {
          if (childAlive) XDestroyWindow(display, child);
          childAlive = false;
          XSync(display, False);
          Say("child destroyed");
        } else {
          std::fprintf(stderr, "preview_host: unknown command \"%s\"\n", command.c_str());
        }
      }
      // A line longer than any command is not one.
      if (pending.size() > 64) pending.clear();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool report = false;
  int width = 152, height = 112;
  int arg = 1;
  if (arg < argc && std::strcmp(argv[arg], "--report") == 0) {
    report = true;
    ++arg;
  }
  if (argc - arg == 2) {
    if (!ParseSize(argv[arg], &width) || !ParseSize(argv[arg + 1], &height)) {
      std::fprintf(stderr, "preview_host: a size is 1 to 4096 pixels\n");
      return 2;
    }
  } else if (argc != arg) {
    std::fprintf(stderr, "usage: preview_host [--report] [WIDTH HEIGHT]\n");
    return 2;
  }

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "preview_host: cannot open the display\n");
    return 1;
  }
  if (pipe(signalPipe) != 0) return 1;
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);

  int screen = DefaultScreen(display);
  Window root = RootWindow(display, screen);
  Window top = XCreateSimpleWindow(display, root, 100, 100, width + 2 * kMargin, height + 2 * kMargin, 0,
                                   BlackPixel(display, screen), WhitePixel(display, screen));
  Window child = XCreateSimpleWindow(display, top, kMargin, kMargin, width, height, 0,
                                     BlackPixel(display, screen), BlackPixel(display, screen));
  SetNames(display, top, "preview_host", "PreviewHost", "Preview host");
  SetNames(display, child, "preview", "PreviewHost", "Preview");
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, top, &deleteWindow, 1);
  XSelectInput(display, top, StructureNotifyMask);
  long childMask = StructureNotifyMask;
  if (report) childMask |= KeyPressMask | ButtonPressMask | PointerMotionMask;
  XSelectInput(display, child, childMask);
  XMapWindow(display, child);
  XMapWindow(display, top);

  // The id is only worth printing once the preview window can be seen (and so has its size).
  for (bool childMapped = false, topMapped = false; !childMapped || !topMapped;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) {
      childMapped = childMapped || event.xmap.window == child;
      topMapped = topMapped || event.xmap.window == top;
    }
  }
  Say(std::to_string(child));

  Serve(display, top, child, report);

  XDestroyWindow(display, top);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
