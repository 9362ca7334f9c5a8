// headless_host.cpp -- a desktop in memory: windows, stacking, focus, pointer and injected input.
#include "host/headless/headless_host.h"

#include <cstdio>
#include <cstdlib>

#include "host/headless/png.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

namespace host {
namespace {

// Virtual-key codes the keyboard model needs (the host speaks Windows key codes).
constexpr unsigned kShift = 0x10, kControl = 0x11, kMenu = 0x12;
// InjectKey counts either sided code, or the plain one, as shift or control being held.
constexpr unsigned kLShift = 0xA0, kRShift = 0xA1, kLControl = 0xA2, kRControl = 0xA3;

// One row of the key table. The extended flag tells apart keys that share a scan code: 0x24 and
// 0x67 both have 0x47, and only the first is extended.
struct KeyInfo {
  unsigned vk;
  unsigned scancode;
  bool extended;
};

// Set-1 scan codes of a Japanese 106/109 keyboard for the keys a program commonly sees.
constexpr KeyInfo kKeys[] = {
    {0x08, 0x0E, false}, {0x09, 0x0F, false}, {0x0D, 0x1C, false}, {0x10, 0x2A, false}, {0x11, 0x1D, false},
    {0x12, 0x38, false}, {0x13, 0x45, false}, {0x14, 0x3A, false}, {0x15, 0x70, false}, {0x19, 0x29, false},
    {0x1B, 0x01, false}, {0x1C, 0x79, false}, {0x1D, 0x7B, false}, {0x20, 0x39, false}, {0x21, 0x49, true},
    {0x22, 0x51, true},  {0x23, 0x4F, true},  {0x24, 0x47, true},  {0x25, 0x4B, true},  {0x26, 0x48, true},
    {0x27, 0x4D, true},  {0x28, 0x50, true},  {0x2C, 0x37, true},  {0x2D, 0x52, true},  {0x2E, 0x53, true},
    {0x30, 0x0B, false}, {0x31, 0x02, false}, {0x32, 0x03, false}, {0x33, 0x04, false}, {0x34, 0x05, false},
    {0x35, 0x06, false}, {0x36, 0x07, false}, {0x37, 0x08, false}, {0x38, 0x09, false}, {0x39, 0x0A, false},
    {0x41, 0x1E, false}, {0x42, 0x30, false}, {0x43, 0x2E, false}, {0x44, 0x20, false}, {0x45, 0x12, false},
    {0x46, 0x21, false}, {0x47, 0x22, false}, {0x48, 0x23, false}, {0x49, 0x17, false}, {0x4A, 0x24, false},
    {0x4B, 0x25, false}, {0x4C, 0x26, false}, {0x4D, 0x32, false}, {0x4E, 0x31, false}, {0x4F, 0x18, false},
    {0x50, 0x19, false}, {0x51, 0x10, false}, {0x52, 0x13, false}, {0x53, 0x1F, false}, {0x54, 0x14, false},
    {0x55, 0x16, false}, {0x56, 0x2F, false}, {0x57, 0x11, false}, {0x58, 0x2D, false}, {0x59, 0x15, false},
    {0x5A, 0x2C, false}, {0x5B, 0x5B, true},  {0x5C, 0x5C, true},  {0x5D, 0x5D, true},  {0x60, 0x52, false},
    {0x61, 0x4F, false}, {0x62, 0x50, false}, {0x63, 0x51, false}, {0x64, 0x4B, false}, {0x65, 0x4C, false},
    {0x66, 0x4D, false}, {0x67, 0x47, false}, {0x68, 0x48, false}, {0x69, 0x49, false}, {0x6A, 0x37, false},
    {0x6B, 0x4E, false}, {0x6D, 0x4A, false}, {0x6E, 0x53, false}, {0x6F, 0x35, true},  {0x70, 0x3B, false},
    {0x71, 0x3C, false}, {0x72, 0x3D, false}, {0x73, 0x3E, false}, {0x74, 0x3F, false}, {0x75, 0x40, false},
    {0x76, 0x41, false}, {0x77, 0x42, false}, {0x78, 0x43, false}, {0x79, 0x44, false}, {0x7A, 0x57, false},
    {0x7B, 0x58, false}, {0x90, 0x45, true},  {0x91, 0x46, false}, {0xA0, 0x2A, false}, {0xA1, 0x36, false},
    {0xA2, 0x1D, false}, {0xA3, 0x1D, true},  {0xA4, 0x38, false}, {0xA5, 0x38, true},  {0xBA, 0x28, false},
    {0xBB, 0x27, false}, {0xBC, 0x33, false}, {0xBD, 0x0C, false}, {0xBE, 0x34, false}, {0xBF, 0x35, false},
    {0xC0, 0x1A, false}, {0xDB, 0x1B, false}, {0xDC, 0x7D, false}, {0xDD, 0x2B, false}, {0xDE, 0x0D, false},
    {0xE2, 0x73, false},
};

// Linear search by virtual-key code. A null result is normal for keys outside the table; InjectKey
// then leaves the event's scancode and extended flag at their defaults.
const KeyInfo* LookUpKey(unsigned vk) {
  for (const KeyInfo& k : kKeys)
    if (k.vk == vk) return &k;
  return nullptr;
}

// The character a key types on a Japanese layout, 0 when it types none.
char32_t CharacterOf(unsigned vk, bool shift, bool control) {
  if (vk >= 'A' && vk <= 'Z') {
    // Control with a letter gives the ASCII control character, whatever shift is: 'C' is 0x43, so
    // 0x43 - 0x41 + 1 = 3.
    if (control) return vk - 'A' + 1;
    return shift ? vk : vk - 'A' + 'a';
  }
  // From here on control suppresses the character, even for Enter, Tab and space.
  if (control) return 0;
  if (vk >= '0' && vk <= '9') {
    // Indexed by digit. Entry 0 is the NUL character, so shift+0 falls in with the rule that 0
    // means no character; shift+2 gives the double quote.
    static const char shifted[] = "\0!\"#$%&'()";
    return shift ? static_cast<char32_t>(shifted[vk - '0']) : vk;
  }
  // Keypad digits ignore shift: 0x65 gives '5' either way.
  if (vk >= 0x60 && vk <= 0x69) return '0' + (vk - 0x60);
  switch (vk) {
    case 0x08:
      return 0x08;
    case 0x09:
      return '\t';
    case 0x0D:
      return '\r';
    case 0x1B:
      return 0x1B;
    case 0x20:
      return ' ';
    case 0x6A:
      return '*';
    case 0x6B:
      return '+';
    case 0x6D:
      return '-';
    case 0x6E:
      return '.';
    case 0x6F:
      return '/';
    case 0xBA:
      return shift ? '*' : ':';
    case 0xBB:
      return shift ? '+' : ';';
    case 0xBC:
      return shift ? '<' : ',';
    case 0xBD:
      return shift ? '=' : '-';
    case 0xBE:
      return shift ? '>' : '.';
    case 0xBF:
      return shift ? '?' : '/';
    case 0xC0:
      return shift ? '`' : '@';
    case 0xDB:
      return shift ? '{' : '[';
    case 0xDD:
      return shift ? '}' : ']';
    case 0xDE:
      return shift ? '~' : '^';
    case 0xE2:
      return shift ? '_' : '\\';
    default:
      return 0;
  }
}

// The right and bottom edges are exclusive: x = 5 with width 10 covers 5 to 14. An empty rectangle
// therefore contains no point.
bool Inside(const Rect& r, int x, int y) {
  return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

}  // namespace

namespace {

// std::atexit takes a plain function without arguments, so the host to report on has to be
// reachable through a global.
HeadlessHost* capture_host = nullptr;

void WriteCaptureAtExit() {
  capture_host->WriteCapture();
}

}  // namespace

// EFD_NONBLOCK is required by PollEvents, which reads until the descriptor has nothing left; a
// blocking descriptor would hang it there with lock_ held.
HeadlessHost::HeadlessHost() : event_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  const char* capture = std::getenv("ZO_CAPTURE");
  // Only the first host built with a non-empty ZO_CAPTURE claims the capture, so the exit handler
  // is registered once and PresentImage keeps frame statistics for that host alone.
  if (capture != nullptr && *capture != '\0' && capture_host == nullptr) {
    capture_host = this;
    std::atexit(WriteCaptureAtExit);
  }
}

// Works from the copies PresentImage took of the last picture and client size, so the window that
// showed the frame may already be destroyed by the time this runs.
void HeadlessHost::WriteCapture() {
  const char* path = std::getenv("ZO_CAPTURE");
  std::lock_guard<std::mutex> guard(lock_);
  if (presentedFrames_ == 0) {
    std::fprintf(stderr, "headless: no frame was shown\n");
    return;
  }
  double seconds = std::chrono::duration<double>(lastFrame_ - firstFrame_).count();
  std::fprintf(stderr, "headless: %llu frames shown", static_cast<unsigned long long>(presentedFrames_));
  // The rate counts intervals, not frames: 61 frames whose first and last are 1 s apart make 60
  // per second. A single frame, or a zero time span, has no rate to print.
  if (presentedFrames_ > 1 && seconds > 0)
    std::fprintf(stderr, " in %.2f s: %.1f frames per second", seconds, (presentedFrames_ - 1) / seconds);
  std::fprintf(stderr, "\n");
  // The window's client area as it showed the last frame.
  const int width = std::max(lastPictureWidth_, 1), height = std::max(lastPictureHeight_, 1);
  std::vector<uint32_t> frame(static_cast<size_t>(width) * height, 0);
  lastPicture_.Draw(frame.data(), width, height, 0, 0, Rect{0, 0, width, height});
  if (WritePng(path, frame.data(), width, height))
    std::fprintf(stderr, "headless: last frame (%d x %d) written to %s\n", width, height, path);
  else
    std::fprintf(stderr, "headless: cannot write %s\n", path);
}

HeadlessHost::~HeadlessHost() {
  if (event_fd_ >= 0) close(event_fd_);
}

// lock_ is a non-recursive mutex that public methods take themselves, so none of them may be
// called by code already holding it. Work they share belongs in the private helpers, which expect
// it held.
int HeadlessHost::ScreenWidth() {
  std::lock_guard<std::mutex> guard(lock_);
  return width_;
}
int HeadlessHost::ScreenHeight() {
  std::lock_guard<std::mutex> guard(lock_);
  return height_;
}
int HeadlessHost::ScreenDepth() {
  std::lock_guard<std::mutex> guard(lock_);
  return depth_;
}

// Null for an unknown id and for 0, which no window has; the walks up the parent chain rely on
// that to end. The pointer stays valid while other windows are added, but not once this one is
// removed.
HeadlessHost::Window* HeadlessHost::Find(NativeId id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : &it->second;
}

bool HeadlessHost::Shown(NativeId id) {
  for (Window* w = Find(id); w != nullptr; w = Find(w->parent))
    if (!w->visible || w->minimized) return false;
  // For an unknown id the loop body never runs, so existence has to be tested separately.
  return Find(id) != nullptr;
}

// Sums the areas up the parent chain, since a child's position is relative to its parent: a child
// at (10, 20) in a top-level window at (100, 50) starts at (110, 70). An unknown id gives (0, 0).
void HeadlessHost::ScreenOrigin(NativeId id, int* x, int* y) {
  *x = *y = 0;
  for (Window* w = Find(id); w != nullptr; w = Find(w->parent)) {
    *x += w->area.x;
    *y += w->area.y;
  }
}

// Walks from id up towards the root, so a window contains itself. An id of 0 is contained in
// nothing, which lets callers pass focus_ unchecked.
bool HeadlessHost::Contains(NativeId ancestor, NativeId id) {
  for (Window* w = Find(id); w != nullptr; id = w->parent, w = Find(id))
    if (id == ancestor) return true;
  return false;
}

// Stops at the window whose parent is 0. An unknown id comes back unchanged, so callers that
// dereference the result through Find must have checked the window first.
NativeId HeadlessHost::TopLevelOf(NativeId id) {
  for (Window* w = Find(id); w != nullptr && w->parent != 0; w = Find(id)) id = w->parent;
  return id;
}

// Moves one entry to the front of order_; its children need no move, as stacking is compared among
// siblings only. A raised ordinary window still lies behind topmost ones, because StackedSiblings
// lists those first.
void HeadlessHost::Raise(NativeId id) {
  auto it = std::find(order_.begin(), order_.end(), id);
  if (it == order_.end()) return;
  order_.erase(it);
  order_.insert(order_.begin(), id);
}

// Children of one parent, front first; parent 0 gives the top-level windows. Two passes over
// order_ put the topmost group ahead while keeping the order inside each group. Hidden and
// minimized windows are included, so callers filter them where it matters.
std::vector<NativeId> HeadlessHost::StackedSiblings(NativeId parent) {
  std::vector<NativeId> out;
  for (bool topmost : {true, false})
    for (NativeId id : order_) {
      // Not checked for null: order_ and windows_ hold the same ids, and whoever adds to or
      // removes from one must do so to the other.
      const Window* w = Find(id);
      if (w->parent == parent && w->topmost == topmost) out.push_back(id);
    }
  return out;
}

// Queues the event and raises the eventfd counter, which makes the descriptor from EventFd
// readable for a waiting event loop.
void HeadlessHost::Push(Event event) {
  events_.push_back(event);
  uint64_t one = 1;
  // Only fails when the counter saturates, and then the descriptor is readable anyway.
  [[maybe_unused]] ssize_t written = write(event_fd_, &one, sizeof one);
}

// The desktop moves the keyboard focus; our windows hear about it as X clients do.
void HeadlessHost::MoveFocus(NativeId to, bool toOtherClient) {
  NativeId from = focus_;
  // Refocusing the same window queues nothing. InjectActivation has to work around this return
  // when no window has the focus.
  if (from == to) return;
  focus_ = to;
  // Foreign windows take and lose the focus silently; only ours get events. FocusOut is queued
  // before FocusIn, and it alone carries toOtherClient.
  if (Window* old = Find(from); old != nullptr && old->ours) {
    Event e;
    e.type = EventType::FocusOut;
    e.window = from;
    e.otherClient = toOtherClient;
    Push(e);
  }
  if (Window* w = Find(to); w != nullptr && w->ours) {
    Event e;
    e.type = EventType::FocusIn;
    e.window = to;
    Push(e);
  }
}

// Keeps the pointer on the screen and inside the confinement, if one is set. Limits are inclusive:
// a confinement at x = 100 with width 50 allows 100 to 149.
void HeadlessHost::ClampPointer() {
  int left = 0, top = 0, right = width_ - 1, bottom = height_ - 1;
  if (confine_) {
    left = std::max(left, confine_->x);
    top = std::max(top, confine_->y);
    right = std::min(right, confine_->x + confine_->width - 1);
    bottom = std::min(bottom, confine_->y + confine_->height - 1);
  }
  // When the confinement misses the screen on an axis, the range is empty and that coordinate
  // stays put; std::clamp is undefined with low above high.
  if (right >= left) pointer_x_ = std::clamp(pointer_x_, left, right);
  if (bottom >= top) pointer_y_ = std::clamp(pointer_y_, top, bottom);
}

// The deepest shown window of ours under a screen point.
NativeId HeadlessHost::OurWindowAt(int x, int y) {
  NativeId found = 0;
  NativeId parent = 0;
  // Each round takes the frontmost shown window under the point among the children of the last
  // hit, then descends into it. The walk ends when no child is hit.
  for (;;) {
    NativeId hit = 0;
    for (NativeId id : StackedSiblings(parent)) {
      if (!Shown(id)) continue;
      int ox, oy;
      ScreenOrigin(id, &ox, &oy);
      const Window* w = Find(id);
      if (Inside(Rect{ox, oy, w->area.width, w->area.height}, x, y)) {
        hit = id;
        break;
      }
    }
    if (hit == 0) break;
    // A foreign window still hides what lies behind it, but is not itself an answer: a point over
    // a foreign top-level window with none of ours inside gives 0.
    if (Find(hit)->ours) found = hit;
    parent = hit;
  }
  return found;
}

// With the name in parentheses, a function-like macro called CreateWindow, such as the one in the
// Windows headers, would not expand here. The new window starts hidden, in front of its siblings
// and without focus; an unknown parent gives 0.
NativeId(HeadlessHost::CreateWindow)(const WindowSpec& request) {
  std::lock_guard<std::mutex> guard(lock_);
  if (request.parent != 0 && Find(request.parent) == nullptr) return 0;
  NativeId id = next_id_++;
  Window w;
  w.parent = request.parent;
  w.ours = true;
  w.area = request.area;
  if (request.fullscreen) w.area = Rect{0, 0, width_, height_};
  w.topmost = request.topmost;
  w.title = request.title;
  w.className = request.className;
  windows_[id] = w;
  order_.insert(order_.begin(), id);
  return id;
}

// Removes a window with all its descendants, ours or foreign. A focused one just clears focus_,
// without a FocusOut event.
void HeadlessHost::Remove(NativeId id) {
  std::vector<NativeId> doomed;
  // The ids are gathered first because Contains needs the parent links: erasing a parent early
  // would cut its children off from the search, and erasing while iterating would invalidate the
  // loop.
  for (auto& [other, w] : windows_)
    if (Contains(id, other)) doomed.push_back(other);
  for (NativeId d : doomed) {
    windows_.erase(d);
    order_.erase(std::find(order_.begin(), order_.end(), d));
    if (focus_ == d) focus_ = 0;
  }
}

void HeadlessHost::DestroyWindow(NativeId window) {
  std::lock_guard<std::mutex> guard(lock_);
  Window* w = Find(window);
  if (w == nullptr || !w->ours) return;
  Remove(window);
}

// Showing a window also restores it from minimized, but neither raises nor focuses it. Hiding it
// takes the focus away if the window or a descendant has it.
void HeadlessHost::ShowWindow(NativeId window, bool visible) {
  std::lock_guard<std::mutex> guard(lock_);
  Window* w = Find(window);
  if (w == nullptr || !w->ours) return;
  w->visible = visible;
  if (visible) w->minimized = false;
  if (!visible && Contains(window, focus_)) MoveFocus(0, true);
}

void HeadlessHost::SetArea(NativeId window, const Rect& area) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Window* w = Find(window); w != nullptr && w->ours) w->area = area;
}

