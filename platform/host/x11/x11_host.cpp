// x11_host.cpp -- the host on an X server: our windows as X windows, input, pointer, screen.
#include "host/host.h"  // before the X headers: their FocusIn and FocusOut macros would rename its events

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "host/x11/errors.h"
#include "host/x11/keymap.h"
#include "host/x11/presenter.h"
#include "host/x11/vblank.h"

namespace x11host {
namespace {

constexpr int kXFocusIn = FocusIn;
constexpr int kXFocusOut = FocusOut;
#undef FocusIn
#undef FocusOut

constexpr unsigned kConfineEventMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

constexpr long kEventMask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                            ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask;

// _NET_ACTIVE_WINDOW from a pager: window managers grant it without focus-stealing checks.
constexpr long kSourcePager = 2;
constexpr long kSourceApplication = 1;

// Coordinates and sizes on the wire are 16-bit.
int ClampCoordinate(int value) {
  return std::clamp(value, -32768, 32767);
}
unsigned ClampExtent(int value) {
  return static_cast<unsigned>(std::clamp(value, 1, 32767));
}

bool SameArea(const host::Rect& a, const host::Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool EqualNoCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// UTF-8 to ISO 8859-1, the encoding of STRING properties; false when the text does not fit it.
bool ToLatin1(const std::string& text, std::string* latin1) {
  latin1->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      latin1->push_back(static_cast<char>(c));
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() &&
               (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      latin1->push_back(
          static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F)));
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

std::string Latin1ToUtf8(const std::string& latin1) {
  std::string text;
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      text.push_back(static_cast<char>(c));
    } else {
      text.push_back(static_cast<char>(0xC0 | (c >> 6)));
      text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return text;
}

// Titles are cut to a sane property size, at a character boundary.
std::string CutTitle(const std::string& title) {
  constexpr size_t kMaxTitle = 4096;
  if (title.size() <= kMaxTitle) return title;
  size_t end = kMaxTitle;
  while (end > 0 && (static_cast<unsigned char>(title[end]) & 0xC0) == 0x80) --end;
  return title.substr(0, end);
}

struct Atoms {
  Atom wmProtocols, wmDeleteWindow, wmState, wmClientMachine, utf8String, netWmName, netWmPid, netWmPing,
      netWmState, netWmStateFullscreen, netWmStateAbove, netWmWindowType, netWmWindowTypeNormal,
      netWmWindowTypeDialog, netActiveWindow, netSupportingWmCheck, motifWmHints, zoMinimised;
};

class X11Host final : public host::Host {
 public:
  explicit X11Host(Display* display);
  ~X11Host() override;
  bool Usable() const { return presenter_->Usable(); }

  const char* Name() const override { return "x11"; }
  std::string SessionName() override;

  int ScreenWidth() override { return DisplayWidth(display_, screen_); }
  int ScreenHeight() override { return DisplayHeight(display_, screen_); }
  host::Rect PrimaryMonitor() override { return primary_; }
  int ScreenDepth() override { return screenDepth_; }
  int RefreshRate() override;

  host::NativeId CreateWindow(const host::WindowSpec& request) override;
  void DestroyWindow(host::NativeId window) override;
  void ShowWindow(host::NativeId window, bool visible) override;
  void SetArea(host::NativeId window, const host::Rect& area) override;
  void SetTitle(host::NativeId window, const std::string& title) override;
  void SetTopmost(host::NativeId window, bool topmost) override;
  void Minimize(host::NativeId window) override;
  void Activate(host::NativeId window) override;
  void PresentImage(host::NativeId window, const host::Image& image, const host::Rect& dest,
                    host::Filter filter) override;

  bool WindowExists(host::NativeId window) override;
  bool GetWindowArea(host::NativeId window, host::Rect* area) override;
  host::NativeId FirstSibling(host::NativeId window) override;
  host::NativeId FindTopLevel(const std::string& className, const std::string& title) override;
  bool BringToFront(host::NativeId window) override;
  void WatchForeignWindow(host::NativeId window) override;

  void SetCursorVisible(host::NativeId window, bool visible) override;
  bool GetPointer(int* x, int* y) override;
  bool WarpPointer(int x, int y) override;
  void ConfinePointer(const host::Rect* area) override;
  void Beep() override;

  void PollEvents(std::vector<host::Event>* out) override;
  int EventFd() override { return epoll_ >= 0 ? epoll_ : ConnectionNumber(display_); }

  void WaitVerticalBlank(host::NativeId window) override;

 private:
  struct OurWindow {
    Window parent = 0;  // 0 for a top-level window
    host::Rect area;    // the client area in screen coordinates, as last set or reported
    bool fullscreen = false;
    bool topmost = false;
    bool shown = false;
    bool mapped = false;      // as the server last said
    bool reparented = false;  // inside a window manager's frame
    bool iconic = false;      // minimised by us
  };

  // Round trips can leave events in Xlib's queue, where the connection's descriptor no longer
  // shows them: every entry point then makes EventFd readable through a pipe of our own.
  class WakeOnQueued {
   public:
    explicit WakeOnQueued(X11Host* host) : host_(host) {}
    ~WakeOnQueued() { host_->WakeIfQueued(); }

   private:
    X11Host* host_;
  };
  void WakeIfQueued();
  void SetUpWakeUp();

  OurWindow* Find(host::NativeId window);
  void SetTopLevelProperties(Window window, const host::WindowSpec& request, const host::Rect& area);
  void SetSizeHints(Window window, const host::Rect& area, bool fixedSize);
  void SetTitleProperties(Window window, const std::string& title);
  void SetStateProperty(Window window, const OurWindow& ours);
  void SendStateMessage(Window window, bool add, Atom state);
  std::optional<host::Rect> ScreenArea(Window window, int x, int y, int width, int height);
  void ReadMonitors();
  void ShowBlackouts();
  void HideBlackouts();
  bool HaveWindowManager();
  std::optional<std::string> ReadText(Window window, Atom property, Atom* type);
  std::string WindowName(Window window);
  Window SearchTopLevel(Window parent, int depth, const std::string& className, const std::string& title);
  bool Raise(Window window, bool managedTopLevel);
  bool Minimised(Window window);
  bool BelongsToUs(Window window);
  bool IsAutoRepeatRelease(const XKeyEvent& key);
  void Translate(XEvent& event, std::vector<host::Event>* out);
  void ReportLostConnection(std::vector<host::Event>* out);
  Cursor GrabCursor() const;
  void SetConfineCursor();

  Display* display_;
  int screen_;
  Window root_;
  int epoll_ = -1;  // the connection and the wake-up pipe
  int wake_[2] = {-1, -1};
  bool wakePending_ = false;
  bool lost_ = false;
  bool lostReported_ = false;
  Atoms atoms_{};
  int screenDepth_ = 32;
  int randrEventBase_ = -1;
  bool detectableRepeat_ = false;
  Cursor invisibleCursor_ = 0;
  Time lastEventTime_ = CurrentTime;
  std::unique_ptr<Presenter> presenter_;
  std::unique_ptr<VerticalBlank> verticalBlank_;
  std::map<Window, OurWindow> windows_;
  std::set<Window> watched_;
  std::set<unsigned> keysDown_;
  std::vector<host::Event> pending_;
  Window confineWindow_ = 0;
  bool pointerHidden_ = false;  // our windows hide the pointer (one choice for all of them)
  std::optional<host::Rect> confinement_;
  // The XRandR monitors of the screen: the primary one (the first when none is), and the others.
  host::Rect primary_;
  std::vector<host::Rect> otherMonitors_;
  std::vector<Window> blackouts_;  // black over the other monitors while a full-screen window shows
};

X11Host::X11Host(Display* display)
    : display_(display), screen_(DefaultScreen(display)), root_(RootWindow(display, DefaultScreen(display))) {
  GuardConnection(display_, &lost_);
  SetUpWakeUp();

  const char* names[] = {"WM_PROTOCOLS",
                         "WM_DELETE_WINDOW",
                         "WM_STATE",
                         "WM_CLIENT_MACHINE",
                         "UTF8_STRING",
                         "_NET_WM_NAME",
                         "_NET_WM_PID",
                         "_NET_WM_PING",
                         "_NET_WM_STATE",
                         "_NET_WM_STATE_FULLSCREEN",
                         "_NET_WM_STATE_ABOVE",
                         "_NET_WM_WINDOW_TYPE",
                         "_NET_WM_WINDOW_TYPE_NORMAL",
                         "_NET_WM_WINDOW_TYPE_DIALOG",
                         "_NET_ACTIVE_WINDOW",
                         "_NET_SUPPORTING_WM_CHECK",
                         "_MOTIF_WM_HINTS",
                         "_ZO_MINIMISED"};
  static_assert(sizeof(names) / sizeof(names[0]) == sizeof(Atoms) / sizeof(Atom));
  XInternAtoms(display_, const_cast<char**>(names), sizeof(names) / sizeof(names[0]), False,
               reinterpret_cast<Atom*>(&atoms_));

  // Windows reports the bits per pixel of the desktop: a 24-bit depth is stored in 32.
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display_, &count);
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == DefaultDepth(display_, screen_)) screenDepth_ = formats[i].bits_per_pixel;
  }
  if (formats != nullptr) XFree(formats);

