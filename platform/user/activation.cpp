// activation.cpp -- the active window, the keyboard focus, mouse capture and the application's
// activation (WM_ACTIVATEAPP) as the desktop moves the focus between programs.
#include "user/display_mode.h"
#include "user/window_manager.h"

namespace user {
namespace {

HWND active = nullptr;
HWND focus = nullptr;
HWND capture = nullptr;
bool app_active = false;

WPARAM ActivateParam(WORD state, HWND hwnd) {
  Window* w = Find(hwnd);
  return MAKEWPARAM(state, w != nullptr && (w->style & WS_MINIMIZE) ? 1 : 0);
}

void SendActivateApp(bool on) {
  for (HWND h : TopLevelWindows())
    if (Window* w = Find(h); w != nullptr && !w->destroying) Send(h, WM_ACTIVATEAPP, on ? TRUE : FALSE, 0);
}

bool CanTakeActivation(const Window& w) {
  return !w.destroying && (w.style & WS_VISIBLE) && !(w.style & WS_MINIMIZE) && Enabled(w);
}

// A disabled window stands for its enabled popup (a message box over it), as on Windows.
Window* EnabledPopupOf(HWND owner) {
  for (HWND h : Stacking())
    if (Window* w = Find(h); w != nullptr && !IsChild(*w) && w->owner == owner && CanTakeActivation(*w))
      return w;
  return nullptr;
}

}  // namespace

HWND ActiveWindow() {
  return active;
}
HWND FocusWindow() {
  return focus;
}
bool AppActive() {
  return app_active;
}
HWND CaptureWindow() {
  return capture;
}

void Activate(Window* top, bool askHost) {
  HWND h = top->hwnd;
  if (app_active && active == h) {
    if (askHost) host::Current().Activate(Native(h));
    return;
  }
  HWND previous = active;
  if (!app_active) {
    app_active = true;
    if (display_mode::Emulated()) ResumeCursorClip();
    SendActivateApp(true);
  }
  if (Find(h) == nullptr) return;
  active = h;
  RaiseInStacking(h);
  if (previous != nullptr && previous != h && Find(previous) != nullptr)
    Send(previous, WM_ACTIVATE, ActivateParam(WA_INACTIVE, previous), reinterpret_cast<LPARAM>(h));
  if (Find(h) == nullptr || active != h) return;
  Send(h, WM_ACTIVATE, ActivateParam(WA_ACTIVE, h), reinterpret_cast<LPARAM>(previous));
  if (Find(h) == nullptr || active != h) return;
  // The focus does not stay behind in a window that is no longer active.
  if (focus != nullptr && !IsAncestorOrSelf(h, focus)) SetFocusTo(nullptr);
  if (askHost) host::Current().Activate(Native(h));
}

// A program in a full-screen display mode of its own gives the display back when another program
// takes the focus, as DirectDraw has it on Windows: the cursor is no longer confined and the
// full-screen window is minimised, until the program is active again.
void GiveBackTheDisplay() {
  if (!display_mode::Emulated()) return;
  SuspendCursorClip();
  for (HWND h : TopLevelWindows())
    if (Window* w = Find(h); w != nullptr && !w->destroying && w->fullscreen && (w->style & WS_VISIBLE))
      CloseWindow(h);
}

void DeactivateApp() {
  if (!app_active) return;
  HWND old = active;
  if (old != nullptr) Send(old, WM_ACTIVATE, ActivateParam(WA_INACTIVE, old), 0);
  app_active = false;
  active = nullptr;
  SendActivateApp(false);
  if (focus != nullptr && old != nullptr && IsAncestorOrSelf(old, focus)) SetFocusTo(nullptr);
  GiveBackTheDisplay();
}

void PassActivation(Window* leaving) {
  if (active == nullptr || active != leaving->hwnd) return;
  Window* next = nullptr;
  if (Window* owner = Find(leaving->owner); owner != nullptr && CanTakeActivation(*owner)) next = owner;
  for (HWND h : Stacking()) {
    if (next != nullptr) break;
    Window* w = Find(h);
    if (h != leaving->hwnd && !IsChild(*w) && CanTakeActivation(*w)) next = w;
  }
  if (next != nullptr)
    Activate(next, true);
  else
    DeactivateApp();
}

void SetFocusTo(HWND hwnd) {
  if (focus == hwnd) return;
  HWND old = focus;
  focus = hwnd;
  if (old != nullptr && Find(old) != nullptr) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd != nullptr && focus == hwnd && Find(hwnd) != nullptr)
    Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

void HostFocusIn(Window* w) {
  HWND hwnd = w->hwnd;
  bool embedded;
  Window* top = TopOf(w, &embedded);
  // A child of another program's window takes the keyboard without activating us: that
  // program owns the top-level window.
  if (embedded) {
    if (Enabled(*w)) SetFocusTo(hwnd);
    return;
  }
  if (!Enabled(*top)) {
    if (Window* popup = EnabledPopupOf(top->hwnd)) Activate(popup, true);
    return;
  }
  // The desktop gave a minimised window the focus: it is back (a full-screen one that gave back
  // the display, for instance).
  const HWND topHwnd = top->hwnd;
  if (top->style & WS_MINIMIZE) ShowWindow(topHwnd, SW_RESTORE);
  top = Find(topHwnd);
  if (top == nullptr || Find(hwnd) == nullptr) return;
  if (!app_active || active != top->hwnd) Activate(top, false);
  if (w != top && Find(hwnd) != nullptr && active == top->hwnd) SetFocusTo(hwnd);
}

void HostFocusOut(Window* w) {
  bool embedded;
  Window* top = TopOf(w, &embedded);
  if (embedded) {
    if (IsAncestorOrSelf(w->hwnd, focus)) SetFocusTo(nullptr);
    return;
  }
  if (app_active && active == top->hwnd) DeactivateApp();
}

void ForgetWindow(HWND hwnd) {
  if (active == hwnd) active = nullptr;
  if (focus == hwnd) focus = nullptr;
  if (capture == hwnd) capture = nullptr;
}

}  // namespace user