void HeadlessHost::SetTitle(NativeId window, const std::string& title) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Window* w = Find(window); w != nullptr && w->ours) w->title = title;
}

void HeadlessHost::SetTopmost(NativeId window, bool topmost) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Window* w = Find(window); w != nullptr && w->ours) w->topmost = topmost;
}

void HeadlessHost::Minimize(NativeId window) {
  std::lock_guard<std::mutex> guard(lock_);
  Window* w = Find(window);
  if (w == nullptr || !w->ours) return;
  w->minimized = true;
  if (Contains(window, focus_)) MoveFocus(0, true);
}

// Restores, raises and focuses. The window itself must already be visible; this does not show a
// hidden one.
void HeadlessHost::Activate(NativeId window) {
  std::lock_guard<std::mutex> guard(lock_);
  Window* w = Find(window);
  if (w == nullptr || !w->visible) return;
  // Only the top-level window is restored, and that happens before the Shown test, which would
  // otherwise reject it as minimized. A hidden or minimized window further up the chain still
  // stops the activation.
  Find(TopLevelOf(window))->minimized = false;
  if (!Shown(window)) return;
  Raise(TopLevelOf(window));
  // If the target is foreign, the window of ours losing the focus is told that another client got
  // it.
  MoveFocus(window, !w->ours);
}