  int errorBase = 0;
  if (XRRQueryExtension(display_, &randrEventBase_, &errorBase)) {
    XRRSelectInput(display_, root_,
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  } else {
    randrEventBase_ = -1;
  }
  ReadMonitors();

  // Held keys then repeat as presses without the releases in between.
  Bool supported = False;
  detectableRepeat_ = XkbSetDetectableAutoRepeat(display_, True, &supported) && supported;

  static const char kEmpty[1] = {0};
  Pixmap blank = XCreateBitmapFromData(display_, root_, kEmpty, 1, 1);
  XColor black{};
  invisibleCursor_ = XCreatePixmapCursor(display_, blank, blank, &black, &black, 0, 0);
  XFreePixmap(display_, blank);

  presenter_ = std::make_unique<Presenter>(display_);
  verticalBlank_ = std::make_unique<VerticalBlank>(display_, RefreshRate());
}

X11Host::~X11Host() {
  ConfinePointer(nullptr);
  for (Window black : blackouts_) XDestroyWindow(display_, black);
  for (auto& [window, ours] : windows_) {
    presenter_->Forget(window, true);
    if (ours.parent == 0 || !windows_.contains(ours.parent)) XDestroyWindow(display_, window);
  }
  presenter_.reset();
  verticalBlank_.reset();
  XFreeCursor(display_, invisibleCursor_);
  XCloseDisplay(display_);
  ForgetConnection(display_);
  if (epoll_ >= 0) close(epoll_);
  if (wake_[0] >= 0) close(wake_[0]);
  if (wake_[1] >= 0) close(wake_[1]);
}

void X11Host::SetUpWakeUp() {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) return;
  epoll_event readable{};
  readable.events = EPOLLIN;
  if (pipe2(wake_, O_NONBLOCK | O_CLOEXEC) == 0 &&
      epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_[0], &readable) == 0 &&
      epoll_ctl(epoll_, EPOLL_CTL_ADD, ConnectionNumber(display_), &readable) == 0) {
    return;
  }
  // Without both, the connection alone is the descriptor to wait on.
  close(epoll_);
  epoll_ = -1;
}

void X11Host::WakeIfQueued() {
  if (epoll_ < 0 || wakePending_ || XQLength(display_) == 0) return;
  const char byte = 1;
  wakePending_ = write(wake_[1], &byte, 1) == 1;
}

