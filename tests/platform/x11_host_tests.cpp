// x11_host_tests.cpp -- the x11 host against a private X server, driven from a second connection.
#include "host/host.h"  // before the X headers, whose FocusIn and FocusOut macros clash with its events

#include <gtest/gtest.h>  // before the X headers too: their None and Bool macros clash with it

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "windows.h"
#undef CreateWindow  // windows.h names CreateWindowA so; here it is the host's method
#undef FocusIn       // X's event numbers; here the host's events
#undef FocusOut

namespace {

using host::Event;
using host::EventType;

// Every test gets its own Xvfb, so that focus, pointer and keyboard are not shared with
// tests running in parallel, nor with a desktop the tests are started from.
class X11HostTest : public ::testing::Test {
 protected:
  // Starts the server in a child process and learns its display number through a pipe. After a
  // skip or a fatal failure here the test body does not run, but TearDown does, so each member
  // must already hold a value that TearDown can handle.
  void SetUp() override {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    server_ = fork();
    ASSERT_GE(server_, 0);
    if (server_ == 0) {
      close(ready[0]);
      // The server's own output would otherwise mix with the test report.
      int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      // With -displayfd the server picks a free display itself and writes its number and a newline
      // to this descriptor once it is ready. This lets parallel tests start servers without
      // agreeing on numbers.
      std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      // Reached only when Xvfb can't be started. _exit ends the child without running the test
      // program's exit handlers, and closes its end of the pipe, which the parent sees as end of
      // file.
      _exit(127);
    }
    // The parent has to drop its copy of the write end. While it stayed open, a missing Xvfb would
    // not show as end of file and the loop below would sit out its ten seconds.
    close(ready[1]);
    std::string number;
    // Reads byte by byte until the newline, end of file, or ten seconds without data. For example,
    // "7" and a newline give display ":7", while a server that did not start leaves the number
    // empty and the test is skipped.
    pollfd waiting{ready[0], POLLIN, 0};
    char c = 0;
    while (poll(&waiting, 1, 10000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(ready[0]);
    if (number.empty()) GTEST_SKIP() << "no Xvfb to test against";
    display_ = ":" + number;
    // CreateX11Host takes no display name, so the environment has to name the server before it is
    // called. The process forked in the FindTopLevel test inherits the same setting.
    setenv("DISPLAY", display_.c_str(), 1);
    host_.reset(host::CreateX11Host());
    if (!host_) GTEST_SKIP() << "the display does not open";
    // The second connection plays the part of other programs: whatever is made or sent through it
    // comes from a client other than the host.
    raw_ = XOpenDisplay(display_.c_str());
    ASSERT_NE(raw_, nullptr);
    root_ = DefaultRootWindow(raw_);
  }

  // Both connections close before the server stops, since by default Xlib ends the process when a
  // connection breaks. The null check covers a skipped SetUp and the test that closes raw_ itself.
  void TearDown() override {
    host_.reset();
    if (raw_ != nullptr) XCloseDisplay(raw_);
    StopServer();
  }

  // Can be called twice, as ServerGoingAwayIsAnEventNotAnExit calls it before TearDown does. The
  // first check also keeps 0 and -1 away from kill, where they would address whole groups of
  // processes. waitpid returns once the server has really gone.
  void StopServer() {
    if (server_ <= 0) return;
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
    server_ = 0;
  }

  // Collects events until `done` says so or five seconds pass.
  std::vector<Event> WaitFor(const std::function<bool(const Event&)>& done) {
    std::vector<Event> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      // Only events added by this round are passed to `done`, so a predicate that counts sees each
      // event once. On a match the whole list is returned, including events after the matching one
      // that came in the same poll.
      size_t before = seen.size();
      host_->PollEvents(&seen);
      for (size_t i = before; i < seen.size(); ++i) {
        if (done(seen[i])) return seen;
      }
      // Sleeps until the host has something to read, but for 20 ms at most, so that the deadline
      // is looked at again even when nothing comes.
      pollfd readable{host_->EventFd(), POLLIN, 0};
      poll(&readable, 1, 20);
    }
    // A non-fatal failure: the caller goes on with what has arrived, so it must not take the
    // awaited event for granted.
    ADD_FAILURE() << "the awaited event did not come";
    return seen;
  }

  // Searches from the back. When there is no event of the type, a default Event comes back, and
  // the caller's checks of its fields are left to fail.
  static Event Last(const std::vector<Event>& events, EventType type) {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      if (it->type == type) return *it;
    }
    return {};
  }

  static bool Has(const std::vector<Event>& events, EventType type, host::NativeId window) {
    for (const Event& event : events) {
      if (event.type == type && event.window == window) return true;
    }
    return false;
  }

  // Waiting for the exposure makes sure that the window is on the screen before a test draws on
  // it, moves it or sends it input. The events collected up to then are dropped, so they don't
  // appear in the test's own lists.
  host::NativeId ShownWindow(host::WindowSpec request) {
    host::NativeId window = host_->CreateWindow(request);
    EXPECT_NE(window, 0u);
    host_->ShowWindow(window, true);
    WaitFor([&](const Event& e) { return e.type == EventType::Exposed && e.window == window; });
    return window;
  }

  // The host's requests are handled by the server before the test looks through its own connection.
  void Settle() {
    int x = 0, y = 0;
    // The pointer query needs a reply, and the server handles the requests of one connection in
    // order. Once the reply is here, everything the host sent earlier has been carried out; the
    // position itself is not used.
    host_->GetPointer(&x, &y);
  }

  // Makes a window that is foreign to the host. XSync waits until the server has handled the
  // requests, so the host's connection can use the id at once.
  Window RawWindow(int x, int y, int width, int height, bool map) {
    Window window = XCreateSimpleWindow(raw_, root_, x, y, width, height, 0, 0, 0);
    if (map) XMapWindow(raw_, window);
    XSync(raw_, False);
    return window;
  }

  std::string Property(Window window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The length limit counts units of four bytes, so up to 4096 bytes are read. A property that
    // is not set leaves data null and gives an empty string.
    XGetWindowProperty(raw_, window, XInternAtom(raw_, name, False), 0, 1024, False, AnyPropertyType, &type,
                       &format, &items, &after, &data);
    std::string bytes;
    if (data != nullptr) {
      // Xlib hands out format 32 items as C longs, whatever the size of a long. Where a long has 8
      // bytes, one atom takes 8 bytes here and not 4.
      bytes.assign(reinterpret_cast<char*>(data), items * (format == 32 ? sizeof(long) : format / 8));
      XFree(data);
    }
    return bytes;
  }

