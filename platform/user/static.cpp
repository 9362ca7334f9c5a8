// static.cpp -- the "Static" class: text (left, centred, right, word-wrapped), plain rectangles,
// frames and etched lines, on the colours the parent chooses (WM_CTLCOLORSTATIC).
#include <map>

#include "user/controls.h"
#include "user/window_manager.h"

namespace user {
namespace {

// Implements the window procedure of static controls and their painting. A font map holds one
// entry per control from WM_NCCREATE to WM_NCDESTROY; the text and style are read from the Window
// itself. Changes of font, text or enabled state only invalidate the control, and the later
// WM_PAINT goes through BeginPaint to Paint, which fills the background and then draws by the
// style's type.
std::map<HWND, HFONT>& Fonts() {
  static std::map<HWND, HFONT> fonts;
  return fonts;
}

UINT TextFormat(DWORD style) {
  UINT format = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
  // The type is a number in the low bits, not a set of flags, so it is masked out and compared
  // whole; SS_NOPREFIX lies outside the mask and combines with each type.
  switch (style & SS_TYPEMASK) {
    case SS_LEFT:
      return format | DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS;
    case SS_CENTER:
      return format | DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS;
    case SS_RIGHT:
      return format | DT_RIGHT | DT_WORDBREAK | DT_EXPANDTABS;
    case SS_LEFTNOWORDWRAP:
      return format | DT_LEFT | DT_EXPANDTABS;
    default:  // SS_SIMPLE
      return format | DT_LEFT | DT_SINGLELINE;
  }
}

void Paint(HWND hwnd, HDC hdc) {
  Window* w = Find(hwnd);
  if (w == nullptr) return;
  RECT client;
  GetClientRect(hwnd, &client);
  const DWORD type = w->style & SS_TYPEMASK;
  // Rectangles and frames in fixed colours; the parent is not asked.
  switch (type) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT: {
      const int color = type == SS_BLACKRECT  ? COLOR_WINDOWFRAME
                        : type == SS_GRAYRECT ? COLOR_BACKGROUND
                                              : COLOR_WINDOW;
      FillRect(hdc, &client, GetSysColorBrush(color));
      return;
    }
    default:
      break;
  }
  // Asked before any text is drawn, because the parent may set colours on hdc while it answers.
  HBRUSH brush = ControlBrush(hwnd, hdc, WM_CTLCOLORSTATIC);
  FillRect(hdc, &client, brush);
  switch (type) {
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME: {
      const int color = type == SS_BLACKFRAME  ? COLOR_WINDOWFRAME
                        : type == SS_GRAYFRAME ? COLOR_BACKGROUND
                                               : COLOR_WINDOW;
      HBRUSH line = GetSysColorBrush(color);
      // Four strips one pixel thick. Right and bottom are outside, so in a client area 20 high the
      // lower strip runs from 19 to 20.
      RECT sides[] = {{client.left, client.top, client.right, client.top + 1},
                      {client.left, client.bottom - 1, client.right, client.bottom},
                      {client.left, client.top, client.left + 1, client.bottom},
                      {client.right - 1, client.top, client.right, client.bottom}};
      for (const RECT& r : sides) FillRect(hdc, &r, line);
      return;
    }
    case SS_ETCHEDHORZ:
      DrawEdge(hdc, &client, EDGE_ETCHED, BF_TOP);
      return;
    case SS_ETCHEDVERT:
      DrawEdge(hdc, &client, EDGE_ETCHED, BF_LEFT);
      return;
    case SS_ETCHEDFRAME:
      DrawEdge(hdc, &client, EDGE_ETCHED, BF_RECT);
      return;
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
      break;
    default:
      // Icons, bitmaps and owner-drawn statics show only their background here.
      return;
  }
  // Looked up with find, since operator[] would add an entry for a window that has none; such a
  // window is drawn with what ControlFont gives for null.
  auto font = Fonts().find(hwnd);
  HGDIOBJ old = SelectObject(hdc, ControlFont(font != Fonts().end() ? font->second : nullptr));
  SetBkMode(hdc, TRANSPARENT);
  // Comes after the parent's answer, so that grey wins over a text colour the parent chose.
  if (w->style & WS_DISABLED) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  DrawTextA(hdc, w->text.c_str(), static_cast<int>(w->text.size()), &client, TextFormat(w->style));
  // The control's font must not stay selected when EndPaint releases the DC.
  if (old != nullptr) SelectObject(hdc, old);
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE:
      // The entry marks the control as alive: WM_SETFONT stores a font only where one exists, so a
      // late message cannot add one again after WM_NCDESTROY.
      Fonts()[hwnd] = nullptr;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      Fonts().erase(hwnd);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_NCHITTEST: {
      // Only a static that notifies takes the pointer; others let it through to what is below.
      Window* w = Find(hwnd);
      return w != nullptr && (w->style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (Window* w = Find(hwnd); w != nullptr && (w->style & SS_NOTIFY))
        NotifyParent(hwnd, msg == WM_LBUTTONDOWN ? STN_CLICKED : STN_DBLCLK);
      return 0;
    case WM_SETFONT:
      if (Fonts().count(hwnd)) Fonts()[hwnd] = reinterpret_cast<HFONT>(wParam);
      // The low word of lParam is the sender's redraw flag.
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT: {
      auto it = Fonts().find(hwnd);
      return it == Fonts().end() ? 0 : reinterpret_cast<LRESULT>(it->second);
    }
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, since Paint fills the whole client area anyway;
      // BeginPaint then leaves fErase at FALSE.
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Needed even if nothing gets drawn: BeginPaint clears the pending update, and without that
      // PaintPending would keep reporting this window.
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc != nullptr) Paint(hwnd, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace user