void HeadlessHost::PresentImage(NativeId window, const Image& image, const Rect& dest, Filter filter) {
  std::lock_guard<std::mutex> guard(lock_);
  Window* w = Find(window);
  // A pitch smaller than one row of pixels is refused together with empty images, and the previous
  // picture then stays.
  if (w == nullptr || !w->ours || image.pixels == nullptr || image.width <= 0 || image.height <= 0 ||
      image.pitch < image.width * BytesPerPixel(image.format)) {
    return;
  }
  w->picture.Keep(image, dest, filter);
  // Copied at each present, as the window may be resized or gone when WriteCapture runs.
  if (capture_host == this) {
    auto now = std::chrono::steady_clock::now();
    if (presentedFrames_++ == 0) firstFrame_ = now;
    lastFrame_ = now;
    lastPicture_ = w->picture;
    lastPictureWidth_ = w->area.width;
    lastPictureHeight_ = w->area.height;
  }
}

bool HeadlessHost::WindowExists(NativeId window) {
  std::lock_guard<std::mutex> guard(lock_);
  return Find(window) != nullptr;
}

bool HeadlessHost::GetWindowArea(NativeId window, Rect* area) {
  std::lock_guard<std::mutex> guard(lock_);
  Window* w = Find(window);
  if (w == nullptr) return false;
  // Position comes out in screen coordinates even for a child, whose stored area is relative to
  // its parent.
  ScreenOrigin(window, &area->x, &area->y);
  area->width = w->area.width;
  area->height = w->area.height;
  return true;
}