// One session per X server: "[protocol/][host]:number[.screen]" without the screen, which a
// session spans; a local server is the same whether reached by its socket or as "unix:".
std::string X11Host::SessionName() {
  std::string name = DisplayString(display_);
  if (size_t slash = name.find('/'); slash != std::string::npos) name.erase(0, slash + 1);
  const size_t colon = name.rfind(':');
  std::string server = colon == std::string::npos ? std::string() : name.substr(0, colon);
  std::string number = colon == std::string::npos ? name : name.substr(colon + 1);
  if (size_t dot = number.find('.'); dot != std::string::npos) number.erase(dot);
  if (server == "unix") server.clear();
  std::string session = "x11-";
  for (char c : server.empty() ? number : server + "-" + number) {
    const bool safe =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (safe) {
      session += c;
    } else {
      static const char kHex[] = "0123456789abcdef";
      session += '_';
      session += kHex[static_cast<unsigned char>(c) >> 4];
      session += kHex[static_cast<unsigned char>(c) & 15];
    }
  }
  return session;
}

void X11Host::ReadMonitors() {
  primary_ = {0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
  otherMonitors_.clear();
  int count = 0;
  XRRMonitorInfo* monitors = randrEventBase_ >= 0 ? XRRGetMonitors(display_, root_, True, &count) : nullptr;
  int chosen = 0;
  for (int i = 0; i < count; ++i)
    if (monitors[i].primary) chosen = i;
  for (int i = 0; i < count; ++i) {
    host::Rect area{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
    if (area.width <= 0 || area.height <= 0) continue;
    if (i == chosen)
      primary_ = area;
    else
      otherMonitors_.push_back(area);
  }
  if (monitors != nullptr) XRRFreeMonitors(monitors);
}

// A full-screen window covers its monitor; the others go black, as a display given to one program.
void X11Host::ShowBlackouts() {
  if (!blackouts_.empty()) return;
  for (const host::Rect& monitor : otherMonitors_) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display_, screen_);
    attributes.cursor = invisibleCursor_;
    Window black =
        XCreateWindow(display_, root_, ClampCoordinate(monitor.x), ClampCoordinate(monitor.y),
                      ClampExtent(monitor.width), ClampExtent(monitor.height), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel | CWCursor, &attributes);
    XStoreName(display_, black, "blackout");
    XMapRaised(display_, black);
    blackouts_.push_back(black);
  }
}

void X11Host::HideBlackouts() {
  for (auto& [window, ours] : windows_)
    if (ours.fullscreen && ours.shown && !ours.iconic) return;
  for (Window black : blackouts_) XDestroyWindow(display_, black);
  blackouts_.clear();
}

int X11Host::RefreshRate() {
  WakeOnQueued wake(this);
  int rate = 0;
  if (randrEventBase_ >= 0) {
    if (XRRScreenConfiguration* config = XRRGetScreenInfo(display_, root_)) {
      rate = XRRConfigCurrentRate(config);
      XRRFreeScreenConfigInfo(config);
    }
  }
  return rate > 0 ? rate : 60;
}

X11Host::OurWindow* X11Host::Find(host::NativeId window) {
  auto it = windows_.find(static_cast<Window>(window));
  return it == windows_.end() ? nullptr : &it->second;
}

