// headless_host.h -- the host without a display: windows live in memory, input is injected, and
// a small desktop model gives focus and stacking. The extra members serve platform/testing.h.
#pragma once

#include <map>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <deque>

#include "host/headless/picture.h"
#include "host/host.h"

namespace host {

class HeadlessHost : public Host {
 public:
  HeadlessHost();
  ~HeadlessHost() override;

  const char* Name() const override { return "headless"; }
  std::string SessionName() override { return "headless"; }
  int ScreenWidth() override;
  int ScreenHeight() override;
  int ScreenDepth() override;
  int RefreshRate() override { return 60; }
  Rect PrimaryMonitor() override { return Rect{0, 0, ScreenWidth(), ScreenHeight()}; }

  NativeId(CreateWindow)(const WindowSpec& request) override;
  void DestroyWindow(NativeId window) override;
  void ShowWindow(NativeId window, bool visible) override;
  void SetArea(NativeId window, const Rect& area) override;
  void SetTitle(NativeId window, const std::string& title) override;
  void SetTopmost(NativeId window, bool topmost) override;
  void Minimize(NativeId window) override;
  void Activate(NativeId window) override;
  void PresentImage(NativeId window, const Image& image, const Rect& dest, Filter filter) override;

  bool WindowExists(NativeId window) override;
  bool GetWindowArea(NativeId window, Rect* area) override;
  NativeId FirstSibling(NativeId window) override;
  NativeId FindTopLevel(const std::string& className, const std::string& title) override;
  bool BringToFront(NativeId window) override;
  void WatchForeignWindow(NativeId window) override;

  void SetCursorVisible(NativeId window, bool visible) override;
  bool GetPointer(int* x, int* y) override;
  bool WarpPointer(int x, int y) override;
  void ConfinePointer(const Rect* area) override;
  void Beep() override;

  void PollEvents(std::vector<Event>* out) override;
  int EventFd() override { return event_fd_; }

  void WaitVerticalBlank(NativeId window) override {}

  // --- The desktop as tests drive and inspect it -------------------------------------------
  void SetScreenSize(int width, int height);
  void SetScreenDepth(int bits);
  // Input to one of our windows; positions in its client coordinates, time in milliseconds.
  void InjectKey(NativeId window, unsigned vk, bool down, bool alt, uint32_t timeMs);
  void InjectMouseMove(NativeId window, int x, int y, uint32_t timeMs);
  void InjectButton(NativeId window, int button, bool down, int x, int y, uint32_t timeMs);
  void InjectWheel(NativeId window, int delta, int x, int y, uint32_t timeMs);
  // The user gives our window the focus, or moves it to another program.
  void InjectActivation(NativeId window, bool active);
  void InjectCloseRequest(NativeId window);
  // Windows of other programs.
  NativeId CreateForeignWindow(const Rect& area, NativeId parent);
  void DestroyForeignWindow(NativeId window);

  void PointerPosition(int* x, int* y);
  bool PointerConfined(Rect* area);
  bool CursorHiddenOver(NativeId window);
  std::vector<NativeId> VisibleWindows();
  NativeId ForegroundWindow();
  bool IsTopmost(NativeId window);

  // The last image shown in a window, as X8R8G8B8.
  struct Presented {
    std::vector<uint32_t> pixels;  // width * height, rows packed
    int width = 0, height = 0;
    Rect dest;
  };
  std::optional<Presented> LastPresented(NativeId window);
  // What a window's own last picture shows over `part` of its client area, scaled into its place
  // (black where it shows nothing); nullopt when the window has shown nothing.
  std::optional<Presented> ShownOver(NativeId window, const Rect& part);
  // What the desktop shows of a window's client area: its last picture, with those of its shown
  // children over it as they are stacked (black where nothing was shown); nullopt when neither the
  // window nor any child of it has shown anything.
  std::optional<Presented> Composite(NativeId window);

  // With ZO_CAPTURE naming a PNG file: at exit the last frame shown is written there and the
  // number of frames and their rate are printed (the run command's report on machines without a
  // display).
  void WriteCapture();

 private:
  struct Window {
    NativeId parent = 0;
    bool ours = false;
    Rect area;  // screen coordinates for top-level windows, the parent's client coordinates otherwise
    bool visible = false;
    bool minimized = false;
    bool topmost = false;
    bool watched = false;
    bool cursorVisible = true;
    std::string title;
    std::string className;
    Picture picture;
  };

  // All callers hold lock_.
  Window* Find(NativeId id);
  bool Shown(NativeId id);  // visible, not minimized, and so are its ancestors
  void ScreenOrigin(NativeId id, int* x, int* y);
  bool Contains(NativeId ancestor, NativeId id);
  NativeId TopLevelOf(NativeId id);
  void Raise(NativeId id);
  std::vector<NativeId> StackedSiblings(NativeId parent);
  void MoveFocus(NativeId to, bool toOtherClient);
  void ClampPointer();
  NativeId OurWindowAt(int x, int y);
  void Push(Event event);
  void Remove(NativeId id);
  // Draws a window and its shown children into `out`, the window's client origin at (x, y),
  // inside `clip`; true when anything had been shown.
  bool Compose(NativeId id, int x, int y, const Rect& clip, Presented* out);

  std::mutex lock_;
  // Every frame shown, for the capture at exit.
  uint64_t presentedFrames_ = 0;
  std::chrono::steady_clock::time_point firstFrame_, lastFrame_;
  Picture lastPicture_;
  int lastPictureWidth_ = 0, lastPictureHeight_ = 0;  // the client area it was shown in
  int width_ = 1920, height_ = 1080, depth_ = 32;
  NativeId next_id_ = 0x02000001;
  std::map<NativeId, Window> windows_;
  std::vector<NativeId> order_;  // every window, front first
  NativeId focus_ = 0;
  int pointer_x_ = 960, pointer_y_ = 540;
  std::optional<Rect> confine_;
  std::set<unsigned> keys_down_;
  std::deque<Event> events_;
  int event_fd_ = -1;
};

// The headless host when it serves the process, else null.
HeadlessHost* Headless();

}  // namespace host
