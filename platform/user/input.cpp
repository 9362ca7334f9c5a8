// input.cpp -- host events become Windows input: key and mouse messages with their Windows
// parameters, double clicks, the keyboard state tables, and the desktop's window events.
#include <atomic>
#include <cstdlib>

#include "kernel/named_objects.h"
#include "user/window_manager.h"

namespace user {
namespace {

// Key state as Windows keeps it: bit 0x80 down, bit 0x01 toggled. `async_keys` follows the
// events as they arrive, `queue_keys` the input messages as the program takes them.
BYTE async_keys[256];
BYTE queue_keys[256];
bool pressed_since_query[256];

std::atomic<LONG> cursor_x{0}, cursor_y{0};

struct Click {
  int button = 0;
  HWND hwnd = nullptr;
  DWORD time = 0;
  POINT at{};
};
Click last_click;

int GenericKey(int vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
      return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
      return VK_MENU;
    default:
      return vk;
  }
}

bool Down(const BYTE* table, int vk) {
  return (table[vk] & 0x80) != 0;
}

void Key(Window* w, const host::Event& e, DWORD time) {
  const int vk = static_cast<int>(e.vk);
  if (vk <= 0 || vk > 0xFF) return;
  const bool down = e.type == host::EventType::KeyDown;
  const bool wasDown = e.repeat || Down(async_keys, vk);
  SetKeyState(async_keys, vk, down, e.scancode, e.extended);
  if (down) pressed_since_query[vk] = pressed_since_query[GenericKey(vk)] = true;

  const int messageVk = GenericKey(vk);
  // The Alt key's own press and release are system keys too; it is held only while down.
  const bool alt = messageVk == VK_MENU ? down : (e.alt || Down(async_keys, VK_MENU));
  const bool control = Down(async_keys, VK_CONTROL);

  // Keys go to the focus window; without one, to the active window as system keys.
  HWND target = FocusWindow();
  bool noFocus = false;
  if (target == nullptr && (target = ActiveWindow()) != nullptr) noFocus = true;
  if (target == nullptr) target = w->hwnd;
  Window* t = Find(target);
  if (t == nullptr || !Enabled(*t)) return;

  const bool sys = noFocus || ((alt || messageVk == VK_MENU) && !control) || messageVk == VK_F10;
  const UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  DWORD bits = 1 | ((e.scancode & 0xFF) << 16);
  if (e.extended) bits |= 1u << 24;
  if (sys && alt) bits |= 1u << 29;
  if (!down || wasDown) bits |= 1u << 30;
  if (!down) bits |= 1u << 31;

  InputMessage in;
  in.msg =
      MSG{target, message, static_cast<WPARAM>(messageVk), static_cast<LPARAM>(bits), time, LastCursor()};
  in.character = down ? e.character : 0;
  in.keyVk = vk;
  in.keyDown = down;
  in.scancode = e.scancode;
  in.extended = e.extended;
  QueueInput(in);
}

// The window under a point, as the window manager finds it: from our outermost window down
// through the visible children, front first. A child that answers HTTRANSPARENT (a group box, a
// static) lets the point through to what lies below it, and a disabled child takes nothing.
HWND WindowAtPoint(Window* top, POINT screen) {
  HWND found = top->hwnd;
  for (;;) {
    HWND next = nullptr;
    for (HWND h : Stacking()) {
      Window* c = Find(h);
      if (c == nullptr || !IsChild(*c) || c->parent != found ||
          (c->style & (WS_VISIBLE | WS_DISABLED)) != WS_VISIBLE)
        continue;
      RECT r;
      if (!GetWindowRect(h, &r) || !PtInRect(&r, screen)) continue;
      if (Send(h, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTTRANSPARENT) continue;
      next = h;
      break;
    }
    if (next == nullptr) return found;
    found = next;
  }
}

// The button press and release go into the key state now; which window gets the message is
// decided when the program takes it (ResolveMouse), as the capture may change before then.
void Mouse(Window* w, const host::Event& e, DWORD time) {
  POINT screen = FromHostClient(w, e.x, e.y);
  RememberCursor(screen);
  UINT message = WM_MOUSEMOVE;
  int vk = 0;
  const bool down = e.type == host::EventType::ButtonDown;
  if (e.type != host::EventType::Motion) {
    static const UINT kDown[] = {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
    static const UINT kUp[] = {WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
    static const int kVk[] = {VK_LBUTTON, VK_MBUTTON, VK_RBUTTON};
    if (e.button < 1 || e.button > 3) return;
    const int b = e.button - 1;
    vk = kVk[b];
    SetKeyState(async_keys, vk, down, 0, false);
    message = down ? kDown[b] : kUp[b];
  }
  InputMessage in;
  in.msg = MSG{nullptr, message, MouseKeyFlags(), 0, time, screen};
  in.source = w->hwnd;
  in.setCursor = true;
  in.keyVk = vk;
  in.keyDown = down;
  QueueInput(in);
}

void Wheel(Window* w, const host::Event& e, DWORD time) {
  POINT screen = FromHostClient(w, e.x, e.y);
  RememberCursor(screen);
  HWND target = FocusWindow();
  if (target == nullptr) target = ActiveWindow();
  if (target == nullptr) target = w->hwnd;
  Window* t = Find(target);
  if (t == nullptr || !Enabled(*t)) return;
  InputMessage in;
  in.msg = MSG{target,
               WM_MOUSEWHEEL,
               MAKEWPARAM(MouseKeyFlags(), static_cast<SHORT>(e.delta)),
               MAKELPARAM(screen.x, screen.y),
               time,
               screen};
  QueueInput(in);
}

}  // namespace

bool ResolveMouse(InputMessage* in) {
  Window* w = Find(in->source);
  in->source = nullptr;
  HWND capture = CaptureWindow();
  HWND target = capture != nullptr ? capture : (w != nullptr ? WindowAtPoint(TopOf(w), in->msg.pt) : nullptr);
  Window* t = Find(target);
  if (t == nullptr || (capture == nullptr && !Enabled(*t))) return false;
  const POINT screen = in->msg.pt;
  POINT origin{0, 0};
  ClientOrigin(target, &origin);
  in->msg.hwnd = target;
  in->msg.lParam = MAKELPARAM(screen.x - origin.x, screen.y - origin.y);
  const UINT m = in->msg.message;
  if (m == WM_LBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_RBUTTONDOWN) {
    const int button = m == WM_LBUTTONDOWN ? 1 : m == WM_MBUTTONDOWN ? 2 : 3;
    // A second press inside the double-click rectangle and time of the first; a third press
    // starts over.
    const DWORD time = in->msg.time;
    const bool twice = last_click.button == button && last_click.hwnd == target &&
                       time - last_click.time <= GetDoubleClickTime() &&
                       std::abs(screen.x - last_click.at.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                       std::abs(screen.y - last_click.at.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (twice && (t->cls->style & CS_DBLCLKS)) {
      in->msg.message += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
      last_click = Click{};
    } else {
      last_click = Click{button, target, time, screen};
    }
  }
  return true;
}

void SetKeyState(BYTE* table, int vk, bool down, unsigned scancode, bool extended) {
  int sided = vk;
  const int generic = GenericKey(vk);
  if (vk == VK_SHIFT) sided = scancode == 0x36 ? VK_RSHIFT : VK_LSHIFT;
  if (vk == VK_CONTROL) sided = extended ? VK_RCONTROL : VK_LCONTROL;
  if (vk == VK_MENU) sided = extended ? VK_RMENU : VK_LMENU;
  auto set = [table](int k, bool d) {
    BYTE toggle = table[k] & 0x01;
    if (d && !(table[k] & 0x80)) toggle ^= 0x01;
    table[k] = static_cast<BYTE>(toggle | (d ? 0x80 : 0));
  };
  set(sided, down);
  if (generic != sided) {
    static const int kLeft[] = {VK_LSHIFT, VK_LCONTROL, VK_LMENU};
    static const int kGeneric[] = {VK_SHIFT, VK_CONTROL, VK_MENU};
    for (int i = 0; i < 3; ++i)
      if (kGeneric[i] == generic) set(generic, Down(table, kLeft[i]) || Down(table, kLeft[i] + 1));
  }
}

DWORD MouseKeyFlags() {
  DWORD flags = 0;
  if (Down(async_keys, VK_LBUTTON)) flags |= MK_LBUTTON;
  if (Down(async_keys, VK_RBUTTON)) flags |= MK_RBUTTON;
  if (Down(async_keys, VK_MBUTTON)) flags |= MK_MBUTTON;
  if (Down(async_keys, VK_SHIFT)) flags |= MK_SHIFT;
  if (Down(async_keys, VK_CONTROL)) flags |= MK_CONTROL;
  return flags;
}

void RememberCursor(POINT screen) {
  cursor_x = screen.x;
  cursor_y = screen.y;
}

POINT LastCursor() {
  return POINT{cursor_x.load(), cursor_y.load()};
}

void InputTaken(const InputMessage& in) {
  if (in.keyVk != 0) SetKeyState(queue_keys, in.keyVk, in.keyDown, in.scancode, in.extended);
}

void HandleHostEvent(const host::Event& e) {
  HWND hwnd = Hwnd(e.window);
  Window* w = Find(hwnd);
  if (e.type == host::EventType::Destroyed) {
    if (w != nullptr) {
      Destroy(w, true);
      return;
    }
    // Another program's window went away, and our children of it with it: a process that lived
    // in a host's window is ending.
    for (auto& c : AllWindows()) {
      if (IsChild(*c) && c->parent == hwnd && Find(c->hwnd) != nullptr) {
        named_objects::MarkProcessEnding();
        Destroy(c.get(), true);
      }
    }
    return;
  }
  if (w == nullptr) return;
  const DWORD time = e.timeMs != 0 ? e.timeMs : timeGetTime();
  switch (e.type) {
    case host::EventType::KeyDown:
    case host::EventType::KeyUp:
      Key(w, e, time);
      break;
    case host::EventType::ButtonDown:
    case host::EventType::ButtonUp:
    case host::EventType::Motion:
      Mouse(w, e, time);
      break;
    case host::EventType::Wheel:
      Wheel(w, e, time);
      break;
    case host::EventType::FocusIn:
      HostFocusIn(w);
      break;
    case host::EventType::FocusOut:
      if (e.otherClient) HostFocusOut(w);
      break;
    case host::EventType::Moved:
      HostMoved(w, e.area);
      break;
    case host::EventType::CloseRequest:
      PostToQueue(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case host::EventType::Exposed:
      Invalidate(w, nullptr, true);
      break;
    case host::EventType::PointerOver:
      if (CaptureWindow() == nullptr)
        Send(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
      break;
    case host::EventType::Destroyed:
      break;
  }
}

}  // namespace user

SHORT WINAPI GetKeyState(int nVirtKey) {
  if (nVirtKey <= 0 || nVirtKey > 0xFF) return 0;
  // The state byte widened with its sign, as Windows returns it: down keys read negative.
  return static_cast<SHORT>(static_cast<signed char>(user::queue_keys[nVirtKey]));
}

SHORT WINAPI GetAsyncKeyState(int vKey) {
  if (vKey <= 0 || vKey > 0xFF) return 0;
  SHORT state = static_cast<SHORT>((user::async_keys[vKey] & 0x80 ? 0x8000 : 0) |
                                   (user::pressed_since_query[vKey] ? 1 : 0));
  user::pressed_since_query[vKey] = false;
  return state;
}
