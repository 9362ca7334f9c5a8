// quillamorvestane_saver.cpp -- runs the screensaver in the window that a Linux screensaver host
// (XScreenSaver, xsecurelock) hands out, through the program's own preview switch.
//
//   quillamorvestane-saver [-root | -window-id ID] [-program PATH] [SETTING...]
//
// The window comes from -window-id, else from $XSCREENSAVER_WINDOW (with -root or with no window
// argument at all), else with -root it is the screen's root window; each option may also be spelt
// with two dashes, as hosts do. ID is a decimal or 0x-hexadecimal X window id. Inside that window
// the launcher keeps two of its own at its size: a frame, and the frame's only child, whose decimal
// id goes to the program as "/p ID". Being an only child, it is what the program's look-up of the
// top window among it and its siblings finds, whatever other children the host's window has.
// Without any window the program runs full screen with "/s".
//
// The settings of the program's dialog may be given for the run (so that a host's own settings
// panel can set them): -lights 30|50|70, -speed slow|normal|fast, -logo / -no-logo, -fps /
// -no-fps, -flicker / -no-flicker; the last of two opposite ones wins. They go to the program as
// the words /lights:N /speed:N /logo:N /fps:N /flicker:N after its switch (the codes of its
// settings file); a setting not given is the one the dialog saved.
//
// The program is PATH, else $QUILLAMORVESTANE, else "quillamorvestane" beside this launcher; it is
// started directly (no shell). SIGTERM, SIGINT and SIGHUP are passed on to it; SIGUSR1
// (xsecurelock's "reset") ends it with SIGTERM, and so does the end of the host's window when the
// program has not ended by itself 1.5 seconds later. The launcher exits with the program's exit
// status (128 + the signal when a signal killed it); a refused command line exits 2, a missing
// window, display or program 1.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char kName[] = "quillamorvestane-saver";
constexpr int kBadUse = 2;
constexpr int kFailure = 1;
constexpr int kExecFailed = 127;
// X resource ids have their top three bits clear.
constexpr unsigned long kLargestId = 0x1fffffffUL;
// Enough of a refused value to recognise it in a message.
constexpr int kShownChars = 40;

const int kForwarded[] = {SIGTERM, SIGINT, SIGHUP, SIGUSR1};

using Clock = std::chrono::steady_clock;
// How long a program whose window went may take to end by itself (a busy machine makes it slow).
constexpr std::chrono::milliseconds kWindowGrace{1500};

int signalPipe[2] = {-1, -1};