NativeId HeadlessHost::FirstSibling(NativeId window) {
  std::lock_guard<std::mutex> guard(lock_);
  Window* w = Find(window);
  if (w == nullptr) return 0;
  // Never empty, since the window is itself among its parent's children; it returns its own id
  // when it is frontmost.
  return StackedSiblings(w->parent).front();
}

// An empty class name or title matches anything, and the frontmost match wins. Hidden windows and
// our own are searched too.
NativeId HeadlessHost::FindTopLevel(const std::string& className, const std::string& title) {
  std::lock_guard<std::mutex> guard(lock_);
  for (NativeId id : StackedSiblings(0)) {
    const Window* w = Find(id);
    if ((className.empty() || w->className == className) && (title.empty() || w->title == title)) return id;
  }
  return 0;
}

// Unlike Activate, this does not restore a minimized window: anything not shown is refused with
// false.
bool HeadlessHost::BringToFront(NativeId window) {
  std::lock_guard<std::mutex> guard(lock_);
  Window* w = Find(window);
  if (w == nullptr || !Shown(window)) return false;
  Raise(TopLevelOf(window));
  MoveFocus(window, !w->ours);
  return true;
}

// Marks a foreign window so that DestroyForeignWindow queues a Destroyed event for it; ours get
// that event without being marked.
void HeadlessHost::WatchForeignWindow(NativeId window) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Window* w = Find(window); w != nullptr && !w->ours) w->watched = true;
}