  // A missing property gives an empty vector, so a comparison with the expected list fails cleanly
  // instead of reading past the end.
  std::vector<long> LongProperty(Window window, const char* name) {
    std::string bytes = Property(window, name);
    std::vector<long> values(bytes.size() / sizeof(long));
    memcpy(values.data(), bytes.data(), values.size() * sizeof(long));
    return values;
  }

  // IsViewable needs each ancestor to be mapped as well as the window itself, so it tells more
  // than that the window was shown.
  int MapState(Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(raw_, window, &attributes);
    return attributes.map_state;
  }

  uint32_t PixelAt(Window window, int x, int y) {
    XImage* image = XGetImage(raw_, window, x, y, 1, 1, AllPlanes, ZPixmap);
    // The fallback matches none of the colours that the tests expect, with or without its top
    // byte, so a failed read can't look like a right pixel.
    if (image == nullptr) return 0xDEADBEEF;
    uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0));
    XDestroyImage(image);
    return pixel;
  }

  // Process id of this test's server; 0 means there is none to stop.
  pid_t server_ = 0;
  std::string display_;
  std::unique_ptr<host::Host> host_;
  // The test's own connection, used for looking at the host's windows and for acting as another
  // program. Null until SetUp has come that far.
  Display* raw_ = nullptr;
  Window root_ = 0;
};

TEST_F(X11HostTest, TopLevelWindowCarriesItsDesktopPropertiesAndIsFoundFromAnotherProcess) {
  const std::string title = "Quillamorvestane \xE8\xA8\xAD\xE5\xAE\x9A";  // not Latin-1: "設定"
  host::WindowSpec request;
  request.area = {40, 30, 320, 200};
  request.title = title;
  request.className = "ZoProbe";
  host::NativeId owner = host_->CreateWindow(request);
  ASSERT_NE(owner, 0u);
  EXPECT_EQ(MapState(owner), IsUnmapped) << "new windows start hidden";

  // The same request is used again, so the dialog keeps the owner window's class name and area and
  // differs only in the fields set here.
  request.dialog = true;
  request.owner = owner;
  request.topmost = true;
  request.title = "Caf\xC3\xA9";  // Latin-1 fits WM_NAME as STRING
  host::NativeId dialog = host_->CreateWindow(request);
  ASSERT_NE(dialog, 0u);
  Settle();

  EXPECT_EQ(Property(owner, "_NET_WM_NAME"), title);
  // The two-byte UTF-8 form C3 A9 becomes the single Latin-1 byte E9 in WM_NAME, while
  // _NET_WM_NAME above keeps UTF-8.
  EXPECT_EQ(Property(dialog, "WM_NAME"), "Caf\xE9");
  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(raw_, owner, &hint));
  EXPECT_STREQ(hint.res_class, "ZoProbe");
  XFree(hint.res_name);
  XFree(hint.res_class);
  EXPECT_EQ(LongProperty(owner, "_NET_WM_PID"), std::vector<long>{getpid()});
  Atom* protocols = nullptr;
  int count = 0;
  ASSERT_TRUE(XGetWMProtocols(raw_, owner, &protocols, &count));
  EXPECT_TRUE(std::find(protocols, protocols + count, XInternAtom(raw_, "WM_DELETE_WINDOW", False)) !=
              protocols + count);
  XFree(protocols);
  Window transientFor = 0;
  EXPECT_TRUE(XGetTransientForHint(raw_, dialog, &transientFor));
  EXPECT_EQ(transientFor, owner);
  EXPECT_EQ(LongProperty(dialog, "_NET_WM_WINDOW_TYPE"),
            std::vector<long>{static_cast<long>(XInternAtom(raw_, "_NET_WM_WINDOW_TYPE_DIALOG", False))});
  EXPECT_EQ(LongProperty(dialog, "_NET_WM_STATE"),
            std::vector<long>{static_cast<long>(XInternAtom(raw_, "_NET_WM_STATE_ABOVE", False))});
  // The hints are five longs. Bit 2 of the first says that the third, the decorations, counts; a 0
  // there then asks for none. Without the bit a window manager would ignore that 0.
  std::vector<long> motif = LongProperty(owner, "_MOTIF_WM_HINTS");
  ASSERT_EQ(motif.size(), 5u) << "undecorated windows ask for no frame";
  EXPECT_EQ(motif[0] & 2, 2);
  EXPECT_EQ(motif[2], 0);

  // Only the owner is shown. The dialog stays hidden, and the search below must find it all the
  // same.
  host_->ShowWindow(owner, true);
  WaitFor([&](const Event& e) { return e.type == EventType::Exposed && e.window == owner; });
  EXPECT_EQ(MapState(owner), IsViewable);

  // The other process reports the ids it found through this pipe, as its variables are not shared
  // with the test.
  int result[2];
  ASSERT_EQ(pipe(result), 0);
  pid_t other = fork();
  ASSERT_GE(other, 0);
  // The forked child inherits both X connections, but requests from two processes on one socket
  // would get mixed up. So it opens its own and leaves with _exit, which runs no destructors on
  // the inherited host.
  if (other == 0) {
    // Another process with a connection of its own.
    std::unique_ptr<host::Host> second(host::CreateX11Host());
    host::NativeId found[3] = {};
    if (second) {
      found[0] = second->FindTopLevel("zoprobe", title);  // class and title compare without case
      // Only the beginning of the title: this must find nothing, since titles are compared whole.
      found[1] = second->FindTopLevel("ZoProbe", "Quillamorvestane");
      found[2] = second->FindTopLevel("", "caf\xC3\xA9");
    }
    _exit(write(result[1], found, sizeof found) == sizeof found ? 0 : 1);
  }
  // With the write end closed here, a child that dies without an answer makes the read return 0
  // instead of blocking.
  close(result[1]);
  host::NativeId found[3] = {};
  ASSERT_EQ(read(result[0], found, sizeof found), static_cast<ssize_t>(sizeof found));
  close(result[0]);
  int status = 0;
  waitpid(other, &status, 0);
  EXPECT_EQ(found[0], owner);
  EXPECT_EQ(found[1], 0u);
  EXPECT_EQ(found[2], dialog);
}