void OnSignal(int signal) {
  int saved = errno;
  unsigned char byte = static_cast<unsigned char>(signal);
  ssize_t ignored = write(signalPipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

__attribute__((format(printf, 1, 2))) void Say(const char* format, ...) {
  std::fprintf(stderr, "%s: ", kName);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

constexpr char kUsage[] =
    "usage: %s [-root | -window-id ID] [-program PATH] [-lights 30|50|70] [-speed slow|normal|fast]\n"
    "       [-logo | -no-logo] [-fps | -no-fps] [-flicker | -no-flicker]\n";

int Usage() {
  std::fprintf(stderr, kUsage, kName);
  return kBadUse;
}

// The program's word for each setting, with the code of the choice last given ('\0': not given).
struct Settings {
  char lights = '\0', speed = '\0', logo = '\0', fps = '\0', flicker = '\0';

  std::vector<std::string> Words() const {
    std::vector<std::string> words;
    const std::pair<const char*, char> all[] = {
        {"/lights:", lights}, {"/speed:", speed}, {"/logo:", logo}, {"/fps:", fps}, {"/flicker:", flicker}};
    for (const auto& [word, code] : all)
      if (code != '\0') words.push_back(std::string(word) + code);
    return words;
  }
};

// The code of `value` among `choices` ('0' for the first), '\0' when it is none of them.
char ChoiceCode(const char* value, std::initializer_list<const char*> choices) {
  char code = '0';
  for (const char* choice : choices) {
    if (std::strcmp(value, choice) == 0) return code;
    ++code;
  }
  return '\0';
}

// A switch setting (-logo, -no-logo, ...); false when `name` is none.
bool SwitchSetting(const char* name, Settings* settings) {
  const std::pair<const char*, char*> switches[] = {
      {"-logo", &settings->logo}, {"-fps", &settings->fps}, {"-flicker", &settings->flicker}};
  for (const auto& [option, code] : switches) {
    if (std::strcmp(name, option) == 0) {
      *code = '1';
      return true;
    }
    if (std::strncmp(name, "-no", 3) == 0 && std::strcmp(name + 3, option) == 0) {
      *code = '0';
      return true;
    }
  }
  return false;
}

// A decimal or 0x-hexadecimal X window id and nothing else: no sign, no blanks, not 0 (None).
bool ParseWindowId(const char* text, Window* window) {
  bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* digits = hex ? text + 2 : text;
  if (*digits == '\0') return false;
  unsigned long value = 0;
  for (const char* p = digits; *p != '\0'; ++p) {
    int digit;
    if (*p >= '0' && *p <= '9')
      digit = *p - '0';
    else if (hex && *p >= 'a' && *p <= 'f')
      digit = *p - 'a' + 10;
    else if (hex && *p >= 'A' && *p <= 'F')
      digit = *p - 'A' + 10;
    else
      return false;
    value = value * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
    if (value > kLargestId) return false;
  }
  if (value == 0) return false;
  *window = value;
  return true;
}

bool RefuseWindowId(const char* source, const char* text, Window* window) {
  if (ParseWindowId(text, window)) return true;
  Say("%s \"%.*s\" is not an X window id (decimal, or hexadecimal after 0x)", source, kShownChars, text);
  return false;
}

// The program's path, checked: a regular file we may run.
bool FindProgram(const char* given, std::string* path) {
  std::string wanted;
  if (given != nullptr) {
    wanted = given;
  } else if (const char* env = std::getenv("QUILLAMORVESTANE"); env != nullptr && *env != '\0') {
    wanted = env;
  } else {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
      Say("cannot find where this launcher lies: %s", std::strerror(errno));
      return false;
    }
    self[n] = '\0';
    wanted = self;
    wanted.erase(wanted.rfind('/') + 1);
    wanted += "quillamorvestane";
  }
  char* real = realpath(wanted.c_str(), nullptr);
  if (real == nullptr) {
    Say("cannot run the program %s: %s", wanted.c_str(), std::strerror(errno));
    return false;
  }
  *path = real;
  std::free(real);
  struct stat info;
  if (stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(path->c_str(), X_OK) != 0) {
    Say("cannot run the program %s: not an executable file", wanted.c_str());
    return false;
  }
  return true;
}

// --- X --------------------------------------------------------------------------------------------

int xErrors = 0;

// The host's window may go at any moment; a request on it then fails, which is no reason to die.
int CountError(Display*, XErrorEvent*) {
  ++xErrors;
  return 0;
}

struct Windows {
  Window host = None;
  Window frame = None;  // ours, inside the host's window
  Window view = None;   // ours, the frame's only child: the program's preview parent
  int width = 0, height = 0;
};

// Our two windows inside the host's, at its size. False (with a message) when the host's window
// does not exist or takes no window of ours.
bool MakeWindows(Display* display, Window host, Windows* w) {
  XSetErrorHandler(CountError);
  char id[24];
  std::snprintf(id, sizeof id, "0x%lx", host);
  XWindowAttributes attributes;
  XSelectInput(display, host, StructureNotifyMask);
  if (XGetWindowAttributes(display, host, &attributes) == 0) {
    Say("window %s does not exist", id);
    return false;
  }
  w->host = host;
  w->width = attributes.width;
  w->height = attributes.height;
  XSetWindowAttributes set;
  set.background_pixmap = ParentRelative;
  // Inside the root window (-root on a plain desktop) no window manager may frame it.
  set.override_redirect = True;
  w->frame = XCreateWindow(display, host, 0, 0, w->width, w->height, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWBackPixmap | CWOverrideRedirect, &set);
  w->view = XCreateWindow(display, w->frame, 0, 0, w->width, w->height, 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWBackPixmap, &set);
  XStoreName(display, w->frame, kName);
  XStoreName(display, w->view, kName);
  XSelectInput(display, w->frame, StructureNotifyMask);
  // Drawn on the desktop itself, the show stays below every other window, as hacks on the root do.
  if (host == attributes.root) XLowerWindow(display, w->frame);
  XMapWindow(display, w->view);
  XMapWindow(display, w->frame);
  XSync(display, False);
  if (xErrors != 0) {
    Say("cannot put a window inside window %s", id);
    return false;
  }
  return true;
}

// True when the host's window (or ours inside it) has gone: the preview is over.
bool HandleEvent(Display* display, Windows* w, const XEvent& event) {
  if (event.type == DestroyNotify)
    return event.xdestroywindow.window == w->host || event.xdestroywindow.window == w->frame;
  if (event.type == ConfigureNotify && event.xconfigure.window == w->host &&
      (event.xconfigure.width != w->width || event.xconfigure.height != w->height)) {
    w->width = event.xconfigure.width;
    w->height = event.xconfigure.height;
    XResizeWindow(display, w->frame, w->width, w->height);
    XResizeWindow(display, w->view, w->width, w->height);
  }
  return false;
}

// --- The program ------------------------------------------------------------------------------------

pid_t Spawn(const std::string& path, const std::vector<std::string>& args) {
  std::vector<char*> argv = {const_cast<char*>(path.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here on. A launcher that dies takes the program along.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(kExecFailed);
    for (int signal : kForwarded) std::signal(signal, SIG_DFL);
    std::signal(SIGCHLD, SIG_DFL);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    execv(argv[0], argv.data());
    const char* parts[] = {kName, ": cannot run ", argv[0], ": ", std::strerror(errno), "\n"};
    for (const char* part : parts) {
      ssize_t ignored = write(STDERR_FILENO, part, std::strlen(part));
      (void)ignored;
    }
    _exit(kExecFailed);
  }
  int error = errno;
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (pid < 0) Say("cannot start the program: %s", std::strerror(error));
  return pid;
}

int StatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

// Passes signals on and watches the windows until the program ends; its exit status.
int Supervise(pid_t pid, Display* display, Windows* w) {
  // The program ends by itself when its window goes, and a SIGTERM that comes after its window
  // kills it (an abnormal end to the host). So the window's end sends SIGTERM only to a program
  // still there after a moment, and only when none has gone to it yet.
  bool terminated = false;
  std::optional<Clock::time_point> windowGone;
  for (;;) {
    if (display != nullptr) {
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (HandleEvent(display, w, event) && !windowGone) windowGone = Clock::now() + kWindowGrace;
      }
      XFlush(display);
    }
    int timeout = -1;
    if (windowGone && !terminated) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*windowGone - Clock::now()).count();
      if (left <= 0) {
        terminated = true;
        kill(pid, SIGTERM);
      } else {
        timeout = static_cast<int>(left) + 1;
      }
    }
    pollfd fds[2] = {{signalPipe[0], POLLIN, 0},
                     {display != nullptr ? ConnectionNumber(display) : -1, POLLIN, 0}};
    if (poll(fds, 2, timeout) <= 0) continue;
    if ((fds[0].revents & POLLIN) == 0) continue;
    unsigned char signals[32];
    ssize_t n = read(signalPipe[0], signals, sizeof signals);
    for (ssize_t i = 0; i < n; ++i) {
      if (signals[i] == SIGCHLD) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return StatusOf(status);
      } else {
        int forward = signals[i] == SIGUSR1 ? SIGTERM : signals[i];
        terminated = terminated || forward == SIGTERM;
        kill(pid, forward);
      }
    }
  }
}