using user::Find;
using user::Window;

BOOL WINAPI SetForegroundWindow(HWND hWnd) {
  if (Window* w = Find(hWnd)) {
    bool embedded;
    Window* top = user::TopOf(w, &embedded);
    if (embedded) return host::Current().BringToFront(user::Native(top->parent)) ? TRUE : FALSE;
    user::Activate(top, true);
    return TRUE;
  }
  if (!user::IsForeign(hWnd)) return FALSE;
  return host::Current().BringToFront(user::Native(hWnd)) ? TRUE : FALSE;
}

// The host does not tell which program is in front when it is not us.
HWND WINAPI GetForegroundWindow(void) {
  return user::AppActive() ? user::ActiveWindow() : nullptr;
}

HWND WINAPI SetActiveWindow(HWND hWnd) {
  Window* w = Find(hWnd);
  if (w == nullptr) {
    SetLastError(user::IsForeign(hWnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND previous = user::ActiveWindow();
  bool embedded;
  Window* top = user::TopOf(w, &embedded);
  if (!embedded) user::Activate(top, true);
  return previous;
}

HWND WINAPI GetActiveWindow(void) {
  return user::ActiveWindow();
}

HWND WINAPI SetFocus(HWND hWnd) {
  HWND previous = user::FocusWindow();
  if (hWnd == nullptr) {
    user::SetFocusTo(nullptr);
    return previous;
  }
  Window* w = Find(hWnd);
  if (w == nullptr) {
    SetLastError(user::IsForeign(hWnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  bool embedded;
  Window* top = user::TopOf(w, &embedded);
  if (embedded) {
    host::Current().Activate(user::Native(hWnd));
  } else if (!user::AppActive() || user::ActiveWindow() != top->hwnd) {
    user::Activate(top, true);
  }
  if (Find(hWnd) != nullptr) user::SetFocusTo(hWnd);
  return previous;
}

HWND WINAPI GetFocus(void) {
  return user::FocusWindow();
}

HWND WINAPI SetCapture(HWND hWnd) {
  if (Find(hWnd) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND previous = user::capture;
  user::capture = hWnd;
  if (previous != nullptr && previous != hWnd)
    user::Send(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
  return previous;
}

BOOL WINAPI ReleaseCapture(void) {
  HWND previous = user::capture;
  user::capture = nullptr;
  if (previous != nullptr) user::Send(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND WINAPI GetCapture(void) {
  return user::capture;
}