host::NativeId X11Host::CreateWindow(const host::WindowSpec& request) {
  WakeOnQueued wake(this);
  const bool topLevel = request.parent == 0;
  const Window parent = topLevel ? root_ : static_cast<Window>(request.parent);
  host::Rect area = request.area;
  // A full-screen window covers one monitor: the primary one.
  if (topLevel && request.fullscreen) {
    ReadMonitors();
    area = primary_;
  }

  // The parent may be another process's window that is already gone.
  ErrorTrap trap(display_);
  XWindowAttributes parentAttributes{};
  if (!XGetWindowAttributes(display_, parent, &parentAttributes)) return 0;
  XSetWindowAttributes attributes{};
  // Black, opaque even in a parent with an alpha channel.
  attributes.background_pixel = parentAttributes.depth == 32 ? 0xFF000000 : BlackPixel(display_, screen_);
  attributes.border_pixel = 0;
  attributes.event_mask = kEventMask;
  Window window =
      XCreateWindow(display_, parent, ClampCoordinate(area.x), ClampCoordinate(area.y),
                    ClampExtent(area.width), ClampExtent(area.height), 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
  if (trap.Failed()) return 0;

  OurWindow ours;
  ours.parent = topLevel ? 0 : parent;
  ours.fullscreen = topLevel && request.fullscreen;
  ours.topmost = topLevel && request.topmost;
  if (topLevel) {
    ours.area = area;
    SetTopLevelProperties(window, request, area);
  } else {
    ours.area = ScreenArea(window, 0, 0, area.width, area.height).value_or(area);
    // Child windows carry their class too, so other programs (and tests) can tell them apart.
    std::string className = request.className;
    XClassHint classHint{};
    classHint.res_name = program_invocation_short_name;
    classHint.res_class = className.data();
    XSetClassHint(display_, window, &classHint);
  }
  SetTitleProperties(window, request.title);
  windows_[window] = ours;
  XFlush(display_);
  return window;
}

void X11Host::SetTopLevelProperties(Window window, const host::WindowSpec& request, const host::Rect& area) {
  std::string className = request.className;
  XClassHint classHint{};
  classHint.res_name = program_invocation_short_name;
  classHint.res_class = className.data();
  XSetClassHint(display_, window, &classHint);

  Atom protocols[] = {atoms_.wmDeleteWindow, atoms_.netWmPing};
  XSetWMProtocols(display_, window, protocols, 2);

  long pid = getpid();
  XChangeProperty(display_, window, atoms_.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  // _NET_WM_PID means something only together with the machine it belongs to.
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) {
    XChangeProperty(display_, window, atoms_.wmClientMachine, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<unsigned char*>(host), static_cast<int>(strnlen(host, sizeof host)));
  }

  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = True;
  hints.initial_state = NormalState;
  XSetWMHints(display_, window, &hints);
  SetSizeHints(window, area, !request.fullscreen);

  Atom type = request.dialog ? atoms_.netWmWindowTypeDialog : atoms_.netWmWindowTypeNormal;
  XChangeProperty(display_, window, atoms_.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
  if (request.owner != 0) XSetTransientForHint(display_, window, static_cast<Window>(request.owner));

  if (!request.decorated || request.fullscreen) {
    // flags, functions, decorations, input mode, status: only "no decorations" is given.
    long motif[5] = {2, 0, 0, 0, 0};
    XChangeProperty(display_, window, atoms_.motifWmHints, atoms_.motifWmHints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), 5);
  }
  OurWindow state;
  state.fullscreen = request.fullscreen;
  state.topmost = request.topmost;
  SetStateProperty(window, state);
}

// StaticGravity: the position we give is the client area's, whatever frame the desktop adds.
void X11Host::SetSizeHints(Window window, const host::Rect& area, bool fixedSize) {
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  hints->flags = PPosition | PSize | PWinGravity;
  hints->x = area.x;
  hints->y = area.y;
  hints->width = static_cast<int>(ClampExtent(area.width));
  hints->height = static_cast<int>(ClampExtent(area.height));
  hints->win_gravity = StaticGravity;
  if (fixedSize) {
    hints->flags |= PMinSize | PMaxSize;
    hints->min_width = hints->max_width = hints->width;
    hints->min_height = hints->max_height = hints->height;
  }
  XSetWMNormalHints(display_, window, hints);
  XFree(hints);
}

void X11Host::SetTitleProperties(Window window, const std::string& fullTitle) {
  const std::string title = CutTitle(fullTitle);
  auto bytes = [](const std::string& text) {
    return reinterpret_cast<unsigned char*>(const_cast<char*>(text.data()));
  };
  XChangeProperty(display_, window, atoms_.netWmName, atoms_.utf8String, 8, PropModeReplace, bytes(title),
                  static_cast<int>(title.size()));
  std::string latin1;
  if (ToLatin1(title, &latin1)) {
    XChangeProperty(display_, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace, bytes(latin1),
                    static_cast<int>(latin1.size()));
  } else {
    XChangeProperty(display_, window, XA_WM_NAME, atoms_.utf8String, 8, PropModeReplace, bytes(title),
                    static_cast<int>(title.size()));
  }
}

// The state a window manager reads when the window is mapped.
void X11Host::SetStateProperty(Window window, const OurWindow& ours) {
  Atom states[2];
  int count = 0;
  if (ours.fullscreen) states[count++] = atoms_.netWmStateFullscreen;
  if (ours.topmost) states[count++] = atoms_.netWmStateAbove;
  XChangeProperty(display_, window, atoms_.netWmState, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(states), count);
}

// A mapped window's state belongs to the window manager: ask it.
void X11Host::SendStateMessage(Window window, bool add, Atom state) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atoms_.netWmState;
  event.xclient.format = 32;
  event.xclient.data.l[0] = add ? 1 : 0;
  event.xclient.data.l[1] = static_cast<long>(state);
  event.xclient.data.l[3] = kSourceApplication;
  XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// (x, y) of `window` on the screen, with the given size.
std::optional<host::Rect> X11Host::ScreenArea(Window window, int x, int y, int width, int height) {
  int screenX = 0, screenY = 0;
  Window child = 0;
  if (!XTranslateCoordinates(display_, window, root_, x, y, &screenX, &screenY, &child)) return std::nullopt;
  return host::Rect{screenX, screenY, width, height};
}

void X11Host::DestroyWindow(host::NativeId id) {
  WakeOnQueued wake(this);
  const auto window = static_cast<Window>(id);
  if (Find(window) == nullptr) return;
  // X takes the window's descendants with it; forget ours among them.
  std::vector<Window> doomed = {window};
  for (size_t i = 0; i < doomed.size(); ++i) {
    for (auto& [other, ours] : windows_) {
      if (ours.parent == doomed[i]) doomed.push_back(other);
    }
  }
  for (Window gone : doomed) {
    presenter_->Forget(gone, true);
    verticalBlank_->Forget(gone);
    windows_.erase(gone);
  }
  XDestroyWindow(display_, window);
  HideBlackouts();
  XFlush(display_);
}

void X11Host::ShowWindow(host::NativeId id, bool visible) {
  WakeOnQueued wake(this);
  OurWindow* ours = Find(id);
  if (ours == nullptr) return;
  const auto window = static_cast<Window>(id);
  ours->shown = visible;
  ours->iconic = false;
  if (ours->parent == 0) XDeleteProperty(display_, window, atoms_.zoMinimised);
  if (ours->parent != 0) {
    visible ? XMapWindow(display_, window) : XUnmapWindow(display_, window);
  } else if (visible) {
    XMapRaised(display_, window);
    if (ours->fullscreen) ShowBlackouts();
  } else {
    XWithdrawWindow(display_, window, screen_);
    HideBlackouts();
  }
  XFlush(display_);
}

void X11Host::SetArea(host::NativeId id, const host::Rect& area) {
  WakeOnQueued wake(this);
  OurWindow* ours = Find(id);
  if (ours == nullptr) return;
  const auto window = static_cast<Window>(id);
  if (ours->parent == 0) {
    SetSizeHints(window, area, !ours->fullscreen);
    ours->area = area;
  }
  XMoveResizeWindow(display_, window, ClampCoordinate(area.x), ClampCoordinate(area.y),
                    ClampExtent(area.width), ClampExtent(area.height));
  if (ours->parent != 0) {
    ErrorTrap trap(display_);
    std::optional<host::Rect> screen = ScreenArea(window, 0, 0, area.width, area.height);
    if (screen) ours->area = *screen;
  }
  XFlush(display_);
}

void X11Host::SetTitle(host::NativeId id, const std::string& title) {
  WakeOnQueued wake(this);
  if (Find(id) == nullptr) return;
  SetTitleProperties(static_cast<Window>(id), title);
  XFlush(display_);
}

void X11Host::SetTopmost(host::NativeId id, bool topmost) {
  WakeOnQueued wake(this);
  OurWindow* ours = Find(id);
  if (ours == nullptr || ours->parent != 0) return;
  const auto window = static_cast<Window>(id);
  ours->topmost = topmost;
  const bool manager = HaveWindowManager();
  if (ours->shown && manager) {
    SendStateMessage(window, topmost, atoms_.netWmStateAbove);
  } else {
    SetStateProperty(window, *ours);
  }
  // Without a window manager nothing keeps it above; raising is the most there is.
  if (!manager && topmost) XRaiseWindow(display_, window);
  XFlush(display_);
}

void X11Host::Minimize(host::NativeId id) {
  WakeOnQueued wake(this);
  OurWindow* ours = Find(id);
  if (ours == nullptr || ours->parent != 0) return;
  const auto window = static_cast<Window>(id);
  if (HaveWindowManager()) {
    XIconifyWindow(display_, window, screen_);
  } else {
    // There is no icon to turn into without a window manager: the window goes out of sight,
    // marked so that bringing it to the front (from another process too) shows it again.
    // The mark comes first: whoever sees the window gone finds it marked.
    long minimised = 1;
    XChangeProperty(display_, window, atoms_.zoMinimised, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&minimised), 1);
    XUnmapWindow(display_, window);
    ours->shown = false;
  }
  ours->iconic = true;
  HideBlackouts();
  XFlush(display_);
}