bool CatchSignals() {
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kForwarded) sigaction(signal, &action, nullptr);
  action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  sigaction(SIGCHLD, &action, nullptr);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* windowId = nullptr;
  const char* program = nullptr;
  bool root = false;
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    // Hosts spell options with one dash or two.
    const char* name = std::strncmp(argv[i], "--", 2) == 0 ? argv[i] + 1 : argv[i];
    if (std::strcmp(name, "-root") == 0) {
      root = true;
    } else if (SwitchSetting(name, &settings)) {
    } else if (std::strcmp(name, "-window-id") == 0 || std::strcmp(name, "-program") == 0 ||
               std::strcmp(name, "-lights") == 0 || std::strcmp(name, "-speed") == 0) {
      if (i + 1 == argc) {
        Say("%s needs a value", argv[i]);
        return Usage();
      }
      const char* value = argv[++i];
      if (name[1] == 'w') {
        windowId = value;
      } else if (name[1] == 'p') {
        program = value;
      } else {
        char code = name[1] == 'l' ? ChoiceCode(value, {"30", "50", "70"})
                                   : ChoiceCode(value, {"slow", "normal", "fast"});
        if (code == '\0') {
          Say("%s \"%.*s\" is not one of %s", argv[i - 1], kShownChars, value,
              name[1] == 'l' ? "30, 50, 70" : "slow, normal, fast");
          return Usage();
        }
        (name[1] == 'l' ? settings.lights : settings.speed) = code;
      }
    } else if (std::strcmp(name, "-help") == 0 || std::strcmp(name, "-h") == 0) {
      std::printf(kUsage, kName);
      return 0;
    } else {
      Say("unknown argument \"%.*s\"", kShownChars, argv[i]);
      return Usage();
    }
  }

  Window host = None;
  const char* hostVariable = std::getenv("XSCREENSAVER_WINDOW");
  if (hostVariable != nullptr && *hostVariable == '\0') hostVariable = nullptr;
  if (windowId != nullptr) {
    if (!RefuseWindowId("-window-id", windowId, &host)) return kBadUse;
  } else if (hostVariable != nullptr) {
    if (!RefuseWindowId("XSCREENSAVER_WINDOW", hostVariable, &host)) return kBadUse;
  }

  std::string path;
  if (!FindProgram(program, &path)) return kFailure;
  if (!CatchSignals()) {
    Say("cannot watch for signals: %s", std::strerror(errno));
    return kFailure;
  }

  std::vector<std::string> args = settings.Words();
  if (host == None && !root) {
    args.insert(args.begin(), "/s");
    pid_t pid = Spawn(path, args);
    return pid < 0 ? kFailure : Supervise(pid, nullptr, nullptr);
  }

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    const char* name = std::getenv("DISPLAY");
    Say("cannot open the display %s", name != nullptr ? name : "(DISPLAY is not set)");
    return kFailure;
  }
  if (host == None) host = DefaultRootWindow(display);
  Windows windows;
  int status = kFailure;
  if (MakeWindows(display, host, &windows)) {
    args.insert(args.begin(), {"/p", std::to_string(windows.view)});
    pid_t pid = Spawn(path, args);
    if (pid > 0) status = Supervise(pid, display, &windows);
  }
  XCloseDisplay(display);
  return status;
}