TEST_F(X11HostTest, WindowManagerFramesAreLookedInto) {
  // A frame as a reparenting window manager makes it: no WM_CLASS of its own, the client inside.
  Window frame = RawWindow(200, 150, 400, 300, true);
  Window client = RawWindow(0, 0, 380, 270, true);
  XClassHint hint{};
  // XClassHint has non-const members, but XSetClassHint only reads them, so string literals can be
  // lent to it.
  hint.res_name = const_cast<char*>("other");
  hint.res_class = const_cast<char*>("OtherClass");
  XSetClassHint(raw_, client, &hint);
  XStoreName(raw_, client, "Other");
  XReparentWindow(raw_, client, frame, 10, 20);
  XSync(raw_, False);
  // The result must be the client and not the frame around it, as the client carries the class and
  // title. "Another" differs from "Other" only in its beginning, so a match on the end of the
  // title would be caught.
  EXPECT_EQ(host_->FindTopLevel("OtherClass", "Other"), client);
  EXPECT_EQ(host_->FindTopLevel("OtherClass", "Another"), 0u);

  // Our window in a frame: moves come as the window manager's notices in screen coordinates.
  host::WindowSpec request;
  request.area = {0, 0, 100, 80};
  host::NativeId window = ShownWindow(request);
  // The frame stands at (200, 150) and the window at (5, 25) inside it, so the host must report
  // (205, 175) and not the position within the parent.
  XReparentWindow(raw_, window, frame, 5, 25);
  XSync(raw_, False);
  Event moved = Last(WaitFor([](const Event& e) { return e.type == EventType::Moved; }), EventType::Moved);
  EXPECT_EQ(moved.window, window);
  EXPECT_EQ(moved.area.x, 205);
  EXPECT_EQ(moved.area.y, 175);
  // Moving the frame leaves the window where it was within its parent, so the server sends no
  // ConfigureNotify for it. Window managers send one themselves, in root coordinates, and the
  // lines below imitate that: 300 + 5 = 305 and 250 + 25 = 275.
  XMoveWindow(raw_, frame, 300, 250);
  XEvent notice{};
  notice.xconfigure.type = ConfigureNotify;
  notice.xconfigure.event = window;
  notice.xconfigure.window = window;
  notice.xconfigure.x = 305;
  notice.xconfigure.y = 275;
  notice.xconfigure.width = 100;
  notice.xconfigure.height = 80;
  XSendEvent(raw_, window, False, StructureNotifyMask, &notice);
  XSync(raw_, False);
  moved = Last(WaitFor([](const Event& e) { return e.type == EventType::Moved; }), EventType::Moved);
  EXPECT_EQ(moved.area.x, 305);
  EXPECT_EQ(moved.area.y, 275);
  host::Rect area;
  ASSERT_TRUE(host_->GetWindowArea(window, &area));
  EXPECT_EQ(area.x, 305);
}

TEST_F(X11HostTest, ChildOfForeignWindowGoesWithItsParent) {
  Window parent = RawWindow(100, 80, 300, 200, true);
  host::WindowSpec request;
  request.parent = parent;
  request.area = {0, 0, 300, 200};
  host::NativeId child = host_->CreateWindow(request);
  ASSERT_NE(child, 0u);
  EXPECT_EQ(MapState(child), IsUnmapped);
  host_->ShowWindow(child, true);
  Settle();
  EXPECT_EQ(MapState(child), IsViewable);

  host::Rect area;
  ASSERT_TRUE(host_->GetWindowArea(parent, &area));
  EXPECT_EQ(area.x, 100);
  EXPECT_EQ(area.width, 300);
  // GetWindowArea answers in screen coordinates for children too: (0, 0) inside the parent becomes
  // (100, 80).
  ASSERT_TRUE(host_->GetWindowArea(child, &area));
  EXPECT_EQ(area.x, 100);
  EXPECT_EQ(area.y, 80);
  EXPECT_EQ(area.height, 200);

  // The parent's own siblings: the raw window made last is on top of the stack.
  Window above = RawWindow(0, 0, 10, 10, false);
  // A sibling that is not mapped still counts, since the stacking order includes hidden windows.
  EXPECT_EQ(host_->FirstSibling(parent), above);
  EXPECT_EQ(host_->FirstSibling(child), child);
  EXPECT_EQ(host_->FirstSibling(0x7FFFFFF), 0u);

  // The watch must be set before the window is destroyed for its end to be reported as it happens.
  // The child belongs to the host and needs no watch.
  host_->WatchForeignWindow(parent);
  XDestroyWindow(raw_, parent);
  XSync(raw_, False);
  // The two events may come in either order and in different polls, so the flags collect them over
  // all calls of the predicate.
  bool childGone = false, parentGone = false;
  WaitFor([&](const Event& e) {
    childGone |= e.type == EventType::Destroyed && e.window == child;
    parentGone |= e.type == EventType::Destroyed && e.window == parent;
    return childGone && parentGone;
  });
  EXPECT_FALSE(host_->WindowExists(parent));
  EXPECT_FALSE(host_->WindowExists(child));
  EXPECT_TRUE(host_->WindowExists(above));

  // A parent that is already gone: no window, and no harm.
  request.parent = parent;
  EXPECT_EQ(host_->CreateWindow(request), 0u);
  std::vector<Event> events;
  // Watching a window that has already gone must still produce its Destroyed event, or a caller
  // that came too late would wait for it without end.
  host_->WatchForeignWindow(parent);
  host_->PollEvents(&events);
  EXPECT_TRUE(Has(events, EventType::Destroyed, parent));
  // The calls from here on name destroyed windows. The server answers such requests with an error,
  // and Xlib's default handler would end the process, so coming back with a plain failure is the
  // point of the test.
  uint32_t pixel = 0;
  host_->PresentImage(child, {&pixel, 1, 1, 4}, {0, 0, 1, 1}, host::Filter::Bilinear);
  host_->ShowWindow(child, false);
  EXPECT_FALSE(host_->GetWindowArea(parent, &area));
  EXPECT_FALSE(host_->BringToFront(parent));
}