void HeadlessHost::SetCursorVisible(NativeId window, bool visible) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Window* w = Find(window); w != nullptr && w->ours) w->cursorVisible = visible;
}

bool HeadlessHost::GetPointer(int* x, int* y) {
  std::lock_guard<std::mutex> guard(lock_);
  *x = pointer_x_;
  *y = pointer_y_;
  return true;
}

bool HeadlessHost::WarpPointer(int x, int y) {
  std::lock_guard<std::mutex> guard(lock_);
  pointer_x_ = x;
  pointer_y_ = y;
  ClampPointer();
  // A warp moves the pointer like the hand does: the window under it sees the motion.
  if (NativeId under = OurWindowAt(pointer_x_, pointer_y_); under != 0) {
    int ox, oy;
    ScreenOrigin(under, &ox, &oy);
    Event e;
    e.type = EventType::Motion;
    e.window = under;
    // Screen position turned into the window's client coordinates: a pointer at (130, 90) over a
    // window whose origin is (100, 50) reports (30, 40).
    e.x = pointer_x_ - ox;
    e.y = pointer_y_ - oy;
    Push(e);
  }
  return true;
}

// Null lifts the confinement. Setting one moves the pointer inside at once, without a Motion
// event.
void HeadlessHost::ConfinePointer(const Rect* area) {
  std::lock_guard<std::mutex> guard(lock_);
  if (area == nullptr)
    confine_.reset();
  else
    confine_ = *area;
  ClampPointer();
}

