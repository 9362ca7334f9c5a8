// button.cpp -- the "Button" class: push buttons (and the default one), check boxes, radio
// buttons and group boxes, with their BM_* messages, clicks by mouse and Space, and BN_CLICKED.
#include <algorithm>
#include <map>

#include "user/controls.h"
#include "user/window_manager.h"

namespace user {
namespace {

// Keeps one state record per button window in a map keyed by its handle, made at WM_NCCREATE and
// erased at WM_NCDESTROY, while the button type stays in the window's style. Mouse and Space both
// work as a press that sets pushed and a release that clears it and, if the button was still down,
// calls Click, which updates automatic buttons through BM_SETCHECK and then sends BN_CLICKED.
// Changes of state only invalidate the window; WM_PAINT later draws it from the record and the
// style.
struct Button {
  UINT check = BST_UNCHECKED;
  bool pushed = false;     // BST_PUSHED: held down by the mouse or by Space
  bool focused = false;    // BST_FOCUS
  bool tracking = false;   // the mouse pressed it and holds the capture
  bool spaceDown = false;  // Space pressed it
  HFONT font = nullptr;
};

std::map<HWND, Button>& Buttons() {
  static std::map<HWND, Button> buttons;
  return buttons;
}

// A std::map leaves its other entries in place on insert and erase, so the pointer holds until
// this window's own record is erased; null means there is none.
Button* StateOf(HWND hwnd) {
  auto it = Buttons().find(hwnd);
  return it == Buttons().end() ? nullptr : &it->second;
}

DWORD Type(HWND hwnd) {
  Window* w = Find(hwnd);
  return w != nullptr ? (w->style & BS_TYPEMASK) : 0;
}

bool IsPush(DWORD type) {
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}
bool IsCheckBox(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsRadio(DWORD type) {
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}
bool Clickable(DWORD type) {
  return IsPush(type) || IsCheckBox(type) || IsRadio(type);
}

void Redraw(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
}

void SetPushed(HWND hwnd, Button* b, bool pushed) {
  if (b->pushed == pushed) return;
  b->pushed = pushed;
  Redraw(hwnd);
}

void SetCheck(HWND hwnd, Button* b, WPARAM state) {
  const DWORD type = Type(hwnd);
  if (!IsCheckBox(type) && !IsRadio(type)) return;
  // The state is cut to the highest the type knows: 2 sent to a two-state box or a radio button
  // becomes 1 (BST_CHECKED), while a three-state box keeps it as BST_INDETERMINATE.
  const UINT most = type == BS_3STATE || type == BS_AUTO3STATE ? BST_INDETERMINATE : BST_CHECKED;
  const UINT check = static_cast<UINT>(std::min<WPARAM>(state, most));
  // The checked radio button of a group is the group's tab stop.
  if (IsRadio(type)) {
    // This runs even when the check stays the same, so a BM_SETCHECK of 0 on a radio button that
    // is already unchecked still takes WS_TABSTOP away.
    Window* w = Find(hwnd);
    if (check != BST_UNCHECKED)
      w->style |= WS_TABSTOP;
    else
      w->style &= ~WS_TABSTOP;
  }
  if (b->check != check) {
    b->check = check;
    Redraw(hwnd);
  }
}

// What a click does: automatic buttons change their state, then the parent hears of it.
void Click(HWND hwnd) {
  Button* b = StateOf(hwnd);
  if (b == nullptr) return;
  switch (Type(hwnd)) {
    case BS_AUTOCHECKBOX:
      // The new state goes by message instead of a direct SetCheck call, so a window procedure put
      // in front of ButtonProc sees it too.
      SendMessageA(hwnd, BM_SETCHECK, b->check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    case BS_AUTO3STATE:
      // Steps through 0, 1 and 2, then (2 + 1) % 3 = 0 clears it again.
      SendMessageA(hwnd, BM_SETCHECK, (b->check + 1) % 3, 0);
      break;
    case BS_AUTORADIOBUTTON:
      SendMessageA(hwnd, BM_SETCHECK, BST_CHECKED, 0);
      if (Window* w = Find(hwnd); w != nullptr && Find(w->parent) != nullptr)
        UncheckOtherRadioButtons(w->parent, hwnd);
      break;
    default:
      break;
  }
  // Sent last, so a parent that asks for the check in its BN_CLICKED handler reads the new state.
  // The non-automatic types arrive here unchanged: their state is left to the parent. Nothing uses
  // b after this, as the handler may destroy the window.
  NotifyParent(hwnd, BN_CLICKED);
}

bool Inside(HWND hwnd, LPARAM lParam) {
  RECT client;
  GetClientRect(hwnd, &client);
  // While the button holds the capture the pointer can be left of it or above it, so both halves
  // are read as signed: a low word of 0xFFFB is x = -5, outside, and not 65531.
  const int x = static_cast<SHORT>(LOWORD(lParam)), y = static_cast<SHORT>(HIWORD(lParam));
  return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

// --- Painting -----------------------------------------------------------------------------

constexpr int kBoxSize = 13;    // a check box's square
constexpr int kRadioSize = 12;  // a radio button's circle
constexpr int kTextGap = 4;     // from the box to the text

// The classic tick, seven pixels square.
constexpr const char* kTick[] = {
    "......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#....",
};

void Pixel(HDC hdc, int x, int y, int color) {
  SetPixel(hdc, x, y, GetSysColor(color));
}

void PaintText(HDC hdc, Window* w, RECT r, UINT format) {
  SetBkMode(hdc, TRANSPARENT);
  if (w->style & WS_DISABLED) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  DrawTextA(hdc, w->text.c_str(), static_cast<int>(w->text.size()), &r, format);
}

void PaintPush(HDC hdc, Window* w, const Button& b, RECT client) {
  HBRUSH brush = ControlBrush(w->hwnd, hdc, WM_CTLCOLORBTN);
  FillRect(hdc, &client, brush);
  SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
  RECT r = client;
  const bool isDefault = (w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  // BF_ADJUST shrinks r past the frame, so the edge below is drawn inside it; the focus rectangle
  // moves in one pixel further for the same reason, 4 instead of 3.
  if (isDefault) DrawEdge(hdc, &r, BDR_OUTER, BF_RECT | BF_MONO | BF_ADJUST);
  if (b.pushed)
    DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_FLAT | BF_MIDDLE | BF_ADJUST);
  else
    DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
  RECT text = r;
  if (b.pushed) OffsetRect(&text, 1, 1);
  PaintText(hdc, w, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (b.focused) {
    RECT focus = client;
    InflateRect(&focus, isDefault ? -4 : -3, isDefault ? -4 : -3);
    DrawFocusRect(hdc, &focus);
  }
}

void PaintCheckMark(HDC hdc, int left, int top, int color) {
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x)
      if (kTick[y][x] == '#') Pixel(hdc, left + x, top + y, color);
}

void PaintCheckBox(HDC hdc, Window* w, const Button& b, RECT box) {
  // The two-pixel edge leaves 13 - 2 * 2 = 9 pixels inside, so the seven-pixel tick, started one
  // pixel in, has one pixel free on each side.
  DrawEdge(hdc, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  const bool grey = b.pushed || (w->style & WS_DISABLED) || b.check == BST_INDETERMINATE;
  FillRect(hdc, &box, GetSysColorBrush(grey ? COLOR_3DFACE : COLOR_WINDOW));
  if (b.check != BST_UNCHECKED)
    PaintCheckMark(
        hdc, box.left + 1, box.top + 1,
        b.check == BST_INDETERMINATE || (w->style & WS_DISABLED) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
}

// The circle in four shades split along its diagonal, the dot in the middle when checked.
void PaintRadio(HDC hdc, Window* w, const Button& b, RECT box) {
  // With 12 pixels the centre falls between the two middle ones, at 5.5. Pixel (0, 5) has d2 =
  // 30.25 + 0.25 = 30.5, between 25 and 36, so it is in the outer ring, and its x + y = 5 is below
  // 11, so it takes the top-left shade. Corner (0, 0) has 60.5 and keeps the background.
  const double centre = (kRadioSize - 1) / 2.0;
  const bool grey = b.pushed || (w->style & WS_DISABLED);
  for (int y = 0; y < kRadioSize; ++y) {
    for (int x = 0; x < kRadioSize; ++x) {
      const double dx = x - centre, dy = y - centre, d2 = dx * dx + dy * dy;
      const bool topLeft = x + y < kRadioSize - 1;
      int color;
      if (d2 > 6.0 * 6.0)
        continue;
      else if (d2 > 5.0 * 5.0)
        color = topLeft ? COLOR_3DSHADOW : COLOR_3DHIGHLIGHT;
      else if (d2 > 4.0 * 4.0)
        color = topLeft ? COLOR_3DDKSHADOW : COLOR_3DLIGHT;
      else
        color = grey ? COLOR_3DFACE : COLOR_WINDOW;
      Pixel(hdc, box.left + x, box.top + y, color);
    }
  }
  if (b.check == BST_UNCHECKED) return;
  const int dot = (w->style & WS_DISABLED) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT;
  // The dot covers columns and rows 4 to 7 of the circle, so it is centred on 5.5 as well; without
  // its four corners it has 12 pixels.
  const int left = box.left + kRadioSize / 2 - 2, top = box.top + kRadioSize / 2 - 2;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      if (!((x == 0 || x == 3) && (y == 0 || y == 3))) Pixel(hdc, left + x, top + y, dot);
}

void PaintCheckable(HDC hdc, Window* w, const Button& b, RECT client) {
  FillRect(hdc, &client, ControlBrush(w->hwnd, hdc, WM_CTLCOLORSTATIC));
  const bool radio = IsRadio(w->style & BS_TYPEMASK);
  const int size = radio ? kRadioSize : kBoxSize;
  const bool boxRight = (w->style & BS_LEFTTEXT) != 0;
  const int boxLeft = boxRight ? client.right - size : client.left;
  const int boxTop = client.top + (client.bottom - client.top - size) / 2;
  RECT box{boxLeft, boxTop, boxLeft + size, boxTop + size};
  if (radio)
    PaintRadio(hdc, w, b, box);
  else
    PaintCheckBox(hdc, w, b, box);

  RECT text = client;
  if (boxRight)
    text.right -= size + kTextGap;
  else
    text.left += size + kTextGap;
  const UINT format = (w->style & BS_MULTILINE) ? DT_WORDBREAK : (DT_VCENTER | DT_SINGLELINE);
  PaintText(hdc, w, text, format);
  if (b.focused && !w->text.empty()) {
    RECT extent = text;
    DrawTextA(hdc, w->text.c_str(), static_cast<int>(w->text.size()), &extent, format | DT_CALCRECT);
    // DT_CALCRECT keeps the top: centre the measured box as the single line was.
    if (!(w->style & BS_MULTILINE))
      OffsetRect(&extent, 0, (text.bottom - text.top - (extent.bottom - extent.top)) / 2);
    InflateRect(&extent, 1, 1);
    IntersectRect(&extent, &extent, &client);
    DrawFocusRect(hdc, &extent);
  }
}

// An etched frame from the middle of the caption's height, the caption cut into its top line.
void PaintGroupBox(HDC hdc, Window* w, const Button& b, RECT client) {
  HBRUSH brush = ControlBrush(w->hwnd, hdc, WM_CTLCOLORSTATIC);
  FillRect(hdc, &client, brush);
  const int height = TextHeight(b.font);
  RECT frame = client;
  frame.top += height / 2;
  DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
  if (w->text.empty()) return;
  RECT text{client.left + 8, client.top, client.right - 8, client.top + height};
  // Measuring first gives the gap its width: in a client area 100 wide, a caption of 40 measures 8
  // to 48, the fill wipes the frame from 6 to 50, and the text is drawn from 8. The gap of a long
  // caption stops six pixels before the right edge.
  DrawTextA(hdc, w->text.c_str(), static_cast<int>(w->text.size()), &text, DT_SINGLELINE | DT_CALCRECT);
  text.right = std::min(text.right + 2, client.right - 6);
  text.left -= 2;
  FillRect(hdc, &text, brush);
  text.left += 2;
  PaintText(hdc, w, text, DT_SINGLELINE | DT_LEFT | DT_TOP);
}

void Paint(HWND hwnd, HDC hdc) {
  Window* w = Find(hwnd);
  Button* b = StateOf(hwnd);
  if (w == nullptr || b == nullptr) return;
  RECT client;
  GetClientRect(hwnd, &client);
  HGDIOBJ oldFont = SelectObject(hdc, ControlFont(b->font));
  const DWORD type = w->style & BS_TYPEMASK;
  if (IsPush(type))
    PaintPush(hdc, w, *b, client);
  else if (IsCheckBox(type) || IsRadio(type))
    PaintCheckable(hdc, w, *b, client);
  else if (type == BS_GROUPBOX)
    PaintGroupBox(hdc, w, *b, client);
  if (oldFont != nullptr) SelectObject(hdc, oldFont);
}

LRESULT DialogCode(DWORD type) {
  switch (type) {
    case BS_PUSHBUTTON:
      return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON:
      return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX:
      return DLGC_STATIC;
    default:
      return DLGC_BUTTON;
  }
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The record is made before the lookup, so WM_NCCREATE itself finds it; messages that come
  // earlier, or after WM_NCDESTROY, go to DefWindowProcA.
  if (msg == WM_NCCREATE) Buttons()[hwnd] = Button{};
  Button* b = StateOf(hwnd);
  if (b == nullptr) return DefWindowProcA(hwnd, msg, wParam, lParam);
  const DWORD type = Type(hwnd);
  switch (msg) {
    case WM_NCDESTROY:
      Buttons().erase(hwnd);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      return DialogCode(type);
    case WM_NCHITTEST:
      // A group box lets the pointer through to the controls it frames.
      return type == BS_GROUPBOX ? HTTRANSPARENT : DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SETFONT:
      b->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) Redraw(hwnd);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(b->font);
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
      Redraw(hwnd);
      return r;
    }
    case WM_ENABLE:
      Redraw(hwnd);
      return 0;
    case BM_GETCHECK:
      return IsCheckBox(type) || IsRadio(type) ? b->check : BST_UNCHECKED;
    case BM_SETCHECK:
      SetCheck(hwnd, b, wParam);
      return 0;
    case BM_GETSTATE:
      // The check fills the low two bits and the flags sit above it: checked (1) with the focus
      // (8) gives 9, and 13 while also pushed (4).
      return b->check | (b->pushed ? BST_PUSHED : 0) | (b->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      SetPushed(hwnd, b, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      Window* w = Find(hwnd);
      // Only the type bits change, so WS_DISABLED, BS_LEFTTEXT and the check state survive a
      // switch of type.
      w->style = (w->style & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
      if (LOWORD(lParam)) Redraw(hwnd);
      return 0;
    }
    case BM_CLICK:
      if (Clickable(type)) {
        // Point (0, 0) lies inside a client area that isn't empty, so the pair goes through the
        // normal press and release, with focus and capture, and ends in Click.
        SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageA(hwnd, WM_LBUTTONUP, 0, 0);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!Clickable(type)) return DefWindowProcA(hwnd, msg, wParam, lParam);
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // SetFocus sends messages whose handlers may destroy this window, so b is fetched again
      // before it is used.
      if ((b = StateOf(hwnd)) == nullptr) return 0;
      SetCapture(hwnd);
      b->tracking = true;
      SetPushed(hwnd, b, true);
      return 0;
    case WM_MOUSEMOVE:
      if (b->tracking) SetPushed(hwnd, b, Inside(hwnd, lParam));
      return 0;
    case WM_LBUTTONUP: {
      if (!b->tracking) return 0;
      // Read before SetPushed clears pushed. tracking goes off before ReleaseCapture, so the
      // WM_CAPTURECHANGED that follows finds nothing to undo, and Click comes last because its
      // handlers may destroy the window.
      const bool click = b->pushed && Inside(hwnd, lParam);
      b->tracking = false;
      SetPushed(hwnd, b, false);
      if (GetCapture() == hwnd) ReleaseCapture();
      if (click) Click(hwnd);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // When another window takes the capture, the press is given up without a click, since the
      // release may no longer arrive here.
      if (b->tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
        b->tracking = false;
        SetPushed(hwnd, b, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && Clickable(type) && !b->tracking) {
        b->spaceDown = true;
        SetPushed(hwnd, b, true);
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_KEYUP:
      if (wParam == VK_SPACE && b->spaceDown) {
        // pushed may have been cleared since the key went down, by BM_SETSTATE for example, and
        // then the release makes no click.
        const bool click = b->pushed;
        b->spaceDown = false;
        SetPushed(hwnd, b, false);
        if (click) Click(hwnd);
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SETFOCUS:
      b->focused = true;
      Redraw(hwnd);
      if (Find(hwnd)->style & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      b->focused = false;
      // Losing the focus cancels a press: with spaceDown off, a later key-up isn't taken as a
      // click.
      b->spaceDown = false;
      SetPushed(hwnd, b, false);
      if (b->tracking && GetCapture() == hwnd) ReleaseCapture();
      // ReleaseCapture sends WM_CAPTURECHANGED, so the record is looked up again in case it is
      // gone.
      if ((b = StateOf(hwnd)) == nullptr) return 0;
      b->tracking = false;
      Redraw(hwnd);
      if (Find(hwnd)->style & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_ERASEBKGND:
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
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
