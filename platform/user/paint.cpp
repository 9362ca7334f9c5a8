// paint.cpp -- update regions and WM_PAINT: InvalidateRect, UpdateWindow, BeginPaint, EndPaint.
//
// BeginPaint hands out the window's DC (window_dc.cpp) and has the background erased through
// WM_ERASEBKGND when the update asked for it; EndPaint releases the DC, which shows what was
// painted. The DC is not clipped to the update rectangle: painting outside it is shown too.
#include <algorithm>

#include "user/window_manager.h"

namespace user {

void Invalidate(Window* w, const RECT* rect, bool erase) {
  RECT c = ClientRectIn(*w);
  RECT area{0, 0, c.right - c.left, c.bottom - c.top};
  if (rect != nullptr) {
    area.left = std::max(area.left, rect->left);
    area.top = std::max(area.top, rect->top);
    area.right = std::min(area.right, rect->right);
    area.bottom = std::min(area.bottom, rect->bottom);
  }
  if (area.left >= area.right || area.top >= area.bottom) return;
  if (!w->updatePending) {
    w->update = area;
  } else {
    w->update.left = std::min(w->update.left, area.left);
    w->update.top = std::min(w->update.top, area.top);
    w->update.right = std::max(w->update.right, area.right);
    w->update.bottom = std::max(w->update.bottom, area.bottom);
  }
  w->updatePending = true;
  w->updateErase = w->updateErase || erase;
}

HWND PaintPending(HWND filter) {
  for (HWND h : Stacking()) {
    Window* w = Find(h);
    if (w->updatePending && IsWindowVisible(h) && (filter == nullptr || IsAncestorOrSelf(filter, h)))
      return h;
  }
  return nullptr;
}

}  // namespace user

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  if (hWnd == nullptr) {
    for (HWND h : user::TopLevelWindows()) user::Invalidate(user::Find(h), nullptr, bErase != FALSE);
    return TRUE;
  }
  user::Window* w = user::Find(hWnd);
  if (w == nullptr) {
    SetLastError(user::IsForeign(hWnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  user::Invalidate(w, lpRect, bErase != FALSE);
  return TRUE;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
  user::Window* w = user::Find(hWnd);
  if (w == nullptr) {
    SetLastError(user::IsForeign(hWnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->updatePending && IsWindowVisible(hWnd)) user::Send(hWnd, WM_PAINT, 0, 0);
  return TRUE;
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  user::Window* w = user::Find(hWnd);
  if (w == nullptr || lpPaint == nullptr) {
    SetLastError(w == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  *lpPaint = PAINTSTRUCT{};
  const bool erase = w->updatePending && w->updateErase;
  if (w->updatePending) lpPaint->rcPaint = w->update;
  w->updatePending = false;
  w->updateErase = false;
  lpPaint->hdc = GetDC(hWnd);
  // fErase tells the window procedure that the background still needs erasing.
  if (erase && lpPaint->hdc != nullptr)
    lpPaint->fErase = user::Send(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(lpPaint->hdc), 0) == 0;
  return lpPaint->hdc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (lpPaint != nullptr && lpPaint->hdc != nullptr) ReleaseDC(hWnd, lpPaint->hdc);
  return TRUE;
}
