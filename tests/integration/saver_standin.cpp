// saver_standin.cpp -- stands in for the program in the launcher's tests: says how it was started
// and which window it would draw in, then runs like the saver until a signal or its window's end.
//
//   saver_standin /p WINDOW_ID [WORD...] | /s [WORD...] | ...
//
// Prints, one a line: "pid PID", "args ARG1 ARG2 ..." and, for /p, "window ID first FIRST WIDTH
// HEIGHT": FIRST is the top window among ID and its siblings (what GetWindow (ID, GW_HWNDFIRST)
// gives the program), WIDTH x HEIGHT its size ("window ID none" when ID names no window). Then:
//   SIGTERM, SIGINT, SIGHUP   exit with the signal's number, so a test sees which one came
//   the end of FIRST          exit 0, as the program does; not with STANDIN_IGNORE_WINDOW set
// STANDIN_EXIT=N exits with N right after the report.
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "x_windows.h"

namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int signal) {
  unsigned char byte = static_cast<unsigned char>(signal);
  ssize_t ignored = write(signalPipe[1], &byte, 1);
  (void)ignored;
}

void Say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The window the program would draw in, reported; None when there is none.
Window Report(::Display* display, const char* id) {
  Window window = None;
  if (!xw::ParseWindowId(id, &window) || !xw::Exists(display, window)) {
    Say(std::string("window ") + id + " none");
    return None;
  }
  std::vector<Window> siblings = xw::ChildrenOf(display, xw::ParentOf(display, window));
  Window first = siblings.empty() ? window : siblings.back();
  std::optional<xw::Geometry> g = xw::GeometryOf(display, first);
  Say("window " + std::to_string(window) + " first " + std::to_string(first) + " " +
      std::to_string(g ? g->width : 0) + " " + std::to_string(g ? g->height : 0));
  return first;
}

}  // namespace

int main(int argc, char** argv) {
  if (pipe(signalPipe) != 0) return 100;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, OnSignal);
  Say("pid " + std::to_string(getpid()));
  std::string args = "args";
  for (int i = 1; i < argc; ++i) args += std::string(" ") + argv[i];
  Say(args);

  xw::Connection x;
  Window watched = None;
  if (argc >= 3 && std::strcmp(argv[1], "/p") == 0 && x.Opened()) {
    watched = Report(x.display(), argv[2]);
    if (watched != None && std::getenv("STANDIN_IGNORE_WINDOW") == nullptr) {
      XSelectInput(x.display(), watched, StructureNotifyMask);
      XSync(x.display(), False);
      if (!xw::Exists(x.display(), watched)) return 0;
    }
  }
  if (const char* code = std::getenv("STANDIN_EXIT")) return std::atoi(code);

  for (;;) {
    if (x.Opened()) {
      while (XPending(x.display()) > 0) {
        XEvent event;
        XNextEvent(x.display(), &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == watched) return 0;
      }
    }
    pollfd fds[2] = {{signalPipe[0], POLLIN, 0},
                     {x.Opened() ? ConnectionNumber(x.display()) : -1, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    unsigned char signal = 0;
    if ((fds[0].revents & POLLIN) != 0 && read(signalPipe[0], &signal, 1) == 1) return signal;
  }
}