TEST_F(X11HostTest, KeysArriveAsWindowsVirtualKeys) {
  host::WindowSpec request;
  request.area = {0, 0, 100, 100};
  host::NativeId window = ShownWindow(request);

  // state is the modifier mask put into the sent event. A character of 0 means that the key types
  // nothing, and a vk of 0 marks the kana case, where only the character is checked.
  struct Case {
    KeySym keysym;
    unsigned state;
    unsigned vk;
    bool extended;
    char32_t character;
    unsigned scancode;  // 0: not checked
  };
  // Keys that share a scancode are told apart by `extended`: Home and keypad 7 both have 0x47, and
  // only Home sets the flag. With Control held, a letter gives its control character, so Ctrl+A
  // types 1.
  const Case cases[] = {
      {XK_a, 0, 'A', false, U'a', 0x1E},
      {XK_a, ShiftMask, 'A', false, U'A', 0x1E},
      {XK_a, ControlMask, 'A', false, 1, 0},
      {XK_1, 0, '1', false, U'1', 0x02},
      {XK_F1, 0, VK_F1, false, 0, 0x3B},
      {XK_F12, 0, VK_F12, false, 0, 0x58},
      {XK_Escape, 0, VK_ESCAPE, false, 0x1B, 0x01},
      {XK_Return, 0, VK_RETURN, false, U'\r', 0x1C},
      {XK_Tab, 0, VK_TAB, false, U'\t', 0x0F},
      {XK_BackSpace, 0, VK_BACK, false, 8, 0x0E},
      {XK_space, 0, VK_SPACE, false, U' ', 0x39},
      {XK_Left, 0, VK_LEFT, true, 0, 0x4B},
      {XK_Up, 0, VK_UP, true, 0, 0x48},
      {XK_Home, 0, VK_HOME, true, 0, 0x47},
      {XK_Prior, 0, VK_PRIOR, true, 0, 0x49},
      {XK_Next, 0, VK_NEXT, true, 0, 0x51},
      {XK_Insert, 0, VK_INSERT, true, 0, 0x52},
      {XK_Delete, 0, VK_DELETE, true, 0, 0x53},
      {XK_KP_Home, Mod2Mask, VK_NUMPAD7, false, U'7', 0x47},  // NumLock on
      {XK_KP_Home, 0, VK_HOME, false, 0, 0x47},               // NumLock off: not the extended Home
      {XK_KP_Delete, Mod2Mask, VK_DECIMAL, false, U'.', 0x53},
      {XK_KP_Enter, 0, VK_RETURN, true, U'\r', 0x1C},
      {XK_KP_Divide, 0, VK_DIVIDE, true, U'/', 0x35},
      {XK_KP_Add, 0, VK_ADD, false, U'+', 0x4E},
      {XK_Num_Lock, 0, VK_NUMLOCK, true, 0, 0x45},
      {XK_Shift_L, 0, VK_SHIFT, false, 0, 0x2A},
      {XK_Shift_R, 0, VK_SHIFT, false, 0, 0x36},
      {XK_Control_L, 0, VK_CONTROL, false, 0, 0x1D},
      {XK_Control_R, 0, VK_CONTROL, true, 0, 0x1D},
      {XK_Alt_L, 0, VK_MENU, false, 0, 0x38},
      {XK_semicolon, 0, VK_OEM_1, false, U';', 0x27},
      {XK_equal, 0, VK_OEM_PLUS, false, U'=', 0x0D},
      {XK_comma, 0, VK_OEM_COMMA, false, U',', 0x33},
      {XK_minus, 0, VK_OEM_MINUS, false, U'-', 0x0C},
      {XK_period, 0, VK_OEM_PERIOD, false, U'.', 0x34},
      {XK_slash, 0, VK_OEM_2, false, U'/', 0x35},
      {XK_grave, 0, VK_OEM_3, false, U'`', 0x29},
      {XK_bracketleft, 0, VK_OEM_4, false, U'[', 0x1A},
      {XK_backslash, 0, VK_OEM_5, false, U'\\', 0x2B},
      {XK_bracketright, 0, VK_OEM_6, false, U']', 0x1B},
      {XK_apostrophe, 0, VK_OEM_7, false, U'\'', 0x28},
      {XK_Henkan_Mode, 0, VK_CONVERT, false, 0, 0},
      {XK_Muhenkan, 0, VK_NONCONVERT, false, 0, 0},
      {XK_Hiragana_Katakana, 0, VK_KANA, false, 0, 0},
      {XK_F24, 0, VK_F24, false, 0, 0},
      {XK_kana_A, 0, 0, false, 0xFF71, 0},  // half-width katakana; no virtual key of its own
  };
  int spare = 0;  // keys the US map lacks go on unused keycodes
  for (const Case& c : cases) {
    SCOPED_TRACE(XKeysymToString(c.keysym));
    KeyCode keycode = XKeysymToKeycode(raw_, c.keysym);
    if (keycode == 0) {
      int min = 0, max = 0, per = 0;
      XDisplayKeycodes(raw_, &min, &max);
      KeySym* map = XGetKeyboardMapping(raw_, min, max - min + 1, &per);
      // Looks from the highest keycode down for one whose first symbol is empty; the map holds
      // `per` symbols for each keycode. `spare` moves the start below the last one taken: with max
      // 255 and keycode 250 used, spare is 6 and the next search begins at 249.
      for (int code = max - spare; code >= min && keycode == 0; --code) {
        if (map[(code - min) * per] == NoSymbol) keycode = static_cast<KeyCode>(code);
      }
      XFree(map);
      ASSERT_NE(keycode, 0);
      // An ordinary key gets the same symbol on both levels. The kana key gets XK_a on the first
      // and the kana on the second, so that Shift selects the character.
      KeySym symbols[2] = {c.vk == 0 ? XK_a : c.keysym, c.keysym};
      // The change and the key press travel on one connection, so the server handles the change
      // first and the new mapping is in force when the host gets the press.
      XChangeKeyboardMapping(raw_, keycode, 2, symbols, 1);
      spare = max - keycode + 1;
    }
    // The event is sent to the window directly, not typed. The server's real keyboard state is not
    // touched, and the modifiers are just those written into the event.
    XEvent press{};
    press.xkey.type = KeyPress;
    press.xkey.display = raw_;
    press.xkey.window = window;
    press.xkey.root = root_;
    press.xkey.same_screen = True;
    press.xkey.keycode = keycode;
    // A kana keysym on the second level, reached with Shift.
    press.xkey.state = c.state | (c.vk == 0 ? ShiftMask : 0);
    press.xkey.time = 1000;
    XSendEvent(raw_, window, False, KeyPressMask, &press);
    XEvent release = press;
    release.xkey.type = KeyRelease;
    XSendEvent(raw_, window, False, KeyReleaseMask, &release);
    XSync(raw_, False);
    // The release is sent last, so waiting for it also brings in the press. The previous round
    // waited for its own release, so the list starts with this round's press.
    std::vector<Event> events = WaitFor([](const Event& e) { return e.type == EventType::KeyUp; });
    ASSERT_FALSE(events.empty());
    const Event& down = events.front();
    if (c.vk == 0) {
      // 'a' on the first level names the key; the character comes from the second.
      EXPECT_EQ(down.character, c.character);
      continue;
    }
    EXPECT_EQ(down.type, EventType::KeyDown);
    EXPECT_EQ(down.window, window);
    EXPECT_EQ(down.vk, c.vk);
    EXPECT_EQ(down.extended, c.extended);
    EXPECT_EQ(down.character, c.character);
    if (c.scancode != 0) {
      EXPECT_EQ(down.scancode, c.scancode);
    }
    // X reports the modifiers as they were before the event, so pressing Alt arrives with state 0.
    // The host has to take the key itself into account to set alt.
    EXPECT_EQ(down.alt, c.keysym == XK_Alt_L) << "Alt itself is held as it goes down";
    EXPECT_FALSE(down.repeat);
    Event up = Last(events, EventType::KeyUp);
    EXPECT_EQ(up.vk, c.vk);
    EXPECT_FALSE(up.alt);
  }
}

