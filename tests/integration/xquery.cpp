// xquery.cpp -- prints facts about the windows of the display, for tests and for a person at a shell.
//
//   xquery find [--class NAME] [--title TEXT]   ids of the matching windows (WM_CLASS class or
//                                               instance, exact title), one a line
//   xquery info WINDOW_ID                       key=value lines: exists, mapped, viewable, parent,
//                                               x, y, root_x, root_y, width, height, class,
//                                               instance, title, focused, on_top, takes_close
//   xquery focus                                the focus window (0 none, 1 pointer root)
//   xquery stack                                viewable top-level windows, bottom to top
//   xquery cursor                               pixels of the pointer's picture that show
//   xquery lit X Y WIDTH HEIGHT                 pixels of the screen's rectangle that are not
//                                               black (every second row and column)
//
// Exits 0 on an answer, 1 when find finds nothing or info's window does not exist, 2 on bad use.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "x_windows.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: xquery find [--class NAME] [--title TEXT]\n"
               "       xquery info WINDOW_ID\n"
               "       xquery focus\n"
               "       xquery stack\n"
               "       xquery cursor\n"
               "       xquery lit X Y WIDTH HEIGHT\n");
  return 2;
}

int Find(::Display* display, int argc, char** argv) {
  std::string className, title;
  for (int i = 2; i < argc; i += 2) {
    if (i + 1 >= argc) return Usage();
    if (std::strcmp(argv[i], "--class") == 0)
      className = argv[i + 1];
    else if (std::strcmp(argv[i], "--title") == 0)
      title = argv[i + 1];
    else
      return Usage();
  }
  std::vector<Window> found = xw::Find(display, className, title);
  for (Window w : found) std::printf("%lu\n", w);
  return found.empty() ? 1 : 0;
}

int Info(::Display* display, const char* id) {
  Window window = None;
  if (!xw::ParseWindowId(id, &window)) return Usage();
  std::optional<xw::Geometry> g = xw::GeometryOf(display, window);
  if (!g) {
    std::printf("exists=0\n");
    return 1;
  }
  std::printf("exists=1\nmapped=%d\nviewable=%d\nparent=%lu\n", xw::Mapped(display, window) ? 1 : 0,
              xw::Viewable(display, window) ? 1 : 0, xw::ParentOf(display, window));
  std::printf("x=%d\ny=%d\nroot_x=%d\nroot_y=%d\nwidth=%d\nheight=%d\n", g->x, g->y, g->rootX, g->rootY,
              g->width, g->height);
  std::printf("class=%s\ninstance=%s\ntitle=%s\n", xw::ClassOf(display, window).c_str(),
              xw::InstanceOf(display, window).c_str(), xw::TitleOf(display, window).c_str());
  std::printf("focused=%d\non_top=%d\ntakes_close=%d\n", xw::HasFocus(display, window) ? 1 : 0,
              xw::OnTop(display, window) ? 1 : 0, xw::TakesDeleteWindow(display, window) ? 1 : 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  if (command != "find" && command != "info" && command != "focus" && command != "stack" &&
      command != "cursor" && command != "lit")
    return Usage();
  xw::Connection x;
  if (!x.Opened()) {
    std::fprintf(stderr, "xquery: cannot open the display\n");
    return 1;
  }
  if (command == "find") return Find(x.display(), argc, argv);
  if (command == "info" && argc == 3) return Info(x.display(), argv[2]);
  if (command == "focus" && argc == 2) {
    std::printf("%lu\n", xw::FocusWindow(x.display()));
    return 0;
  }
  if (command == "cursor" && argc == 2) {
    int visible = xw::VisibleCursorPixels(x.display());
    if (visible < 0) {
      std::fprintf(stderr, "xquery: the server has no XFixes\n");
      return 1;
    }
    std::printf("%d\n", visible);
    return 0;
  }
  if (command == "lit" && argc == 6) {
    long lit = xw::LitPixels(x.display(), x.Root(), std::atoi(argv[2]), std::atoi(argv[3]),
                             std::atoi(argv[4]), std::atoi(argv[5]));
    if (lit < 0) {
      std::fprintf(stderr, "xquery: cannot read that rectangle\n");
      return 1;
    }
    std::printf("%ld\n", lit);
    return 0;
  }
  if (command == "stack" && argc == 2) {
    for (Window w : xw::ViewableTopLevels(x.display())) std::printf("%lu\n", w);
    return 0;
  }
  return Usage();
}