// No speaker here; the platform records beeps itself.
void HeadlessHost::Beep() {}

void HeadlessHost::PollEvents(std::vector<Event>* out) {
  std::lock_guard<std::mutex> guard(lock_);
  uint64_t count;
  // One read returns the whole counter and resets it to zero; the next finds nothing and ends the
  // loop. Draining and emptying the queue under the same lock as Push means no event is left
  // queued with the descriptor unreadable.
  while (read(event_fd_, &count, sizeof count) > 0) {
  }
  // Appends, so events already in the caller's vector stay in front.
  out->insert(out->end(), events_.begin(), events_.end());
  events_.clear();
}

// Pulls the pointer back inside the new size. Existing windows keep their areas, including those
// created fullscreen.
void HeadlessHost::SetScreenSize(int width, int height) {
  std::lock_guard<std::mutex> guard(lock_);
  width_ = width;
  height_ = height;
  ClampPointer();
}

void HeadlessHost::SetScreenDepth(int bits) {
  std::lock_guard<std::mutex> guard(lock_);
  depth_ = bits;
}

void HeadlessHost::InjectKey(NativeId window, unsigned vk, bool down, bool alt, uint32_t timeMs) {
  std::lock_guard<std::mutex> guard(lock_);
  Window* w = Find(window);
  if (w == nullptr || !w->ours) return;
  Event e;
  e.type = down ? EventType::KeyDown : EventType::KeyUp;
  e.window = window;
  e.timeMs = timeMs;
  e.vk = vk;
  if (const KeyInfo* k = LookUpKey(vk)) {
    e.scancode = k->scancode;
    e.extended = k->extended;
  }
  // Read before the held-key set changes, so releasing kMenu still reports alt, while its first
  // press does so only if the caller passes alt.
  e.alt = alt || keys_down_.count(kMenu) != 0;
  if (down) {
    // The insert fails when the key is already held, which marks a second press without a release
    // as a repeat.
    e.repeat = !keys_down_.insert(vk).second;
    bool shift = keys_down_.count(kShift) || keys_down_.count(kLShift) || keys_down_.count(kRShift);
    bool control = keys_down_.count(kControl) || keys_down_.count(kLControl) || keys_down_.count(kRControl);
    // Only presses carry a character. The set already includes the key just pressed.
    e.character = CharacterOf(vk, shift, control);
  } else {
    keys_down_.erase(vk);
  }
  Push(e);
}