void X11Host::Activate(host::NativeId id) {
  WakeOnQueued wake(this);
  OurWindow* ours = Find(id);
  if (ours == nullptr) return;
  Raise(static_cast<Window>(id), ours->parent == 0 && HaveWindowManager());
}

void X11Host::PresentImage(host::NativeId id, const host::Image& image, const host::Rect& dest,
                           host::Filter filter) {
  WakeOnQueued wake(this);
  OurWindow* ours = Find(id);
  if (ours == nullptr) return;
  presenter_->Present(static_cast<Window>(id), image, dest, filter, ours->area.width, ours->area.height);
}

bool X11Host::WindowExists(host::NativeId id) {
  WakeOnQueued wake(this);
  if (id == 0) return false;
  ErrorTrap trap(display_);
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display_, static_cast<Window>(id), &attributes) != 0;
}

bool X11Host::GetWindowArea(host::NativeId id, host::Rect* area) {
  WakeOnQueued wake(this);
  if (id == 0 || area == nullptr) return false;
  // Ours are known without asking: set by us, or reported by the server's ConfigureNotify.
  if (OurWindow* ours = Find(id)) {
    *area = ours->area;
    return true;
  }
  ErrorTrap trap(display_);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display_, static_cast<Window>(id), &attributes)) return false;
  std::optional<host::Rect> screen =
      ScreenArea(static_cast<Window>(id), 0, 0, attributes.width, attributes.height);
  if (!screen) return false;
  *area = *screen;
  return true;
}

host::NativeId X11Host::FirstSibling(host::NativeId id) {
  WakeOnQueued wake(this);
  if (id == 0) return 0;
  ErrorTrap trap(display_);
  Window rootReturn = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, static_cast<Window>(id), &rootReturn, &parent, &children, &count)) return 0;
  if (children != nullptr) XFree(children);
  if (parent == 0) return id;  // the root has no siblings
  children = nullptr;
  count = 0;
  if (!XQueryTree(display_, parent, &rootReturn, &parent, &children, &count)) return 0;
  // Children come bottom to top.
  host::NativeId first = count > 0 ? children[count - 1] : id;
  if (children != nullptr) XFree(children);
  return first;
}

std::optional<std::string> X11Host::ReadText(Window window, Atom property, Atom* type) {
  Atom actualType = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, window, property, 0, 16384, False, AnyPropertyType, &actualType, &format,
                         &items, &after, &data) != Success) {
    return std::nullopt;
  }
  std::optional<std::string> text;
  if (actualType != None && format == 8 && data != nullptr)
    text.emplace(reinterpret_cast<char*>(data), items);
  if (data != nullptr) XFree(data);
  if (type != nullptr) *type = actualType;
  return text;
}

std::string X11Host::WindowName(Window window) {
  if (std::optional<std::string> name = ReadText(window, atoms_.netWmName, nullptr)) return *name;
  Atom type = None;
  std::optional<std::string> name = ReadText(window, XA_WM_NAME, &type);
  if (!name) return {};
  return type == XA_STRING ? Latin1ToUtf8(*name) : *name;
}

