// x_show_probe.cpp -- watches a program's run on an X server from outside: the time from exec to
// the first lit pixel in its window, the frames the server was given per second (Damage), the share
// of a core the program used meanwhile, and its resident memory.
//
//   x_show_probe SECONDS COMMAND [ARGUMENTS...]
//
// COMMAND is started by this probe (exec'd directly, so `taskset -c 0,1 program /s` pins the program
// itself). Counting starts one second after the first lit frame and lasts SECONDS.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// utime + stime of the process, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name stands in parentheses and may itself hold blanks or parentheses, so only the
  // last one is a sure landmark. Two characters on begins field 3, which is why the count below
  // starts at 3 and finds utime at 14 and stime at 15.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::strtol(field.c_str(), nullptr, 10);
    if (i == 15) {
      stime = std::strtol(field.c_str(), nullptr, 10);
      break;
    }
  }
  return utime + stime;
}

// The key includes its colon. For "VmRSS:   1234 kB", strtol skips the blanks and stops at the
// unit, giving 1234; a missing process or line gives -1.
long StatusKb(pid_t pid, const char* key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
  return -1;
}

bool Lit(Display* display, Window window) {
  XWindowAttributes attributes{};
  // XGetImage fails on a window that is not viewable, so the map state is checked first.
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool lit = false;
  // Every second pixel of every second row is enough to find a picture, and the search stops at
  // the first hit. The mask drops the top byte, so padding or alpha alone does not count as lit.
  for (int y = 0; y < image->height && !lit; y += 2)
    for (int x = 0; x < image->width && !lit; x += 2) lit = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
  XDestroyImage(image);
  return lit;
}

// Xlib's default handler ends the process. A window can disappear between its event and the
// probe's next request, so errors are swallowed and the failing calls show it in their return
// values.
int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: x_show_probe SECONDS COMMAND [ARGUMENTS...]\n");
    return 2;
  }
  const double seconds = std::strtod(argv[1], nullptr);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_show_probe: no display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  int damageEvent = 0, damageError = 0;
  if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
    std::fprintf(stderr, "x_show_probe: the server has no DAMAGE extension\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  // The server must have taken the event selection before the program starts, or the creation of
  // its first window could be missed.
  XSync(display, False);

  const Clock::time_point exec = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    // Reached only if exec fails. The loop below then sees the child end and reports it.
    std::_Exit(127);
  }

  std::map<Window, Damage> damages;
  double firstLitMs = -1;
  Window litWindow = 0;
  long frames = 0, cpuStart = 0;
  Clock::time_point countFrom{}, countUntil{};
  bool counting = false, done = false;
  const double giveUpMs = 20000;
  while (!done) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
        const Window window = event.xcreatewindow.window;
        // This report level sends one event when the damage goes from empty to non-empty, then
        // stays quiet until the damage is subtracted.
        damages[window] = XDamageCreate(display, window, XDamageReportNonEmpty);
      } else if (event.type == damageEvent + XDamageNotify) {
        const auto* notify = reinterpret_cast<XDamageNotifyEvent*>(&event);
        // Emptying the region arms the next event. Drawing that arrives before this is merged into
        // one report and so counts as one frame.
        XDamageSubtract(display, notify->damage, None, None);
        if (firstLitMs < 0) {
          if (Lit(display, notify->drawable)) {
            firstLitMs = Since(exec);
            litWindow = notify->drawable;
            countFrom = Clock::now() + std::chrono::seconds(1);
          }
        } else if (notify->drawable == litWindow && counting) {
          ++frames;
        }
      }
    }
    const Clock::time_point now = Clock::now();
    if (firstLitMs >= 0 && !counting && now >= countFrom) {
      counting = true;
      frames = 0;
      cpuStart = CpuTicks(child);
      // The start moves to the moment the tick count was taken, so a late wake-up does not stretch
      // the period the CPU share is divided by.
      countFrom = now;
      countUntil = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }
    if (counting && now >= countUntil) done = true;
    // The give-up path leaves the loop early but still passes through the kill and wait below
    // before it reports.
    if (firstLitMs < 0 && Since(exec) > giveUpMs) break;
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      std::fprintf(stderr, "x_show_probe: the program ended early (status %d)\n", status);
      return 1;
    }
    pollfd readable{ConnectionNumber(display), POLLIN, 0};
    // The wait is capped at 5 ms so that the time limits and the child's end are checked even when
    // no event comes.
    poll(&readable, 1, 5);
  }
  const double countedSeconds = std::chrono::duration<double>(Clock::now() - countFrom).count();
  // These figures come from /proc and must be read before the child is killed and reaped, when its
  // entry goes away.
  const long cpuTicks = CpuTicks(child) - cpuStart;
  const long rssKb = StatusKb(child, "VmRSS:"), hwmKb = StatusKb(child, "VmHWM:");
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  if (firstLitMs < 0) {
    std::printf("no lit frame within %.0f s\n", giveUpMs / 1000);
    return 1;
  }
  // With 100 ticks per second, 250 ticks over 5 s print as 0.50 of a core; a program with several
  // busy threads can exceed 1.
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  std::printf("exec to first lit frame %.1f ms; %.1f frames/s over %.1f s; %.2f of a core; VmRSS %.1f MB "
              "(peak %.1f MB)\n",
              firstLitMs, frames / countedSeconds, countedSeconds,
              static_cast<double>(cpuTicks) / ticksPerSecond / countedSeconds, rssKb / 1024.0, hwmKb / 1024.0);
  XCloseDisplay(display);
  return 0;
}