void HeadlessHost::InjectMouseMove(NativeId window, int x, int y, uint32_t timeMs) {
  std::lock_guard<std::mutex> guard(lock_);
  Window* w = Find(window);
  if (w == nullptr || !w->ours) return;
  int ox, oy;
  ScreenOrigin(window, &ox, &oy);
  pointer_x_ = ox + x;
  pointer_y_ = oy + y;
  ClampPointer();
  Event e;
  e.type = EventType::Motion;
  e.window = window;
  e.timeMs = timeMs;
  // Taken from the clamped pointer, not from the arguments: with a window at x = 100 and x = -200
  // passed in, the pointer stops at 0 and the event reports -100.
  e.x = pointer_x_ - ox;
  e.y = pointer_y_ - oy;
  Push(e);
}

void HeadlessHost::InjectButton(NativeId window, int button, bool down, int x, int y, uint32_t timeMs) {
  std::lock_guard<std::mutex> guard(lock_);
  Window* w = Find(window);
  if (w == nullptr || !w->ours) return;
  int ox, oy;
  ScreenOrigin(window, &ox, &oy);
  pointer_x_ = ox + x;
  pointer_y_ = oy + y;
  Event e;
  e.type = down ? EventType::ButtonDown : EventType::ButtonUp;
  e.window = window;
  e.timeMs = timeMs;
  e.button = button;
  e.x = x;
  e.y = y;
  Push(e);
}

// The position only travels in the event; the pointer itself does not move.
void HeadlessHost::InjectWheel(NativeId window, int delta, int x, int y, uint32_t timeMs) {
  std::lock_guard<std::mutex> guard(lock_);
  Window* w = Find(window);
  if (w == nullptr || !w->ours) return;
  Event e;
  e.type = EventType::Wheel;
  e.window = window;
  e.timeMs = timeMs;
  e.delta = delta;
  e.x = x;
  e.y = y;
  Push(e);
}

// Activating restores and raises the top-level window, then focuses the given one. Deactivating
// does nothing while the focus is in an unrelated window.
void HeadlessHost::InjectActivation(NativeId window, bool active) {
  std::lock_guard<std::mutex> guard(lock_);
  Window* w = Find(window);
  if (w == nullptr || !w->ours) return;
  if (active) {
    Find(TopLevelOf(window))->minimized = false;
    Raise(TopLevelOf(window));
    MoveFocus(window, false);
  } else if (Contains(window, focus_) || focus_ == 0) {
    // With no focus set, MoveFocus(0) would return early. Pretending the window had it makes sure
    // the FocusOut event is queued.
    if (focus_ == 0) focus_ = window;
    MoveFocus(0, true);
  }
}

void HeadlessHost::InjectCloseRequest(NativeId window) {
  std::lock_guard<std::mutex> guard(lock_);
  Window* w = Find(window);
  if (w == nullptr || !w->ours) return;
  Event e;
  e.type = EventType::CloseRequest;
  e.window = window;
  Push(e);
}

// A foreign window is visible from the start and goes in front of its siblings without taking the
// focus. Since ours stays false, calls such as SetArea, ShowWindow and DestroyWindow leave it
// alone.
NativeId HeadlessHost::CreateForeignWindow(const Rect& area, NativeId parent) {
  std::lock_guard<std::mutex> guard(lock_);
  if (parent != 0 && Find(parent) == nullptr) return 0;
  NativeId id = next_id_++;
  Window w;
  w.parent = parent;
  w.area = area;
  w.visible = true;
  windows_[id] = w;
  order_.insert(order_.begin(), id);
  return id;
}

void HeadlessHost::DestroyForeignWindow(NativeId window) {
  std::lock_guard<std::mutex> guard(lock_);
  Window* w = Find(window);
  if (w == nullptr || w->ours) return;
  // Taking a window down takes its children down too, ours included; each one we know of is told.
  for (auto& [id, other] : windows_) {
    if (!Contains(window, id) || !(other.ours || other.watched)) continue;
    Event e;
    e.type = EventType::Destroyed;
    e.window = id;
    Push(e);
  }
  Remove(window);
}

void HeadlessHost::PointerPosition(int* x, int* y) {
  std::lock_guard<std::mutex> guard(lock_);
  *x = pointer_x_;
  *y = pointer_y_;
}

bool HeadlessHost::PointerConfined(Rect* area) {
  std::lock_guard<std::mutex> guard(lock_);
  // The area is written only when a confinement is set; passing null just asks whether there is
  // one.
  if (confine_ && area != nullptr) *area = *confine_;
  return confine_.has_value();
}

bool HeadlessHost::CursorHiddenOver(NativeId window) {
  std::lock_guard<std::mutex> guard(lock_);
  Window* w = Find(window);
  return w != nullptr && !w->cursorVisible;
}