// Clients put WM_CLASS on their top-level windows; frames of a reparenting window manager
// (which have none) are searched a few levels down.
Window X11Host::SearchTopLevel(Window parent, int depth, const std::string& className,
                               const std::string& title) {
  Window rootReturn = 0, parentReturn = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, parent, &rootReturn, &parentReturn, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = count; i-- > 0 && found == 0;) {
    Window child = children[i];
    XClassHint hint{};
    if (XGetClassHint(display_, child, &hint)) {
      bool match = className.empty() || (hint.res_class != nullptr && EqualNoCase(className, hint.res_class));
      if (hint.res_name != nullptr) XFree(hint.res_name);
      if (hint.res_class != nullptr) XFree(hint.res_class);
      if (match && !title.empty()) {
        std::string name = WindowName(child);
        match = EqualNoCase(title, name.c_str()) && name.find('\0') == std::string::npos;
      }
      if (match) found = child;
    } else if (depth < 3) {
      found = SearchTopLevel(child, depth + 1, className, title);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

host::NativeId X11Host::FindTopLevel(const std::string& className, const std::string& title) {
  WakeOnQueued wake(this);
  // Windows may vanish while we walk the tree; their errors are recorded and skipped.
  ErrorTrap trap(display_);
  return SearchTopLevel(root_, 1, className, title);
}

bool X11Host::HaveWindowManager() {
  ErrorTrap trap(display_);
  auto readWindow = [this](Window window, Window* value) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    bool ok = XGetWindowProperty(display_, window, atoms_.netSupportingWmCheck, 0, 1, False, XA_WINDOW, &type,
                                 &format, &items, &after, &data) == Success &&
              type == XA_WINDOW && format == 32 && items == 1;
    if (ok) *value = static_cast<Window>(*reinterpret_cast<long*>(data));
    if (data != nullptr) XFree(data);
    return ok;
  };
  // A window manager proves it runs by a check window that names itself.
  Window check = 0, self = 0;
  return readWindow(root_, &check) && readWindow(check, &self) && self == check;
}

bool X11Host::Raise(Window window, bool managedTopLevel) {
  ErrorTrap trap(display_);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display_, window, &attributes)) return false;
  if (managedTopLevel) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atoms_.netActiveWindow;
    event.xclient.format = 32;
    event.xclient.data.l[0] = kSourcePager;
    event.xclient.data.l[1] = static_cast<long>(lastEventTime_);
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XRaiseWindow(display_, window);
  } else if (attributes.map_state == IsViewable || Minimised(window)) {
    // A hidden window stays hidden, as SetForegroundWindow leaves it; a minimised one comes back.
    XMapRaised(display_, window);
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    // Done before the caller goes on (a second start ends right after bringing the first back).
    XSync(display_, False);
  }
  // Handled by the server before we go on, as SetForegroundWindow is: a second instance that
  // brings the first forward ends at once, and the server drops what a client that has closed
  // its connection sent but it had not read yet.
  XSync(display_, False);
  return true;
}

// Minimised by a process of ours on a desktop without a window manager.
bool X11Host::Minimised(Window window) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool marked = XGetWindowProperty(display_, window, atoms_.zoMinimised, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &items, &after, &data) == Success &&
                type == XA_CARDINAL && items == 1;
  if (data != nullptr) XFree(data);
  return marked;
}

bool X11Host::BringToFront(host::NativeId id) {
  WakeOnQueued wake(this);
  if (id == 0) return false;
  const auto window = static_cast<Window>(id);
  bool managed = false;
  if (HaveWindowManager()) {
    if (OurWindow* ours = Find(id)) {
      managed = ours->parent == 0;
    } else {
      // Another client's window is the window manager's when it carries WM_STATE.
      ErrorTrap trap(display_);
      Atom type = None;
      ReadText(window, atoms_.wmState, &type);
      managed = type != None;
    }
  }
  return Raise(window, managed);
}

void X11Host::WatchForeignWindow(host::NativeId id) {
  WakeOnQueued wake(this);
  if (id == 0 || Find(id) != nullptr) return;
  const auto window = static_cast<Window>(id);
  ErrorTrap trap(display_);
  XSelectInput(display_, window, StructureNotifyMask);
  if (trap.Failed()) {
    // Already gone: say so, as its destruction would have.
    host::Event event;
    event.type = host::EventType::Destroyed;
    event.window = id;
    pending_.push_back(event);
    return;
  }
  watched_.insert(window);
}

void X11Host::SetCursorVisible(host::NativeId id, bool visible) {
  WakeOnQueued wake(this);
  if (Find(id) == nullptr) return;
  if (visible) {
    XUndefineCursor(display_, static_cast<Window>(id));
  } else {
    XDefineCursor(display_, static_cast<Window>(id), invisibleCursor_);
  }
  // While the pointer is confined the grab's cursor is the one shown, over any window.
  pointerHidden_ = !visible;
  if (confineWindow_ != 0) {
    XChangeActivePointerGrab(display_, kConfineEventMask, GrabCursor(), CurrentTime);
    SetConfineCursor();
  }
  XFlush(display_);
}

Cursor X11Host::GrabCursor() const {
  return pointerHidden_ ? invisibleCursor_ : None;
}

void X11Host::SetConfineCursor() {
  if (pointerHidden_)
    XDefineCursor(display_, confineWindow_, invisibleCursor_);
  else
    XUndefineCursor(display_, confineWindow_);
}

bool X11Host::GetPointer(int* x, int* y) {
  WakeOnQueued wake(this);
  if (lost_ || x == nullptr || y == nullptr) return false;
  Window rootReturn = 0, child = 0;
  int windowX = 0, windowY = 0;
  unsigned mask = 0;
  return XQueryPointer(display_, root_, &rootReturn, &child, x, y, &windowX, &windowY, &mask) != False;
}

bool X11Host::WarpPointer(int x, int y) {
  WakeOnQueued wake(this);
  if (lost_) return false;
  // As SetCursorPos, a warp stays inside the confinement.
  if (confinement_) {
    x = std::clamp(x, confinement_->x, confinement_->x + confinement_->width - 1);
    y = std::clamp(y, confinement_->y, confinement_->y + confinement_->height - 1);
  }
  XWarpPointer(display_, None, root_, 0, 0, 0, 0, x, y);
  XFlush(display_);
  return !lost_;
}

// A pointer grab confined to an input-only window over the rectangle: the server keeps the
// pointer inside, while our own windows still get their events. (Pointer barriers were tried:
// the server lets the pointer slip out where two of them meet.)
void X11Host::ConfinePointer(const host::Rect* area) {
  WakeOnQueued wake(this);
  confinement_.reset();
  if (confineWindow_ != 0) {
    XUngrabPointer(display_, CurrentTime);
    XDestroyWindow(display_, confineWindow_);
    confineWindow_ = 0;
  }
  if (area != nullptr && area->width > 0 && area->height > 0) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    confineWindow_ = XCreateWindow(display_, root_, ClampCoordinate(area->x), ClampCoordinate(area->y),
                                   ClampExtent(area->width), ClampExtent(area->height), 0, 0, InputOnly,
                                   CopyFromParent, CWOverrideRedirect, &attributes);
    // At the bottom of the stack, so that it takes no input from the windows above it.
    XMapWindow(display_, confineWindow_);
    XLowerWindow(display_, confineWindow_);
    // The grab brings a pointer that is outside into the rectangle at once, as ClipCursor does.
    // With no cursor of its own the grab would show the root window's, hidden pointer or not.
    SetConfineCursor();
    XGrabPointer(display_, confineWindow_, True, kConfineEventMask, GrabModeAsync, GrabModeAsync,
                 confineWindow_, GrabCursor(), CurrentTime);
    confinement_ = *area;
  }
  XFlush(display_);
}

