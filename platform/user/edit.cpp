// edit.cpp -- the "Edit" class, single line: typing in code page 932 (double-byte characters as
// their two WM_CHAR bytes), the caret and a selection, read-only fields, horizontal scrolling
// (ES_AUTOHSCROLL), the text limit and the EN_* notifications.
#include <algorithm>
#include <map>

#include "kernel/cp932.h"
#include "user/controls.h"
#include "user/window_manager.h"

namespace user {
namespace {

// Implements a single-line text field. The text itself lives in the Window, while selection,
// scroll and typing state sit in a map keyed by window handle, from WM_NCCREATE to WM_NCDESTROY.
// EditProc hands keys to Typed and Key; their edits and EM_REPLACESEL go through Replace, which
// stores the text, collapses the selection, scrolls and notifies the parent, while plain caret
// moves go through MoveCaret. Positions are byte offsets that should lie on character boundaries.
// Messages sent along the way can run other code, so the handler looks its state up again after
// some calls.
constexpr int kMargin = 1;  // pixels between the field's edge and its text
constexpr size_t kDefaultLimit = 32767;
constexpr size_t kMostLimit = 0x7FFFFFFE;

// Anchor and caret may be in either order, and equal values mean no selection; SelectionStart and
// SelectionEnd sort them.
struct Edit {
  HFONT font = nullptr;
  size_t anchor = 0;  // the fixed end of the selection
  size_t caret = 0;   // the moving end, where the caret is
  int scroll = 0;     // pixels of text scrolled out on the left
  bool focused = false;
  bool modified = false;
  bool dragging = false;
  unsigned char lead = 0;  // a lead byte waiting for its trail byte
  size_t limit = kDefaultLimit;
};

// Map entries stay where they are when others are added or erased, so a pointer from StateOf holds
// until this window's own entry goes.
std::map<HWND, Edit>& Edits() {
  static std::map<HWND, Edit> edits;
  return edits;
}

Edit* StateOf(HWND hwnd) {
  auto it = Edits().find(hwnd);
  return it == Edits().end() ? nullptr : &it->second;
}

bool ReadOnly(const Window& w) {
  return (w.style & ES_READONLY) != 0;
}

size_t SelectionStart(const Edit& e) {
  return std::min(e.anchor, e.caret);
}
size_t SelectionEnd(const Edit& e) {
  return std::max(e.anchor, e.caret);
}

// A position moved back onto a character boundary and into the text.
size_t Boundary(const std::string& text, size_t at) {
  // The walk starts at the beginning because a trail byte can look like a lead byte or an ASCII
  // character. With a one-byte character followed by a two-byte one, position 2 falls inside the
  // second and moves back to 1.
  if (at >= text.size()) return text.size();
  size_t b = 0;
  while (b < at) {
    size_t next = NextCharacter(text, b);
    if (next > at) break;
    b = next;
  }
  return b;
}

int Width(const Edit& e, const std::string& text, size_t from, size_t to) {
  return TextWidth(e.font, text.substr(from, to - from));
}

int ClientWidth(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  return client.right - client.left;
}

// The caret stays in view: the text scrolls by a third of the field at a time.
void ScrollToCaret(HWND hwnd, Window& w, Edit& e) {
  // With room 90, scroll 0 and the caret at 120 in a text 300 wide, scroll becomes 120 - 90 + 30 =
  // 60, which leaves 30 pixels of view beyond the caret. The lower bound of 1 keeps room positive
  // in a tiny window.
  const int room = std::max(1, ClientWidth(hwnd) - 2 * kMargin);
  const int x = Width(e, w.text, 0, e.caret);
  if (!(w.style & ES_AUTOHSCROLL)) {
    e.scroll = 0;
    return;
  }
  if (x < e.scroll)
    e.scroll = std::max(0, x - room / 3);
  else if (x > e.scroll + room)
    e.scroll = x - room + room / 3;
  // Deleting text can leave the field scrolled too far, so scroll is capped at the text's end; the
  // extra pixel is for the caret behind the last character.
  e.scroll = std::min(e.scroll, std::max(0, Width(e, w.text, 0, w.text.size()) - room + 1));
  e.scroll = std::max(0, e.scroll);
}

// Callers store the new text first, so a parent that reads the field from either notification gets
// it.
void Changed(HWND hwnd) {
  NotifyParent(hwnd, EN_UPDATE);
  InvalidateRect(hwnd, nullptr, FALSE);
  NotifyParent(hwnd, EN_CHANGE);
}

// Puts `insert` in place of the selection, within the limit and, without ES_AUTOHSCROLL, within
// the width of the field; false when nothing fitted.
bool Replace(HWND hwnd, Window& w, Edit& e, const std::string& insert, bool byUser) {
  const size_t start = SelectionStart(e), end = SelectionEnd(e);
  // The result is built before anything changes, so a refusal leaves text and selection as they
  // were. The insertion is taken whole or not at all, and the limit counts bytes: a double-byte
  // character uses two. Deletions pass byUser as false, so text already over the limit can still
  // be shortened.
  std::string text = w.text.substr(0, start) + insert + w.text.substr(end);
  if (byUser && (text.size() > e.limit || (!(w.style & ES_AUTOHSCROLL) &&
                                           TextWidth(e.font, text) > ClientWidth(hwnd) - 2 * kMargin))) {
    NotifyParent(hwnd, EN_MAXTEXT);
    return false;
  }
  SetText(&w, text.c_str());
  e.anchor = e.caret = start + insert.size();
  e.modified = true;
  ScrollToCaret(hwnd, w, e);
  Changed(hwnd);
  return true;
}

void MoveCaret(HWND hwnd, Window& w, Edit& e, size_t to, bool extend) {
  // The caller must pass a character boundary. When extending, the anchor stays and the selection
  // grows or shrinks from it.
  e.caret = to;
  if (!extend) e.anchor = to;
  ScrollToCaret(hwnd, w, e);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// The character boundary nearest to a point of the field.
size_t PositionAt(const Window& w, const Edit& e, int x) {
  const int target = x - kMargin + e.scroll;
  size_t at = 0;
  int left = 0;
  while (at < w.text.size()) {
    size_t next = NextCharacter(w.text, at);
    const int right = left + Width(e, w.text, at, next);
    // The middle of each character decides. With characters 8 pixels wide and no scroll, x = 6
    // gives target 5, past the first middle at 4, so the position after the first character is
    // returned. Points beyond the text give its end.
    if (target < (left + right) / 2) break;
    at = next;
    left = right;
  }
  return at;
}

void Typed(HWND hwnd, Window& w, Edit& e, unsigned char c) {
  if (ReadOnly(w)) return;
  if (e.lead != 0) {
    const unsigned char lead = e.lead;
    e.lead = 0;
    // A byte that cannot follow a lead byte drops it and counts on its own.
    if ((c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC)) {
      // Both bytes go in with one Replace, so the limit cannot split a character.
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(c)};
      Replace(hwnd, w, e, std::string(pair, 2), true);
      return;
    }
  }
  if (c == '\b') {
    if (SelectionStart(e) == SelectionEnd(e)) {
      if (e.caret == 0) return;
      // With nothing selected, the character before the caret is selected first, so the same
      // Replace removes it whole, be it one byte or two.
      e.anchor = PreviousCharacter(w.text, e.caret);
    }
    Replace(hwnd, w, e, std::string(), false);
    return;
  }
  // Control characters such as Enter, Tab and Escape insert nothing.
  if (c < 0x20 || c == 0x7F) return;
  if (cp932::IsLeadByte(c)) {
    // Nothing is inserted until the trail byte arrives in the next WM_CHAR.
    e.lead = c;
    return;
  }
  Replace(hwnd, w, e, std::string(1, static_cast<char>(c)), true);
}

// Returns true when the key was used, even if nothing changed; false sends it on to
// DefWindowProcA.
bool Key(HWND hwnd, Window& w, Edit& e, WPARAM vk) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool selection = SelectionStart(e) != SelectionEnd(e);
  switch (vk) {
    case VK_LEFT:
      // Without Shift an arrow collapses the selection to its own side: from 2 to 5, Left goes to
      // 2 and Right to 5.
      if (selection && !shift)
        MoveCaret(hwnd, w, e, SelectionStart(e), false);
      else
        MoveCaret(hwnd, w, e, e.caret == 0 ? 0 : PreviousCharacter(w.text, e.caret), shift);
      return true;
    case VK_RIGHT:
      if (selection && !shift)
        MoveCaret(hwnd, w, e, SelectionEnd(e), false);
      else
        MoveCaret(hwnd, w, e, NextCharacter(w.text, e.caret), shift);
      return true;
    case VK_HOME:
      MoveCaret(hwnd, w, e, 0, shift);
      return true;
    case VK_END:
      MoveCaret(hwnd, w, e, w.text.size(), shift);
      return true;
    case VK_DELETE:
      if (ReadOnly(w)) return true;
      if (!selection) {
        if (e.caret >= w.text.size()) return true;
        e.anchor = NextCharacter(w.text, e.caret);
      }
      Replace(hwnd, w, e, std::string(), false);
      return true;
    default:
      return false;
  }
}

void Paint(HWND hwnd, HDC hdc, Window& w, Edit& e) {
  RECT client;
  GetClientRect(hwnd, &client);
  const bool grey = ReadOnly(w) || (w.style & WS_DISABLED);
  HBRUSH brush = ControlBrush(hwnd, hdc, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  FillRect(hdc, &client, brush);
  HGDIOBJ old = SelectObject(hdc, ControlFont(e.font));
  SetBkMode(hdc, TRANSPARENT);
  // Set after ControlBrush, so that grey wins over a text colour chosen while the brush was
  // fetched.
  if (w.style & WS_DISABLED) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  // Read back so the pieces outside the selection keep this colour after the highlighted one is
  // drawn.
  const COLORREF textColor = GetTextColor(hdc);
  const int height = TextHeight(e.font);
  const int origin = kMargin - e.scroll;
  const size_t start = SelectionStart(e), end = SelectionEnd(e);
  const bool showSelection = start != end && (e.focused || (w.style & ES_NOHIDESEL));
  auto piece = [&](size_t from, size_t to, COLORREF color) {
    if (from >= to) return;
    SetTextColor(hdc, color);
    // Each piece is placed by the measured width of all text before it, the same measure the band
    // and the caret use, so they line up.
    TextOutA(hdc, origin + Width(e, w.text, 0, from), 0, w.text.data() + from, static_cast<int>(to - from));
  };
  if (showSelection) {
    RECT band{origin + Width(e, w.text, 0, start), 0, origin + Width(e, w.text, 0, end), height};
    FillRect(hdc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
    piece(0, start, textColor);
    piece(start, end, GetSysColor(COLOR_HIGHLIGHTTEXT));
    piece(end, w.text.size(), textColor);
  } else {
    piece(0, w.text.size(), textColor);
  }
  if (e.focused) {
    const int x = origin + Width(e, w.text, 0, e.caret);
    RECT caret{x, 0, x + 1, height};
    // The caret is painted as part of the field, which is why moving it must invalidate the
    // window.
    FillRect(hdc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
  if (old != nullptr) SelectObject(hdc, old);
}

}  // namespace

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) Edits()[hwnd] = Edit{};
  Edit* e = StateOf(hwnd);
  Window* w = Find(hwnd);
  // Messages that come before WM_NCCREATE or after WM_NCDESTROY find no state and get the default
  // handling.
  if (e == nullptr || w == nullptr) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCDESTROY:
      Edits().erase(hwnd);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      // Claiming the arrows keeps IsDialogMessageA from moving the focus with them, and
      // DLGC_HASSETSEL makes FocusControl select the whole text on entry. Tab, Enter and Escape
      // stay with the dialog.
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETFONT:
      e->font = reinterpret_cast<HFONT>(wParam);
      ScrollToCaret(hwnd, *w, *e);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(e->font);
    case WM_SETTEXT: {
      // The limit is for typing only; text set by the program is taken whole.
      LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
      if ((e = StateOf(hwnd)) == nullptr) return r;
      e->anchor = e->caret = 0;
      e->scroll = 0;
      e->modified = false;
      e->lead = 0;
      Changed(hwnd);
      return r;
    }
    case EM_GETSEL: {
      const DWORD start = static_cast<DWORD>(SelectionStart(*e)), end = static_cast<DWORD>(SelectionEnd(*e));
      if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = start;
      if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = end;
      // The result has 16 bits for each end, so larger offsets give -1; the pointers receive the
      // full values.
      return start > 0xFFFF || end > 0xFFFF ? -1 : MAKELRESULT(start, end);
    }
    case EM_SETSEL: {
      const int start = static_cast<int>(wParam), end = static_cast<int>(lParam);
      const size_t length = w->text.size();
      // A negative position means the end of the text, so 0 and -1 select everything. A start of
      // -1 only drops the selection and leaves the caret in place.
      auto clamp = [&](int at) { return at < 0 ? length : Boundary(w->text, static_cast<size_t>(at)); };
      if (start == -1) {
        e->anchor = e->caret;
      } else {
        e->anchor = clamp(start);
        e->caret = clamp(end);
      }
      ScrollToCaret(hwnd, *w, *e);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case EM_REPLACESEL:
      // Passing false means neither the limit nor the field's width can refuse the program's text.
      if (lParam != 0) Replace(hwnd, *w, *e, reinterpret_cast<LPCSTR>(lParam), false);
      return 0;
    case EM_GETMODIFY:
      return e->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      e->modified = wParam != 0;
      return 0;
    case EM_GETLINECOUNT:
      return 1;
    case EM_LIMITTEXT:
      // Zero asks for the largest limit. Text already longer than a new limit is not cut.
      e->limit = wParam == 0 ? kMostLimit : std::min<size_t>(wParam, kMostLimit);
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(e->limit);
    case EM_SETREADONLY:
      if (wParam)
        w->style |= ES_READONLY;
      else
        w->style &= ~ES_READONLY;
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    case WM_CHAR:
      Typed(hwnd, *w, *e, static_cast<unsigned char>(wParam));
      return 0;
    case WM_KEYDOWN:
      if (Key(hwnd, *w, *e, wParam)) return 0;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // SetFocus sends messages whose handlers may destroy this window, so both pointers are
      // fetched again.
      if ((e = StateOf(hwnd)) == nullptr || (w = Find(hwnd)) == nullptr) return 0;
      const size_t at = PositionAt(*w, *e, static_cast<SHORT>(LOWORD(lParam)));
      MoveCaret(hwnd, *w, *e, at, (wParam & MK_SHIFT) != 0);
      e->dragging = true;
      // Capture keeps mouse moves coming once the pointer leaves the field; the SHORT cast then
      // keeps positions to its left negative.
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (e->dragging) MoveCaret(hwnd, *w, *e, PositionAt(*w, *e, static_cast<SHORT>(LOWORD(lParam))), true);
      return 0;
    case WM_LBUTTONUP:
      if (e->dragging) {
        // Cleared first because ReleaseCapture sends WM_CAPTURECHANGED back to this procedure
        // before it returns.
        e->dragging = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      e->dragging = false;
      return 0;
    case WM_SETFOCUS:
      e->focused = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      NotifyParent(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e->focused = false;
      // A half-typed double-byte character is dropped, so it cannot pair with a byte typed after
      // the focus returns.
      e->lead = 0;
      InvalidateRect(hwnd, nullptr, FALSE);
      NotifyParent(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing beforehand would only flicker.
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      // BeginPaint can send messages too, hence the fresh lookup; EndPaint runs whether or not
      // anything was drawn.
      if (hdc != nullptr && (e = StateOf(hwnd)) != nullptr && (w = Find(hwnd)) != nullptr)
        Paint(hwnd, hdc, *w, *e);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace user
