// geometry.cpp -- where windows are: frames from styles, window and client rectangles, screen
// coordinates, placement and show state, and how the host is told about them.
#include <algorithm>

#include "user/display_mode.h"
#include "user/window_manager.h"

namespace user {
namespace {

// Keeps each window's outer rectangle and derives the rest from it: the frame, the client
// rectangle, the screen origin and the area given to the host. Geometry changes go through Place,
// which stores the rectangle, refreshes the host area and sends WM_MOVE and WM_SIZE; moves
// reported by the host arrive through HostMoved and use the same path without being echoed back. A
// child's rectangle is relative to its parent's client area, a top-level window's to the screen.
// Messages run program code that can destroy the window, so a handle must be looked up again with
// Find after one is sent.
bool SameArea(const host::Rect& a, const host::Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Host screen coordinates of a window's client origin.
void HostOrigin(HWND hwnd, int* x, int* y) {
  *x = *y = 0;
  if (Window* w = Find(hwnd)) {
    // A child's hostArea is relative to its parent's client origin, so the origins are summed up
    // the chain. A parent that is not ours ends the recursion in the host query below.
    if (IsChild(*w)) HostOrigin(w->parent, x, y);
    *x += w->hostArea.x;
    *y += w->hostArea.y;
    return;
  }
  host::Rect area;
  if (host::Current().GetWindowArea(Native(hwnd), &area)) {
    *x = area.x;
    *y = area.y;
  }
}

RECT Offset(RECT r, LONG dx, LONG dy) {
  return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The outer rectangle of a maximised window: its client area covers the screen.
RECT MaximisedRect(const Window& w) {
  // With a 4 pixel border, an 18 pixel caption and an 800x600 screen this gives (-4, -22, 804,
  // 604), which ClientRectIn turns back into (0, 0, 800, 600).
  Frame f = FrameOf(w.style, w.exStyle);
  return RECT{-f.left, -f.top, display_mode::ScreenWidth() + f.right,
              display_mode::ScreenHeight() + f.bottom};
}

// Leaves rect and WS_MAXIMIZE alone, so Restore still has the old size and knows whether the
// window was maximised.
void Minimise(Window* w) {
  if (w->style & WS_MINIMIZE) return;
  w->style |= WS_MINIMIZE;
  host::Current().Minimize(Native(w->hwnd));
  Send(w->hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
  if (Window* still = Find(w->hwnd)) PassActivation(still);
}

// Undoes one state per call, the minimised one first: a window minimised while maximised comes
// back with WS_MAXIMIZE still set.
void Restore(Window* w) {
  if (w->style & WS_MINIMIZE) {
    w->style &= ~WS_MINIMIZE;
    // A hidden window only loses its minimised state here; it must not appear on the host.
    if (w->style & WS_VISIBLE) host::Current().ShowWindow(Native(w->hwnd), true);
    RECT c = ClientRectIn(*w);
    Send(w->hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right - c.left, c.bottom - c.top));
  } else if (w->style & WS_MAXIMIZE) {
    // The bit goes before Place, which reads it to choose between SIZE_RESTORED and
    // SIZE_MAXIMIZED.
    w->style &= ~WS_MAXIMIZE;
    Place(w, w->normalRect);
  }
}

void Maximise(Window* w) {
  Restore(w);
  // If Restore only ended a minimised state, WS_MAXIMIZE is still set and rect is the maximised
  // one; saving it would lose the normal rectangle.
  if (!(w->style & WS_MAXIMIZE)) w->normalRect = w->rect;
  w->style |= WS_MAXIMIZE;
  Place(w, MaximisedRect(*w));
}

}  // namespace

Frame FrameOf(DWORD style, DWORD exStyle) {
  int border = 0;
  // The frame kinds exclude each other, widest claim first. WS_CAPTION includes the WS_DLGFRAME
  // bit, so a captioned window without a sizing frame gets the dialog border.
  if (style & WS_THICKFRAME)
    border = GetSystemMetrics(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    border = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER)
    border = GetSystemMetrics(SM_CXBORDER);
  if (exStyle & WS_EX_CLIENTEDGE) border += GetSystemMetrics(SM_CXEDGE);
  Frame f{border, border, border, border};
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME; testing for either alone would give a
  // caption to windows that merely have a border.
  if ((style & WS_CAPTION) == WS_CAPTION) f.top += GetSystemMetrics(SM_CYCAPTION);
  return f;
}

// The result is in the same coordinates as w.rect, not relative to the client area itself.
RECT ClientRectIn(const Window& w) {
  Frame f = FrameOf(w.style, w.exStyle);
  RECT c{w.rect.left + f.left, w.rect.top + f.top, w.rect.right - f.right, w.rect.bottom - f.bottom};
  // A window smaller than its frame gets an empty client area, not an inverted one: 5 wide with 4
  // pixel borders gives left 4 and right 1, raised to 4.
  c.right = std::max(c.right, c.left);
  c.bottom = std::max(c.bottom, c.top);
  return c;
}

// Adds up client offsets through the parents to reach screen coordinates. On failure *origin is
// left unwritten.
bool ClientOrigin(HWND hwnd, POINT* origin) {
  if (Window* w = Find(hwnd)) {
    RECT c = ClientRectIn(*w);
    POINT base{0, 0};
    if (IsChild(*w)) ClientOrigin(w->parent, &base);
    *origin = POINT{base.x + c.left, base.y + c.top};
    return true;
  }
  host::Rect area;
  if (hwnd == nullptr || !host::Current().GetWindowArea(Native(hwnd), &area)) return false;
  *origin = display_mode::FromHost(area.x, area.y);
  return true;
}

POINT FromHostClient(Window* w, int x, int y) {
  int hx, hy;
  // The sum is made in host units first, because FromHost converts a whole screen position.
  HostOrigin(w->hwnd, &hx, &hy);
  return display_mode::FromHost(hx + x, hy + y);
}

bool CoversScreen(const Window& w) {
  // A maximised window with a caption or sizing frame also reaches past the screen edges, but does
  // not count as covering it.
  if (IsChild(w) || (w.style & WS_CAPTION) == WS_CAPTION || (w.style & WS_THICKFRAME)) return false;
  return w.rect.left <= 0 && w.rect.top <= 0 && w.rect.right >= display_mode::ScreenWidth() &&
         w.rect.bottom >= display_mode::ScreenHeight();
}

host::Rect HostAreaFor(const Window& w) {
  // A full-screen window covers its monitor.
  if (!IsChild(w) && w.fullscreen) return host::Current().PrimaryMonitor();
  RECT c = ClientRectIn(w);
  if (!IsChild(w)) return display_mode::ToHost(c);
  POINT base{0, 0};
  ClientOrigin(w.parent, &base);
  // The child is converted at its full screen position and then made relative to where the host
  // has its parent, the form HostOrigin adds up again.
  host::Rect area = display_mode::ToHost(Offset(c, base.x, base.y));
  int hx, hy;
  HostOrigin(w.parent, &hx, &hy);
  area.x -= hx;
  area.y -= hy;
  return area;
}

void SyncHostArea(Window* w) {
  host::Rect area = HostAreaFor(*w);
  if (!SameArea(area, w->hostArea)) {
    // Stored before the children are visited, since their areas are computed from this one through
    // HostOrigin.
    w->hostArea = area;
    host::Current().SetArea(Native(w->hwnd), area);
  }
  // Children are visited even if this area did not change; the recursion reaches deeper levels.
  for (auto& c : AllWindows())
    if (IsChild(*c) && c->parent == w->hwnd) SyncHostArea(c.get());
}

void RelayoutForScreen() {
  for (HWND h : TopLevelWindows()) SyncHostArea(Find(h));
  // Children living in a window that is not ours are not reached from any top-level window above.
  for (auto& w : AllWindows())
    if (IsChild(*w) && Find(w->parent) == nullptr) SyncHostArea(w.get());
  FitStores();
}

void HostMoved(Window* w, const host::Rect& area) {
  // The host area is the whole monitor then; taking it over would overwrite the window's own
  // rectangle.
  if (w->fullscreen) return;
  RECT client = display_mode::FromHost(area);
  if (IsChild(*w)) {
    POINT base{0, 0};
    ClientOrigin(w->parent, &base);
    client = Offset(client, -base.x, -base.y);
  }
  // The host reports the client area, so the frame is added around it, the reverse of
  // ClientRectIn.
  Frame f = FrameOf(w->style, w->exStyle);
  Place(w, RECT{client.left - f.left, client.top - f.top, client.right + f.right, client.bottom + f.bottom},
        false);
  if (Window* still = Find(w->hwnd)) {
    // Place has computed hostArea from the rectangle; the area the host reported replaces it, so
    // that SyncHostArea later compares with what the host really has.
    still->hostArea = area;
    if (IsChild(*still)) {
      int hx, hy;
      HostOrigin(still->parent, &hx, &hy);
      still->hostArea.x -= hx;
      still->hostArea.y -= hy;
    }
  }
}

void Place(Window* w, const RECT& rect, bool tellHost) {
  // Must be taken before rect changes, as both messages depend on comparing the client areas.
  RECT oldClient = ClientRectIn(*w);
  w->rect = rect;
  if (tellHost)
    SyncHostArea(w);
  else
    w->hostArea = HostAreaFor(*w);
  RECT c = ClientRectIn(*w);
  HWND hwnd = w->hwnd;
  // Moving by 10 pixels sends only WM_MOVE, dragging the right edge only WM_SIZE, and dragging the
  // left edge both.
  const bool moved = c.left != oldClient.left || c.top != oldClient.top;
  const bool sized = c.right - c.left != oldClient.right - oldClient.left ||
                     c.bottom - c.top != oldClient.bottom - oldClient.top;
  if (sized) Invalidate(w, nullptr, true);
  if (moved) Send(hwnd, WM_MOVE, 0, MAKELPARAM(c.left, c.top));
  // The WM_MOVE handler may have destroyed the window or changed its style, so both are looked up
  // afresh.
  if (sized && Find(hwnd) != nullptr) {
    WPARAM kind = (Find(hwnd)->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    Send(hwnd, WM_SIZE, kind, MAKELPARAM(c.right - c.left, c.bottom - c.top));
  }
}

void SetVisible(Window* w, bool visible, bool activate) {
  HWND hwnd = w->hwnd;
  if (((w->style & WS_VISIBLE) != 0) != visible) {
    // Sent before the style bit changes, so the handler still sees the old visibility.
    Send(hwnd, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
    if ((w = Find(hwnd)) == nullptr) return;
    if (visible)
      w->style |= WS_VISIBLE;
    else
      w->style &= ~WS_VISIBLE;
    host::Current().ShowWindow(Native(hwnd), visible);
    if (visible) {
      Invalidate(w, nullptr, true);
    } else {
      PassActivation(w);
      // Focus that is still on the hidden window or a descendant after activation has passed on is
      // dropped.
      if (IsAncestorOrSelf(hwnd, FocusWindow())) SetFocusTo(nullptr);
    }
  }
  // Outside the change test on purpose of the flag: showing an already visible window still
  // activates it.
  if ((w = Find(hwnd)) != nullptr && visible && activate && !IsChild(*w) && !(w->style & WS_MINIMIZE))
    Activate(w, true);
}

}  // namespace user

using user::Find;
using user::Window;

namespace {

// Our window or the reason it is none.
Window* Mine(HWND hWnd) {
  Window* w = Find(hWnd);
  // A live window of another program is told apart from a handle that names nothing.
  if (w == nullptr) SetLastError(user::IsForeign(hWnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

}  // namespace

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  if (lpRect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (Window* w = Find(hWnd)) {
    RECT c = user::ClientRectIn(*w);
    *lpRect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
  }
  host::Rect area;
  if (hWnd == nullptr || !host::Current().GetWindowArea(user::Native(hWnd), &area)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT r = display_mode::FromHost(area);
  *lpRect = RECT{0, 0, r.right - r.left, r.bottom - r.top};
  return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  if (lpRect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (Window* w = Find(hWnd)) {
    POINT base{0, 0};
    // A child at (10, 10, 60, 40) whose parent's client origin is (100, 50) is reported as (110,
    // 60, 160, 90).
    if (user::IsChild(*w)) user::ClientOrigin(w->parent, &base);
    *lpRect = user::Offset(w->rect, base.x, base.y);
    return TRUE;
  }
  // Another program's frame is the desktop's: its window rectangle is its client area.
  host::Rect area;
  if (hWnd == nullptr || !host::Current().GetWindowArea(user::Native(hWnd), &area)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *lpRect = display_mode::FromHost(area);
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  POINT origin;
  if (lpPoint == nullptr || !user::ClientOrigin(hWnd, &origin)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  lpPoint->x += origin.x;
  lpPoint->y += origin.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  POINT origin;
  if (lpPoint == nullptr || !user::ClientOrigin(hWnd, &origin)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  lpPoint->x -= origin.x;
  lpPoint->y -= origin.y;
  return TRUE;
}

// Null names the screen: a client origin of (0, 0). The result packs the horizontal offset added
// into its low word and the vertical one into its high word.
int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
  POINT from{0, 0}, to{0, 0};
  if ((hWndFrom != nullptr && !user::ClientOrigin(hWndFrom, &from)) ||
      (hWndTo != nullptr && !user::ClientOrigin(hWndTo, &to))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // From origin (100, 50) to (30, 70) the offset is (70, -20); the result then holds 70 in the low
  // word and 0xFFEC in the high one.
  const LONG dx = from.x - to.x, dy = from.y - to.y;
  if (lpPoints != nullptr) {
    for (UINT i = 0; i < cPoints; ++i) {
      lpPoints[i].x += dx;
      lpPoints[i].y += dy;
    }
  }
  // Equal origins also give 0, so the return value alone does not tell success from failure.
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu) {
  return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0);
}

BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
  if (lpRect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  user::Frame f = user::FrameOf(dwStyle, dwExStyle);
  lpRect->left -= f.left;
  // With a 4 pixel border and 18 pixels each for caption and menu, (0, 0, 320, 200) becomes (-4,
  // -40, 324, 204).
  lpRect->top -= f.top + (bMenu ? GetSystemMetrics(SM_CYMENU) : 0);
  lpRect->right += f.right;
  lpRect->bottom += f.bottom;
  return TRUE;
}

// Works in a fixed order: stacking, rectangle, visibility, activation. A bad hWndInsertAfter fails
// before the rectangle is touched.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  Window* w = Mine(hWnd);
  if (w == nullptr) return FALSE;
  if (!(uFlags & SWP_NOZORDER) && hWndInsertAfter != hWnd) {
    host::Host& h = host::Current();
    if (hWndInsertAfter == HWND_TOPMOST || hWndInsertAfter == HWND_NOTOPMOST) {
      const bool topmost = hWndInsertAfter == HWND_TOPMOST;
      if (!user::IsChild(*w) && ((w->exStyle & WS_EX_TOPMOST) != 0) != topmost) {
        w->exStyle = topmost ? (w->exStyle | WS_EX_TOPMOST) : (w->exStyle & ~WS_EX_TOPMOST);
        h.SetTopmost(user::Native(hWnd), topmost);
      }
      if (topmost) user::RaiseInStacking(hWnd);
    } else if (hWndInsertAfter == HWND_TOP) {
      user::RaiseInStacking(hWnd);
    } else if (hWndInsertAfter == HWND_BOTTOM) {
      user::PlaceInStacking(hWnd, nullptr);
    } else if (Find(hWndInsertAfter) != nullptr) {
      user::PlaceInStacking(hWnd, hWndInsertAfter);
    } else {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
  }
  RECT r = w->rect;
  // Moves both edges, so the size survives SWP_NOSIZE: (10, 10, 110, 60) moved to X 30, Y 20
  // becomes (30, 20, 130, 70).
  if (!(uFlags & SWP_NOMOVE)) r = user::Offset(r, X - r.left, Y - r.top);
  if (!(uFlags & SWP_NOSIZE)) {
    r.right = r.left + std::max(cx, 0);
    r.bottom = r.top + std::max(cy, 0);
  }
  // An unchanged rectangle skips Place and so sends no size or move messages.
  if (!user::SameRect(r, w->rect)) user::Place(w, r);
  const bool activate = !(uFlags & SWP_NOACTIVATE);
  if ((w = Find(hWnd)) != nullptr && (uFlags & SWP_SHOWWINDOW)) user::SetVisible(w, true, activate);
  if ((w = Find(hWnd)) != nullptr && (uFlags & SWP_HIDEWINDOW)) user::SetVisible(w, false, false);
  if ((w = Find(hWnd)) != nullptr && activate && (w->style & WS_VISIBLE) && !user::IsChild(*w) &&
      !(w->style & WS_MINIMIZE))
    user::Activate(w, true);
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  // SWP_NOZORDER makes the null insert-after handle ignored; otherwise it would equal HWND_TOP and
  // raise the window.
  if (!SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE)) return FALSE;
  if (bRepaint) InvalidateRect(hWnd, nullptr, TRUE);
  return TRUE;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  Window* w = Mine(hWnd);
  if (w == nullptr) return FALSE;
  // Read before anything changes, because the caller gets the previous visibility, not success.
  const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  switch (nCmdShow) {
    case SW_HIDE:
      user::SetVisible(w, false, false);
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      // Shown first and minimised second, so that the minimise request is the last one the host
      // gets.
      user::SetVisible(w, true, false);
      if ((w = Find(hWnd)) != nullptr) user::Minimise(w);
      break;
    case SW_SHOWMAXIMIZED:
      // Sized before it is shown, so a hidden window first appears already maximised.
      user::Maximise(w);
      if ((w = Find(hWnd)) != nullptr) user::SetVisible(w, true, true);
      break;
    case SW_SHOWNOACTIVATE:
      user::Restore(w);
      if ((w = Find(hWnd)) != nullptr) user::SetVisible(w, true, false);
      break;
    case SW_SHOWNA:
      // Unlike SW_SHOWNOACTIVATE, this keeps a minimised or maximised state.
      user::SetVisible(w, true, false);
      break;
    case SW_SHOW:
      user::SetVisible(w, true, true);
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      user::Restore(w);
      if ((w = Find(hWnd)) != nullptr) user::SetVisible(w, true, true);
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  return wasVisible;
}

// Minimises a top-level window; it is not destroyed.
BOOL WINAPI CloseWindow(HWND hWnd) {
  Window* w = Mine(hWnd);
  if (w == nullptr || user::IsChild(*w)) return FALSE;
  user::Minimise(w);
  return TRUE;
}

BOOL WINAPI IsIconic(HWND hWnd) {
  Window* w = Find(hWnd);
  return w != nullptr && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
  Window* w = Find(hWnd);
  if (w == nullptr) return user::IsForeign(hWnd) ? TRUE : FALSE;
  // One hidden ancestor makes the window invisible. The walk ends at a top-level window or at a
  // parent that is not ours, which counts as visible.
  for (; w != nullptr; w = user::IsChild(*w) ? Find(w->parent) : nullptr)
    if (!(w->style & WS_VISIBLE)) return FALSE;
  return TRUE;
}
