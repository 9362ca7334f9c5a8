// defwindowproc.cpp -- DefWindowProcA: what Windows does with the messages a window procedure
// passes on.
#include "user/controls.h"
#include "user/window_manager.h"

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  user::Window* w = user::Find(hWnd);
  if (w == nullptr) return 0;
  switch (Msg) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      if (cs != nullptr && cs->lpszName != nullptr && !IS_INTRESOURCE(cs->lpszName))
        user::SetText(w, cs->lpszName);
      return TRUE;
    }
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the top-level window (not a window of another program our child lives in).
      if (wParam == VK_F4 && (lParam & (1 << 29))) {
        bool embedded;
        user::Window* top = user::TopOf(w, &embedded);
        if (!embedded) user::Send(top->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          if (!(w->cls->style & CS_NOCLOSE)) user::Send(hWnd, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          ShowWindow(hWnd, SW_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          ShowWindow(hWnd, SW_SHOWMAXIMIZED);
          break;
        case SC_RESTORE:
          ShowWindow(hWnd, SW_RESTORE);
          break;
        default:
          break;
      }
      return 0;
    case WM_SETCURSOR:
      // The parent may choose first; then the class cursor over the client area.
      if (user::IsChild(*w) && user::Find(w->parent) != nullptr &&
          user::Send(w->parent, WM_SETCURSOR, wParam, lParam))
        return TRUE;
      if ((w = user::Find(hWnd)) != nullptr && LOWORD(lParam) == HTCLIENT && w->cls->cursor != nullptr) {
        SetCursor(w->cls->cursor);
        return TRUE;
      }
      return FALSE;
    case WM_SETTEXT:
      user::SetText(w, IS_INTRESOURCE(lParam) ? "" : reinterpret_cast<LPCSTR>(lParam));
      return TRUE;
    case WM_GETTEXT:
      return user::CopyText(w->text, reinterpret_cast<char*>(lParam), wParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(hWnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hWnd, &ps);
      EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      // The class brush over the client area; without one the background stays as it was.
      if (w->cls->background == nullptr) return 0;
      RECT client;
      GetClientRect(hWnd, &client);
      return FillRect(reinterpret_cast<HDC>(wParam), &client, w->cls->background) ? 1 : 0;
    }
    case WM_NCACTIVATE:
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_NCHITTEST:
      // The desktop draws the frames of top-level windows: all that reaches us is client area.
      return HTCLIENT;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      // Fields that take input are on the window colour, everything else on the face colour.
      const int back = Msg == WM_CTLCOLOREDIT || Msg == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_3DFACE;
      HDC hdc = reinterpret_cast<HDC>(wParam);
      SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(hdc, GetSysColor(back));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(back));
    }
    default:
      return 0;
  }
}