TEST_F(X11HostTest, AltAndRepeatComeFromTheEventState) {
  host::WindowSpec request;
  request.area = {0, 0, 100, 100};
  host::NativeId window = ShownWindow(request);
  // Only the event's own state field says that Alt is held, which is why it is passed for each
  // key.
  auto send = [&](int type, KeySym keysym, unsigned state) {
    XEvent key{};
    key.xkey.type = type;
    key.xkey.window = window;
    key.xkey.root = root_;
    key.xkey.same_screen = True;
    key.xkey.keycode = XKeysymToKeycode(raw_, keysym);
    key.xkey.state = state;
    XSendEvent(raw_, window, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &key);
  };
  send(KeyPress, XK_x, Mod1Mask);
  send(KeyPress, XK_x, Mod1Mask);  // held down: the server repeats the press alone
  send(KeyRelease, XK_x, Mod1Mask);
  send(KeyRelease, XK_Alt_L, Mod1Mask);
  send(KeyPress, XK_x, 0);
  XSync(raw_, False);
  int downs = 0;
  // The third press is the last event sent, so stopping there collects all five: down, down, up,
  // Alt up, down. The && makes ++downs count presses alone.
  std::vector<Event> events =
      WaitFor([&](const Event& e) { return e.type == EventType::KeyDown && ++downs == 3; });
  ASSERT_EQ(events.size(), 5u);
  EXPECT_TRUE(events[0].alt);
  EXPECT_FALSE(events[0].repeat);
  EXPECT_TRUE(events[1].repeat);
  EXPECT_EQ(events[2].type, EventType::KeyUp);
  EXPECT_TRUE(events[2].alt);
  // This release still carries Mod1Mask, since the state describes the moment before it. Copying
  // the bit into alt would wrongly say that Alt is held.
  EXPECT_EQ(events[3].vk, static_cast<unsigned>(VK_MENU));
  EXPECT_FALSE(events[3].alt) << "Alt coming up is no longer held";
  EXPECT_FALSE(events[4].alt);
  EXPECT_FALSE(events[4].repeat) << "released in between";
}