void X11Host::Beep() {
  WakeOnQueued wake(this);
  XBell(display_, 0);
  XFlush(display_);
}

void X11Host::PollEvents(std::vector<host::Event>* out) {
  if (out == nullptr) return;
  out->insert(out->end(), pending_.begin(), pending_.end());
  pending_.clear();
  if (wakePending_) {
    char bytes[16];
    while (read(wake_[0], bytes, sizeof bytes) > 0) {
    }
    wakePending_ = false;
  }
  while (!lost_ && XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    Translate(event, out);
  }
  if (lost_) ReportLostConnection(out);
}

// With the server gone, every window of ours and every watched window is gone too.
void X11Host::ReportLostConnection(std::vector<host::Event>* out) {
  if (lostReported_) return;
  lostReported_ = true;
  // A closed socket stays readable; waiting on it would spin.
  if (epoll_ >= 0) epoll_ctl(epoll_, EPOLL_CTL_DEL, ConnectionNumber(display_), nullptr);
  auto report = [out](Window window) {
    host::Event event;
    event.type = host::EventType::Destroyed;
    event.window = window;
    out->push_back(event);
  };
  for (auto& [window, ours] : windows_) {
    presenter_->Forget(window, false);
    verticalBlank_->Forget(window);
    report(window);
  }
  for (Window window : watched_) report(window);
  windows_.clear();
  watched_.clear();
}

// Without detectable auto-repeat the server sends a release and a press with the same time.
bool X11Host::IsAutoRepeatRelease(const XKeyEvent& key) {
  if (XEventsQueued(display_, QueuedAfterReading) == 0) return false;
  XEvent next;
  XPeekEvent(display_, &next);
  return next.type == KeyPress && next.xkey.window == key.window && next.xkey.keycode == key.keycode &&
         next.xkey.time == key.time;
}

bool X11Host::BelongsToUs(Window window) {
  if (window == None || window == PointerRoot) return false;
  if (windows_.contains(window)) return true;
  // A window manager may focus the frame it put around our window.
  ErrorTrap trap(display_);
  for (auto& [ours, state] : windows_) {
    if (state.parent != 0) continue;
    Window current = ours;
    for (int depth = 0; depth < 4 && current != root_; ++depth) {
      Window rootReturn = 0, parent = 0;
      Window* children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display_, current, &rootReturn, &parent, &children, &count)) break;
      if (children != nullptr) XFree(children);
      if (parent == window) return true;
      current = parent;
    }
  }
  return false;
}