// Top-level windows come first in stacking order, topmost ones ahead; children follow in plain
// order_ order, not grouped by parent.
std::vector<NativeId> HeadlessHost::VisibleWindows() {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<NativeId> out;
  for (NativeId id : StackedSiblings(0))
    if (Shown(id)) out.push_back(id);
  for (NativeId id : order_)
    if (Find(id)->parent != 0 && Shown(id)) out.push_back(id);
  return out;
}

NativeId HeadlessHost::ForegroundWindow() {
  std::lock_guard<std::mutex> guard(lock_);
  // The focus may be on a child, but the foreground window is its top-level ancestor.
  return focus_ == 0 ? 0 : TopLevelOf(focus_);
}

bool HeadlessHost::IsTopmost(NativeId window) {
  std::lock_guard<std::mutex> guard(lock_);
  Window* w = Find(window);
  return w != nullptr && w->topmost;
}

// Gives the picture at its own size, with dest reported alongside rather than applied; ShownOver
// is the variant that scales it into place.
std::optional<HeadlessHost::Presented> HeadlessHost::LastPresented(NativeId window) {
  std::lock_guard<std::mutex> guard(lock_);
  Window* w = Find(window);
  if (w == nullptr || w->picture.Empty()) return std::nullopt;
  Presented shown;
  shown.pixels = w->picture.Argb();
  shown.width = w->picture.width;
  shown.height = w->picture.height;
  shown.dest = w->picture.dest;
  return shown;
}

std::optional<HeadlessHost::Presented> HeadlessHost::ShownOver(NativeId window, const Rect& part) {
  std::lock_guard<std::mutex> guard(lock_);
  Window* w = Find(window);
  if (w == nullptr || w->picture.Empty() || part.width <= 0 || part.height <= 0) return std::nullopt;
  Presented shown;
  shown.width = part.width;
  shown.height = part.height;
  shown.dest = part;
  shown.pixels.assign(static_cast<size_t>(part.width) * part.height, 0);
  // The negative offset shifts the part to the buffer's corner: for a part at (40, 30), client
  // pixel (40, 30) lands at index 0.
  w->picture.Draw(shown.pixels.data(), part.width, part.height, -part.x, -part.y,
                  Rect{0, 0, part.width, part.height});
  return shown;
}

bool HeadlessHost::Compose(NativeId id, int x, int y, const Rect& clip, Presented* out) {
  const Window* w = Find(id);
  // The window's area cut to the clip. A 100 x 50 child at (150, 80) in a 200 x 100 window leaves
  // a box of 50 x 20 at (150, 80).
  Rect box{std::max(clip.x, x), std::max(clip.y, y), 0, 0};
  box.width = std::min(clip.x + clip.width, x + w->area.width) - box.x;
  box.height = std::min(clip.y + clip.height, y + w->area.height) - box.y;
  // Children are clipped to this box too, so with nothing of the window left, none of them could
  // show either.
  if (box.width <= 0 || box.height <= 0) return false;
  bool any = false;
  const Picture& p = w->picture;
  if (!p.Empty() && p.dest.width > 0 && p.dest.height > 0) {
    any = true;
    // Each picture is scaled into its place as the host shows it.
    p.Draw(out->pixels.data(), out->width, out->height, x, y, box);
  }
  std::vector<NativeId> children = StackedSiblings(id);
  // Back to front, so that nearer siblings paint over farther ones, and all of them over the
  // parent's own picture.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const Window* c = Find(*it);
    // Compose comes last in the condition, so hidden and minimized children are skipped with
    // everything inside them.
    if (c->visible && !c->minimized && Compose(*it, x + c->area.x, y + c->area.y, box, out)) any = true;
  }
  return any;
}

std::optional<HeadlessHost::Presented> HeadlessHost::Composite(NativeId window) {
  std::lock_guard<std::mutex> guard(lock_);
  Window* w = Find(window);
  if (w == nullptr || w->area.width <= 0 || w->area.height <= 0) return std::nullopt;
  Presented out;
  out.width = w->area.width;
  out.height = w->area.height;
  out.dest = Rect{0, 0, out.width, out.height};
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
  // The window is drawn at (0, 0) whatever its place on the screen, and its own visible and
  // minimized flags are not consulted; only those of its descendants are.
  if (!Compose(window, 0, 0, out.dest, &out)) return std::nullopt;
  return out;
}

Host* CreateHeadlessHost() {
  return new HeadlessHost();
}

HeadlessHost* Headless() {
  // The cast gives null when the current host is of another kind, so callers must check before
  // using the test functions.
  return dynamic_cast<HeadlessHost*>(&Current());
}

}  // namespace host