TEST_F(X11HostTest, ButtonsWheelMotionAndCloseRequests) {
  host::WindowSpec request;
  request.area = {50, 50, 200, 200};
  host::NativeId window = ShownWindow(request);
  auto button = [&](int type, unsigned number, int x, int y) {
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.window = window;
    event.xbutton.root = root_;
    event.xbutton.same_screen = True;
    event.xbutton.button = number;
    event.xbutton.x = x;
    event.xbutton.y = y;
    XSendEvent(raw_, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
  };
  // X has no wheel events: buttons 4 and 5 stand for a step up and a step down. The coordinates
  // grow with the button number, so events that got mixed up would show.
  for (unsigned number = 1; number <= 5; ++number) {
    button(ButtonPress, number, 10 * number, 20 * number);
    button(ButtonRelease, number, 10 * number, 20 * number);
  }
  XEvent motion{};
  motion.xmotion.type = MotionNotify;
  motion.xmotion.window = window;
  motion.xmotion.same_screen = True;
  motion.xmotion.x = 33;
  motion.xmotion.y = 44;
  XSendEvent(raw_, window, False, PointerMotionMask, &motion);
  // This is how a window manager asks a program to close a window: a WM_PROTOCOLS message with the
  // WM_DELETE_WINDOW atom in its first long.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(raw_, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(raw_, "WM_DELETE_WINDOW", False));
  // With an empty event mask the server delivers the message to the client that created the
  // window, here the host.
  XSendEvent(raw_, window, False, NoEventMask, &close);
  XSync(raw_, False);

  std::vector<Event> events = WaitFor([](const Event& e) { return e.type == EventType::CloseRequest; });
  // Three buttons give six events and the wheel two, since the releases of buttons 4 and 5 report
  // nothing. Motion and the close request make ten.
  ASSERT_EQ(events.size(), 10u);
  for (int number = 1; number <= 3; ++number) {
    // Presses and releases alternate, so button 2 has its press at index 2 and its release at
    // index 3.
    const Event& down = events[2 * (number - 1)];
    EXPECT_EQ(down.type, EventType::ButtonDown);
    EXPECT_EQ(down.button, number);
    EXPECT_EQ(down.x, 10 * number);
    EXPECT_EQ(down.y, 20 * number);
    EXPECT_EQ(events[2 * (number - 1) + 1].type, EventType::ButtonUp);
  }
  EXPECT_EQ(events[6].type, EventType::Wheel);
  // One step is 120, the Windows wheel unit, positive for up. It comes from button 4, hence the x
  // of 40.
  EXPECT_EQ(events[6].delta, 120);
  EXPECT_EQ(events[6].x, 40);
  EXPECT_EQ(events[7].type, EventType::Wheel);
  EXPECT_EQ(events[7].delta, -120);
  EXPECT_EQ(events[8].type, EventType::Motion);
  EXPECT_EQ(events[8].x, 33);
  EXPECT_EQ(events[8].y, 44);
  EXPECT_EQ(events[9].window, window);
}

TEST_F(X11HostTest, EventsTakenInByAnotherCallStillWakeTheDescriptor) {
  host::WindowSpec request;
  request.area = {0, 0, 100, 100};
  host::NativeId window = ShownWindow(request);
  std::vector<Event> events;
  // Takes out what is left from showing the window, so that the descriptor is quiet to begin with
  // and a later wake-up can only come from the close request.
  host_->PollEvents(&events);
  pollfd readable{host_->EventFd(), POLLIN, 0};
  EXPECT_EQ(poll(&readable, 1, 0), 0);

  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(raw_, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(raw_, "WM_DELETE_WINDOW", False));
  XSendEvent(raw_, window, False, NoEventMask, &close);
  XSync(raw_, False);
  // A round trip reads the message off the connection into the host's queue.
  EXPECT_TRUE(host_->WindowExists(window));
  // The message has already left the socket at this point, so polling the bare connection would
  // sleep on. The descriptor must also report events that the host holds in its queue.
  EXPECT_EQ(poll(&readable, 1, 1000), 1);
  events.clear();
  host_->PollEvents(&events);
  EXPECT_TRUE(Has(events, EventType::CloseRequest, window));
  EXPECT_EQ(poll(&readable, 1, 0), 0) << "quiet again once the queue is empty";
}

TEST_F(X11HostTest, PresentedPixelsReachTheWindow) {
  host::WindowSpec request;
  request.area = {0, 0, 160, 120};
  host::NativeId window = ShownWindow(request);

  // 1:1, with rows padded apart: every pixel as it is.
  const int width = 160, height = 120, pitch = (width + 8) * 4;
  // Each row takes 672 bytes, 168 pixels of which 160 are shown. If the pitch were ignored, each
  // row would start 8 pixels further off than the one before.
  std::vector<uint32_t> pattern(pitch / 4 * height);
  // Red grows with x and green with y, so a shifted or swapped row or column changes the values.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      pattern[y * pitch / 4 + x] = (x * 255 / width) << 16 | (y * 2) << 8 | 0x40;
  }
  host_->PresentImage(window, {pattern.data(), width, height, pitch}, {0, 0, width, height},
                      host::Filter::Bilinear);
  Settle();
  XImage* shown = XGetImage(raw_, window, 0, 0, width, height, AllPlanes, ZPixmap);
  ASSERT_NE(shown, nullptr);
  // Mismatches are counted so that a broken picture gives one failure and not up to 19200.
  int wrong = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      wrong += (XGetPixel(shown, x, y) & 0xFFFFFF) != pattern[y * pitch / 4 + x];
  }
  XDestroyImage(shown);
  EXPECT_EQ(wrong, 0);

  // Scaled up into a part of the window: left half red, right half blue, the rest the window's
  // black background.
  std::vector<uint32_t> halves(40 * 30);
  for (int i = 0; i < 40 * 30; ++i) halves[i] = i % 40 < 20 ? 0xFF0000 : 0x0000FF;
  // The 40 x 30 picture is enlarged three times and covers x from 20 to 139 and y from 10 to 99.
  // The colour change after 20 source columns falls at 20 + 20 * 3 = 80, where the seam is read.
  // The black pixels checked below lie outside this area.
  host_->PresentImage(window, {halves.data(), 40, 30, 40 * 4}, {20, 10, 120, 90}, host::Filter::Bilinear);
  Settle();
  EXPECT_EQ(PixelAt(window, 30, 50) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(PixelAt(window, 130, 50) & 0xFFFFFF, 0x0000FFu);
  uint32_t seam = PixelAt(window, 80, 50);
  EXPECT_GT(seam >> 16 & 0xFF, 0u) << "bilinear: the seam blends";
  EXPECT_GT(seam & 0xFF, 0u);
  EXPECT_EQ(PixelAt(window, 20, 10) & 0xFFFFFF, 0xFF0000u) << "the edge repeats instead of fading";
  EXPECT_EQ(PixelAt(window, 5, 5) & 0xFFFFFF, 0u);
  EXPECT_EQ(PixelAt(window, 150, 110) & 0xFFFFFF, 0u);
  EXPECT_EQ(PixelAt(window, 10, 50) & 0xFFFFFF, 0u);
  EXPECT_EQ(PixelAt(window, 145, 50) & 0xFFFFFF, 0u);

  // Scaled down.
  host_->PresentImage(window, {halves.data(), 40, 30, 40 * 4}, {0, 0, 20, 15}, host::Filter::Bilinear);
  Settle();
  // At half size the colours change at x = 10, so 2 and 17 lie well inside the two halves and
  // blending at the seam does not matter.
  EXPECT_EQ(PixelAt(window, 2, 7) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(PixelAt(window, 17, 7) & 0xFFFFFF, 0x0000FFu);
}

// A 16-bit frame goes to the server as it is; the server converts and scales it.
TEST_F(X11HostTest, SixteenBitFramesAreScaledByTheServer) {
  host::WindowSpec request;
  request.area = {0, 0, 160, 120};
  host::NativeId window = ShownWindow(request);
  std::vector<uint16_t> frame(40 * 30);
  // The two values are full red and full green with 5, 6 and 5 bits for the channels.
  for (int i = 0; i < 40 * 30; ++i) frame[i] = i % 40 < 20 ? 0xF800 : 0x07E0;
  for (host::PixelFormat format : {host::PixelFormat::R5G6B5, host::PixelFormat::X1R5G5B5}) {
    std::vector<uint16_t> pixels = frame;
    // With five bits for each channel, red moves down to bits 10 to 14 and green covers bits 5 to
    // 9. The expected colours on the screen stay the same for both formats.
    if (format == host::PixelFormat::X1R5G5B5)
      for (uint16_t& p : pixels) p = p == 0xF800 ? 0x7C00 : 0x03E0;
    // Each source pixel becomes a 2 x 2 block, so the seam lies at 40 + 20 * 2 = 80. Column 79
    // still shows source column 19 and column 80 shows source column 20, with no mixture between.
    host_->PresentImage(window, {pixels.data(), 40, 30, 40 * 2, format}, {40, 0, 80, 60},
                        host::Filter::Nearest);
    Settle();
    EXPECT_EQ(PixelAt(window, 41, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(PixelAt(window, 79, 59) & 0xFFFFFF, 0xFF0000u) << "nearest: no blend at the seam";
    EXPECT_EQ(PixelAt(window, 80, 59) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(PixelAt(window, 119, 30) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(PixelAt(window, 20, 30) & 0xFFFFFF, 0u);
    EXPECT_EQ(PixelAt(window, 60, 100) & 0xFFFFFF, 0u);
  }
}

TEST_F(X11HostTest, PresentsIntoAWindowWithAlphaOpaquely) {
  XVisualInfo info{};
  if (!XMatchVisualInfo(raw_, DefaultScreen(raw_), 32, TrueColor, &info)) GTEST_SKIP() << "no 32-bit visual";
  XSetWindowAttributes attributes{};
  // A window whose depth differs from its parent's needs a colormap of its own visual and a border
  // pixel of its own; otherwise the server refuses to create it.
  attributes.colormap = XCreateColormap(raw_, root_, info.visual, AllocNone);
  Window parent = XCreateWindow(raw_, root_, 0, 0, 64, 64, 0, 32, InputOutput, info.visual,
                                CWColormap | CWBorderPixel | CWBackPixel, &attributes);
  XMapWindow(raw_, parent);
  XSync(raw_, False);
  host::WindowSpec request;
  request.parent = parent;
  request.area = {0, 0, 64, 64};
  host::NativeId child = ShownWindow(request);
  std::vector<uint32_t> pixels(64 * 64, 0x00123456);  // the X byte is not alpha
  host_->PresentImage(child, {pixels.data(), 64, 64, 64 * 4}, {0, 0, 64, 64}, host::Filter::Bilinear);
  Settle();
  // Here the top byte is compared as well, unlike in the tests above. The source has 0 there,
  // which would be fully transparent in this window, so it has to arrive as FF.
  EXPECT_EQ(PixelAt(child, 10, 10), 0xFF123456u);
  // The same picture is now read as 32 x 32 with its old pitch and enlarged to double size, so the
  // opaque top byte is checked with scaling too.
  host_->PresentImage(child, {pixels.data(), 32, 32, 64 * 4}, {0, 0, 64, 64}, host::Filter::Bilinear);
  Settle();
  EXPECT_EQ(PixelAt(child, 40, 40), 0xFF123456u);
}

TEST_F(X11HostTest, ScreenAndFullScreenWindow) {
  // These are the numbers given to Xvfb in SetUp.
  EXPECT_EQ(host_->ScreenWidth(), 1280);
  EXPECT_EQ(host_->ScreenHeight(), 1024);
  EXPECT_EQ(host_->ScreenDepth(), 32) << "a 24-bit desktop stores 32 bits per pixel";
  EXPECT_GT(host_->RefreshRate(), 0);
  EXPECT_STREQ(host_->Name(), "x11");

  host::WindowSpec request;
  // This area must be overridden by fullscreen. No window manager runs on the private server, so
  // the host has to give the window the size of the screen itself and can't rely on the state
  // property alone.
  request.area = {10, 10, 640, 480};
  request.fullscreen = true;
  host::NativeId window = ShownWindow(request);
  host::Rect area;
  ASSERT_TRUE(host_->GetWindowArea(window, &area));
  EXPECT_EQ(area.x, 0);
  EXPECT_EQ(area.y, 0);
  EXPECT_EQ(area.width, 1280);
  EXPECT_EQ(area.height, 1024);
  EXPECT_EQ(LongProperty(window, "_NET_WM_STATE"),
            std::vector<long>{static_cast<long>(XInternAtom(raw_, "_NET_WM_STATE_FULLSCREEN", False))});
}

TEST_F(X11HostTest, MovesByOthersAreReportedOursAreNot) {
  host::WindowSpec request;
  request.area = {100, 100, 200, 150};
  host::NativeId window = ShownWindow(request);
  host_->SetArea(window, {120, 130, 220, 160});
  XSync(raw_, False);
  host::Rect area;
  ASSERT_TRUE(host_->GetWindowArea(window, &area));
  EXPECT_EQ(area.x, 120);
  EXPECT_EQ(area.width, 220);

  // Someone else (a desktop, here the raw connection) moves it.
  XMoveResizeWindow(raw_, window, 300, 310, 250, 170);
  XSync(raw_, False);
  // The wait ends with the first Moved event. Had SetArea been reported, its event would come
  // first, and either the count or the coordinates below would be wrong.
  std::vector<Event> events = WaitFor([](const Event& e) { return e.type == EventType::Moved; });
  std::vector<Event> moves;
  for (const Event& e : events) {
    if (e.type == EventType::Moved) moves.push_back(e);
  }
  ASSERT_EQ(moves.size(), 1u) << "our own SetArea is not reported back";
  const Event& moved = moves[0];
  EXPECT_EQ(moved.window, window);
  EXPECT_EQ(moved.area.x, 300);
  EXPECT_EQ(moved.area.y, 310);
  EXPECT_EQ(moved.area.width, 250);
  EXPECT_EQ(moved.area.height, 170);
}

TEST_F(X11HostTest, FocusChangesTellWhetherAnotherProgramTookIt) {
  host::WindowSpec request;
  request.area = {0, 0, 100, 100};
  host::NativeId first = ShownWindow(request);
  request.area = {200, 0, 100, 100};
  host::NativeId second = ShownWindow(request);

  host_->Activate(first);
  WaitFor([&](const Event& e) { return e.type == EventType::FocusIn && e.window == first; });
  host_->Activate(second);
  // Accepts a FocusIn of either window; the check of Last below then makes sure that it was the
  // second one.
  std::vector<Event> events = WaitFor([&](const Event& e) { return e.type == EventType::FocusIn; });
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0].type, EventType::FocusOut);
  EXPECT_EQ(events[0].window, first);
  // Focus went from one window of the host to another, so the program as a whole did not lose it.
  // Compare the foreign window below, where otherClient must be true.
  EXPECT_FALSE(events[0].otherClient);
  EXPECT_EQ(Last(events, EventType::FocusIn).window, second);

  Window foreign = RawWindow(400, 0, 50, 50, true);
  EXPECT_TRUE(host_->BringToFront(foreign));
  Event out =
      Last(WaitFor([](const Event& e) { return e.type == EventType::FocusOut; }), EventType::FocusOut);
  EXPECT_EQ(out.window, second);
  EXPECT_TRUE(out.otherClient);
  Window focus = 0;
  int revert = 0;
  // Asks the server itself, so the result does not depend on what the host believes.
  XGetInputFocus(raw_, &focus, &revert);
  EXPECT_EQ(focus, foreign);
  EXPECT_EQ(host_->FirstSibling(foreign), foreign) << "raised to the top";

  // A hidden window of another program stays hidden.
  Window hidden = RawWindow(0, 0, 50, 50, false);
  EXPECT_TRUE(host_->BringToFront(hidden));
  Settle();
  // BringToFront returned true for the hidden window, so success does not mean that the window can
  // be seen.
  EXPECT_EQ(MapState(hidden), IsUnmapped);
  EXPECT_FALSE(host_->BringToFront(0x7FFFFFF));
}

TEST_F(X11HostTest, PointerWarpConfinementAndCursor) {
  ASSERT_TRUE(host_->WarpPointer(100, 200));
  int x = 0, y = 0;
  ASSERT_TRUE(host_->GetPointer(&x, &y));
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 200);

  // The last column and row inside are 300 + 100 - 1 = 399 and 300 + 80 - 1 = 379. The pointer,
  // left at (100, 200), goes to the nearest point inside, (300, 300).
  const host::Rect cage = {300, 300, 100, 80};
  host_->ConfinePointer(&cage);
  ASSERT_TRUE(host_->GetPointer(&x, &y));
  EXPECT_EQ(x, 300) << "brought inside at once";
  EXPECT_EQ(y, 300);
  // Each axis is limited on its own: 1000 becomes 399 and 10 becomes 300.
  host_->WarpPointer(1000, 10);
  host_->GetPointer(&x, &y);
  EXPECT_EQ(x, 399);
  EXPECT_EQ(y, 300);

  // Real motion (not a warp) stops at the edges, corners included.
  const std::string move = "DISPLAY=" + display_ + " xdotool mousemove_relative -- ";
  // xdotool is optional. Without it the motion checks are left out, but both branches lift the
  // confinement, as the pointer must be able to reach (50, 50) later.
  if (std::system("command -v xdotool >/dev/null") == 0) {
    host_->WarpPointer(350, 340);
    ASSERT_EQ(std::system((move + "-500 -500").c_str()), 0);
    host_->GetPointer(&x, &y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 300);
    ASSERT_EQ(std::system((move + "500 500").c_str()), 0);
    host_->GetPointer(&x, &y);
    EXPECT_EQ(x, 399);
    EXPECT_EQ(y, 379);
    // From the corner (399, 379) only the sideways part has an effect: the pointer slides along
    // the bottom edge to x = 300 and y stays at 379.
    ASSERT_EQ(std::system((move + "-500 20").c_str()), 0);
    host_->GetPointer(&x, &y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 379);
    host_->ConfinePointer(nullptr);
    ASSERT_EQ(std::system((move + "100 100").c_str()), 0);
    host_->GetPointer(&x, &y);
    EXPECT_GT(x, 399) << "free again";
  } else {
    host_->ConfinePointer(nullptr);
  }

  host::WindowSpec request;
  request.area = {0, 0, 100, 100};
  host::NativeId window = ShownWindow(request);
  // The cursor shown on the screen is that of the window under the pointer, so the pointer must be
  // over this one for SetCursorVisible to have a visible effect.
  host_->WarpPointer(50, 50);
  auto cursorIsBlank = [&] {
    // The cursor is changed on the host's connection and read on the other one, so the change has
    // to be settled first.
    Settle();
    XFixesCursorImage* cursor = XFixesGetCursorImage(raw_);
    bool blank = true;
    // The pixels are ARGB values with alpha in bits 24 to 31. A cursor whose pixels all have alpha
    // 0 can't be seen, whatever its colours.
    for (int i = 0; i < cursor->width * cursor->height; ++i) blank &= (cursor->pixels[i] >> 24) == 0;
    XFree(cursor);
    return blank;
  };
  host_->SetCursorVisible(window, false);
  EXPECT_TRUE(cursorIsBlank());
  host_->SetCursorVisible(window, true);
  EXPECT_FALSE(cursorIsBlank());
}

TEST_F(X11HostTest, VerticalBlanksComeAtTheDisplayRateAndNeverHang) {
  host::WindowSpec request;
  request.area = {0, 0, 100, 100};
  host::NativeId shown = ShownWindow(request);
  auto seconds = [](auto since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  };
  auto start = std::chrono::steady_clock::now();
  // Sixty waits take one second at 60 Hz. The limits are wide, from 20 to 120 blanks a second, so
  // that a busy machine does not fail the test.
  for (int i = 0; i < 60; ++i) host_->WaitVerticalBlank(shown);
  EXPECT_GT(seconds(start), 0.5);
  EXPECT_LT(seconds(start), 3.0);

  // An event that comes in while a wait reads the connection still wakes the descriptor. The
  // move lands inside the wait most times; rounds make a miss of it unlikely.
  for (int round = 0; round < 5; ++round) {
    // The thread uses only raw_ while the main thread uses only host_, so neither connection is
    // used from two threads at once. The join ends this before the next round.
    std::thread mover([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
      // The x differs from round to round, because moving a window to where it already stands
      // produces no event.
      XMoveWindow(raw_, shown, 20 + round, 30);
      XSync(raw_, False);
    });
    host_->WaitVerticalBlank(shown);
    mover.join();
    pollfd readable{host_->EventFd(), POLLIN, 0};
    ASSERT_EQ(poll(&readable, 1, 500), 1) << round;
    std::vector<Event> events;
    host_->PollEvents(&events);
    EXPECT_TRUE(Has(events, EventType::Moved, shown)) << round;
  }

  // A window that is unmapped, or not ours, is not waited on for long.
  host::NativeId hidden = host_->CreateWindow(request);
  ASSERT_NE(hidden, 0u);
  // A hidden window of ours, no window at all, and an id that names none: each must return soon
  // instead of waiting for a blank that may not come.
  for (host::NativeId window : {hidden, host::NativeId{0}, host::NativeId{0x7FFFFFF}}) {
    start = std::chrono::steady_clock::now();
    host_->WaitVerticalBlank(window);
    EXPECT_LT(seconds(start), 0.2) << window;
  }
  // This window has been waited on successfully before, so anything the host keeps from those
  // waits must not make it wait on a window that is now hidden.
  host_->ShowWindow(shown, false);
  start = std::chrono::steady_clock::now();
  host_->WaitVerticalBlank(shown);
  EXPECT_LT(seconds(start), 0.2) << "hidden since its last wait";
}

TEST_F(X11HostTest, ServerGoingAwayIsAnEventNotAnExit) {
  host::WindowSpec request;
  request.area = {0, 0, 100, 100};
  host::NativeId window = ShownWindow(request);
  // By default Xlib ends the process once a connection breaks. The empty handler lets calls on
  // raw_ return instead, so that it can still be closed at the end.
  XSetIOErrorExitHandler(
      raw_, [](Display*, void*) {}, nullptr);  // the test's own connection breaks too
  StopServer();
  // The host reports its windows as destroyed, so a program learns of the loss through the events
  // it already handles.
  std::vector<Event> events = WaitFor([&](const Event& e) { return e.type == EventType::Destroyed; });
  EXPECT_TRUE(Has(events, EventType::Destroyed, window));
  // Every call still returns, with failure values.
  EXPECT_FALSE(host_->WindowExists(window));
  EXPECT_EQ(host_->CreateWindow(request), 0u);
  uint32_t pixel = 0;
  host_->PresentImage(window, {&pixel, 1, 1, 4}, {0, 0, 1, 1}, host::Filter::Bilinear);
  int x = 0, y = 0;
  EXPECT_FALSE(host_->GetPointer(&x, &y));
  EXPECT_EQ(host_->FindTopLevel("", ""), 0u);
  host_->WaitVerticalBlank(window);
  // The loss is reported once: a later poll must bring nothing more, or an event loop would see
  // the same end again and again.
  events.clear();
  host_->PollEvents(&events);
  EXPECT_TRUE(events.empty());
  // Closed here and set to null, so that TearDown does not close it a second time.
  XCloseDisplay(raw_);
  raw_ = nullptr;
}

}  // namespace