void X11Host::Translate(XEvent& xevent, std::vector<host::Event>* out) {
  host::Event event;
  switch (xevent.type) {
    case KeyPress:
    case KeyRelease: {
      XKeyEvent& key = xevent.xkey;
      if (!windows_.contains(key.window)) return;
      const bool press = xevent.type == KeyPress;
      if (!press && !detectableRepeat_ && IsAutoRepeatRelease(key)) return;
      lastEventTime_ = key.time;
      bool repeat = false;
      if (press) {
        repeat = !keysDown_.insert(key.keycode).second;
      } else {
        keysDown_.erase(key.keycode);
      }
      KeyInfo info = TranslateKey(&key);
      if (info.vk == 0) return;
      event.type = press ? host::EventType::KeyDown : host::EventType::KeyUp;
      event.window = key.window;
      event.timeMs = static_cast<uint32_t>(key.time);
      event.vk = info.vk;
      event.scancode = info.scancode;
      event.extended = info.extended;
      // The state is the one before this key: Alt itself counts as held when it goes down, as in
      // WM_SYSKEYDOWN, and no longer when it comes up.
      event.alt = IsAltKey(info.vk) ? press : (key.state & Mod1Mask) != 0;
      event.repeat = repeat;
      event.character = info.character;
      out->push_back(event);
      return;
    }
    case ButtonPress:
    case ButtonRelease: {
      XButtonEvent& button = xevent.xbutton;
      if (!windows_.contains(button.window)) return;
      lastEventTime_ = button.time;
      event.window = button.window;
      event.timeMs = static_cast<uint32_t>(button.time);
      event.x = button.x;
      event.y = button.y;
      if (button.button >= Button1 && button.button <= Button3) {
        event.type = xevent.type == ButtonPress ? host::EventType::ButtonDown : host::EventType::ButtonUp;
        event.button = static_cast<int>(button.button);
      } else if (xevent.type == ButtonPress && (button.button == Button4 || button.button == Button5)) {
        event.type = host::EventType::Wheel;
        event.delta = button.button == Button4 ? 120 : -120;
      } else {
        return;
      }
      out->push_back(event);
      return;
    }
    case MotionNotify: {
      XMotionEvent& motion = xevent.xmotion;
      if (!windows_.contains(motion.window)) return;
      event.type = host::EventType::Motion;
      event.window = motion.window;
      event.timeMs = static_cast<uint32_t>(motion.time);
      event.x = motion.x;
      event.y = motion.y;
      out->push_back(event);
      return;
    }
    case kXFocusIn:
    case kXFocusOut: {
      XFocusChangeEvent& focus = xevent.xfocus;
      if (!windows_.contains(focus.window)) return;
      // Only the window that is (or was) the focus itself; grabs of the desktop are passing.
      if (focus.mode == NotifyGrab || focus.mode == NotifyUngrab) return;
      if (focus.detail != NotifyAncestor && focus.detail != NotifyInferior &&
          focus.detail != NotifyNonlinear) {
        return;
      }
      event.window = focus.window;
      if (xevent.type == kXFocusIn) {
        event.type = host::EventType::FocusIn;
      } else {
        event.type = host::EventType::FocusOut;
        keysDown_.clear();
        Window now = None;
        int revert = 0;
        XGetInputFocus(display_, &now, &revert);
        event.otherClient = !BelongsToUs(now);
      }
      out->push_back(event);
      return;
    }
    case ConfigureNotify: {
      XConfigureEvent& configure = xevent.xconfigure;
      auto it = windows_.find(configure.window);
      if (it == windows_.end() || configure.event != configure.window) return;
      OurWindow& ours = it->second;
      const int x = configure.x + configure.border_width, y = configure.y + configure.border_width;
      std::optional<host::Rect> area;
      if (configure.send_event || (ours.parent == 0 && !ours.reparented)) {
        // Relative to the root (a window manager's own notice is too): the event tells all.
        area = host::Rect{x, y, configure.width, configure.height};
      } else {
        ErrorTrap trap(display_);
        area = ours.parent != 0 ? ScreenArea(ours.parent, x, y, configure.width, configure.height)
                                : ScreenArea(configure.window, 0, 0, configure.width, configure.height);
      }
      // Only what the desktop changed; our own moves are known already.
      if (!area || SameArea(*area, ours.area)) return;
      ours.area = *area;
      event.type = host::EventType::Moved;
      event.window = configure.window;
      event.area = *area;
      out->push_back(event);
      return;
    }
    case ReparentNotify: {
      auto it = windows_.find(xevent.xreparent.window);
      if (it == windows_.end() || xevent.xreparent.event != xevent.xreparent.window) return;
      OurWindow& ours = it->second;
      ours.reparented = xevent.xreparent.parent != root_;
      // A frame that does not keep the client where it was has moved it.
      ErrorTrap trap(display_);
      std::optional<host::Rect> area =
          ScreenArea(xevent.xreparent.window, 0, 0, ours.area.width, ours.area.height);
      if (!area || SameArea(*area, ours.area)) return;
      ours.area = *area;
      event.type = host::EventType::Moved;
      event.window = xevent.xreparent.window;
      event.area = *area;
      out->push_back(event);
      return;
    }
    case MapNotify:
    case UnmapNotify: {
      const Window window = xevent.type == MapNotify ? xevent.xmap.window : xevent.xunmap.window;
      const Window about = xevent.type == MapNotify ? xevent.xmap.event : xevent.xunmap.event;
      if (about != window) return;
      OurWindow* ours = Find(window);
      if (ours == nullptr) return;
      ours->mapped = xevent.type == MapNotify;
      if (xevent.type == UnmapNotify) return;
      // A window that appears under the pointer chooses the cursor at once, as on Windows, not
      // at the next move.
      Window rootReturn = 0, child = 0;
      int rootX = 0, rootY = 0, x = 0, y = 0;
      unsigned mask = 0;
      XWindowAttributes attributes{};
      ErrorTrap trap(display_);
      if (!XQueryPointer(display_, window, &rootReturn, &child, &rootX, &rootY, &x, &y, &mask) ||
          !XGetWindowAttributes(display_, window, &attributes) || x < 0 || y < 0 || x >= attributes.width ||
          y >= attributes.height)
        return;
      event.type = host::EventType::PointerOver;
      event.window = window;
      out->push_back(event);
      return;
    }
    case Expose:
      if (xevent.xexpose.count != 0 || !windows_.contains(xevent.xexpose.window)) return;
      event.type = host::EventType::Exposed;
      event.window = xevent.xexpose.window;
      out->push_back(event);
      return;
    case DestroyNotify: {
      const Window window = xevent.xdestroywindow.window;
      if (xevent.xdestroywindow.event != window) return;
      if (windows_.erase(window) > 0) {
        presenter_->Forget(window, false);
        verticalBlank_->Forget(window);
      } else if (watched_.erase(window) == 0) {
        return;
      }
      event.type = host::EventType::Destroyed;
      event.window = window;
      out->push_back(event);
      return;
    }
    case ClientMessage: {
      XClientMessageEvent& message = xevent.xclient;
      if (message.message_type != atoms_.wmProtocols || message.format != 32) return;
      const auto protocol = static_cast<Atom>(message.data.l[0]);
      if (protocol == atoms_.netWmPing) {
        // The desktop asks whether we are alive: answer to the root window.
        message.window = root_;
        XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &xevent);
      } else if (protocol == atoms_.wmDeleteWindow && windows_.contains(message.window)) {
        event.type = host::EventType::CloseRequest;
        event.window = message.window;
        out->push_back(event);
      }
      return;
    }
    case MappingNotify:
      XRefreshKeyboardMapping(&xevent.xmapping);
      return;
    default:
      if (randrEventBase_ >= 0 && (xevent.type == randrEventBase_ + RRScreenChangeNotify ||
                                   xevent.type == randrEventBase_ + RRNotify)) {
        XRRUpdateConfiguration(&xevent);
        ReadMonitors();
      }
      return;
  }
}

// Only our own windows that the server shows are asked about; any other is paced by the clock.
void X11Host::WaitVerticalBlank(host::NativeId id) {
  WakeOnQueued wake(this);
  OurWindow* ours = lost_ ? nullptr : Find(id);
  verticalBlank_->Wait(ours != nullptr && ours->mapped ? static_cast<Window>(id) : 0);
}

}  // namespace
}  // namespace x11host

host::Host* host::CreateX11Host() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  auto* x11 = new x11host::X11Host(display);
  if (!x11->Usable()) {
    delete x11;
    return nullptr;
  }
  return x11;
}
