// combobox.cpp -- the "ComboBox" class: its list of strings (CB_ADDSTRING, CB_GETLBTEXT, ...),
// the selection shown in its field, arrow keys that move the selection, and a plain drawing of
// the field with its drop-down button (or, for CBS_SIMPLE, its list). The list does not drop
// down, and the field of an editable combo box shows the text the program sets but takes no
// typing.
#include <algorithm>
#include <cstring>
#include <map>

#include "user/controls.h"
#include "user/list_items.h"
#include "user/window_manager.h"

namespace user {
namespace {

// Holds the strings, selection, font and focus flag of each combo box in a map keyed by window,
// from WM_NCCREATE to WM_NCDESTROY. The CB_ messages and the arrow keys work on the ItemList, and
// ShowSelection copies the selected string into the window text, which is what Paint draws in the
// field. The kind in the style's low two bits decides the rest: a simple box keeps its height and
// paints its rows, the others shrink to the field and paint a button, and a drop-down list refuses
// WM_SETTEXT.
struct ComboBox {
  ItemList list;
  HFONT font = nullptr;
  bool focused = false;
};

std::map<HWND, ComboBox>& ComboBoxes() {
  static std::map<HWND, ComboBox> boxes;
  return boxes;
}

ComboBox* StateOf(HWND hwnd) {
  auto it = ComboBoxes().find(hwnd);
  return it == ComboBoxes().end() ? nullptr : &it->second;
}

// The kinds are plain numbers 1 to 3, not separate flags: CBS_SIMPLE, CBS_DROPDOWN,
// CBS_DROPDOWNLIST. The 0 for an unknown window equals none of them.
DWORD Kind(HWND hwnd) {
  Window* w = Find(hwnd);
  return w != nullptr ? (w->style & 3) : 0;
}

void Redraw(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
}

// The field shows the selected string.
void ShowSelection(HWND hwnd, ComboBox& c) {
  Window* w = Find(hwnd);
  if (w == nullptr) return;
  // Set directly and not by WM_SETTEXT, which ComboBoxProc refuses for a drop-down list. A
  // selection of -1 empties the field.
  SetText(w, c.list.selection >= 0 ? c.list.items[c.list.selection].text.c_str() : "");
  Redraw(hwnd);
}

// A closed combo box is as high as its field; the template's height is that of the list
// dropped down.
void FitField(HWND hwnd, const ComboBox& c) {
  if (Kind(hwnd) == CBS_SIMPLE) return;
  RECT r;
  GetWindowRect(hwnd, &r);
  // A text height of 16 gives a box 22 high; Paint uses the same sum for the field of a simple
  // box.
  SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, TextHeight(c.font) + 6,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A simple combo box shows its list under the field; the others a drop-down button instead.
void PaintList(HDC hdc, const ComboBox& c, RECT r, int rowHeight) {
  DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillRect(hdc, &r, GetSysColorBrush(COLOR_WINDOW));
  for (int row = 0, y = r.top; row < c.list.Count() && y < r.bottom; ++row, y += rowHeight) {
    // The last row's band is cut at the bottom: with rows of 16 from 24 and a bottom of 60, rows
    // start at 24, 40 and 56, and the third band is only 4 high.
    RECT line{r.left, y, r.right, std::min<LONG>(y + rowHeight, r.bottom)};
    const bool selected = row == c.list.selection;
    if (selected) FillRect(hdc, &line, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(hdc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const std::string& text = c.list.items[row].text;
    TextOutA(hdc, line.left + 2, y, text.data(), static_cast<int>(text.size()));
  }
}

void PaintButton(HDC hdc, const Window& w, RECT button) {
  DrawEdge(hdc, &button, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
  for (int row = 0; row < 4; ++row) {
    // Each row is one pixel high and loses one pixel at both ends: widths 7, 5, 3 and 1 make a
    // triangle pointing down.
    RECT line{cx - 3 + row, cy - 2 + row, cx + 4 - row, cy - 1 + row};
    FillRect(hdc, &line, GetSysColorBrush((w.style & WS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  }
}

void Paint(HWND hwnd, HDC hdc, ComboBox& c) {
  Window* w = Find(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  const DWORD kind = Kind(hwnd);
  const bool list = kind == CBS_DROPDOWNLIST;
  FillRect(hdc, &client, ControlBrush(hwnd, hdc, list ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT));
  HGDIOBJ old = SelectObject(hdc, ControlFont(c.font));
  SetBkMode(hdc, TRANSPARENT);
  // TextHeight returns 0 when it can't measure; at least 1 keeps PaintList moving down from row to
  // row.
  const int rowHeight = std::max(1, TextHeight(c.font));
  RECT field = client;
  if (kind == CBS_SIMPLE) {
    field.bottom = std::min<LONG>(client.bottom, client.top + rowHeight + 6);
    PaintList(hdc, c, RECT{client.left, field.bottom, client.right, client.bottom}, rowHeight);
  }
  DrawEdge(hdc, &field, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillRect(hdc, &field, GetSysColorBrush((w->style & WS_DISABLED) ? COLOR_3DFACE : COLOR_WINDOW));
  if (kind != CBS_SIMPLE) {
    RECT button{std::max(field.left, field.right - GetSystemMetrics(SM_CXVSCROLL)), field.top, field.right,
                field.bottom};
    PaintButton(hdc, *w, button);
    field.right = button.left;
  }
  COLORREF text = (w->style & WS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_WINDOWTEXT);
  if (list && c.focused) {
    RECT band = field;
    InflateRect(&band, -1, -1);
    FillRect(hdc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
    DrawFocusRect(hdc, &band);
    text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  SetTextColor(hdc, text);
  RECT textRect = field;
  textRect.left += 2;
  DrawTextA(hdc, w->text.c_str(), static_cast<int>(w->text.size()), &textRect,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (old != nullptr) SelectObject(hdc, old);
}

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) ComboBoxes()[hwnd] = ComboBox{};
  ComboBox* c = StateOf(hwnd);
  if (c == nullptr) return DefWindowProcA(hwnd, msg, wParam, lParam);
  // list lives inside the map's record, so neither it nor c may be used once WM_NCDESTROY has
  // erased the entry.
  ItemList& list = c->list;
  const int index = static_cast<int>(wParam);
  switch (msg) {
    case WM_NCDESTROY:
      ComboBoxes().erase(hwnd);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CREATE:
      FitField(hwnd, *c);
      return 0;
    case WM_GETDLGCODE:
      // Without DLGC_WANTARROWS a dialog would use the arrow keys to move the focus, and
      // WM_KEYDOWN below wouldn't see them.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      c->font = reinterpret_cast<HFONT>(wParam);
      FitField(hwnd, *c);
      if (LOWORD(lParam)) Redraw(hwnd);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(c->font);
    case WM_SETTEXT: {
      // A drop-down list has no edit field: its text is only ever the selection's.
      if (Kind(hwnd) == CBS_DROPDOWNLIST) return CB_ERR;
      LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
      Redraw(hwnd);
      return r;
    }
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      if (lParam == 0) return CB_ERR;
      // CBS_SORT counts only for CB_ADDSTRING; CB_INSERTSTRING passes on the caller's position.
      const bool sorted = msg == CB_ADDSTRING && (Find(hwnd)->style & CBS_SORT);
      const int at = list.Insert(msg == CB_ADDSTRING ? -1 : index, reinterpret_cast<LPCSTR>(lParam), sorted);
      if (at >= 0) Redraw(hwnd);
      return at < 0 ? CB_ERR : at;
    }
    case CB_DELETESTRING: {
      // Kept from before Remove, to tell whether the deleted string was the selected one. Only a
      // drop-down list then refreshes its field; the other kinds keep the text they show.
      const int selected = list.selection;
      if (!list.Remove(index)) return CB_ERR;
      if (selected == index && Kind(hwnd) == CBS_DROPDOWNLIST) ShowSelection(hwnd, *c);
      Redraw(hwnd);
      return list.Count();
    }
    case CB_RESETCONTENT:
      list.Clear();
      ShowSelection(hwnd, *c);
      return CB_OKAY;
    case CB_GETCOUNT:
      return list.Count();
    case CB_GETCURSEL:
      return list.selection;
    case CB_SETCURSEL:
      if (!list.Valid(wParam)) {
        // -1 (or any bad index) clears the selection and the field.
        list.selection = -1;
        ShowSelection(hwnd, *c);
        return CB_ERR;
      }
      // No CBN_SELCHANGE is sent here: only a change by key is notified.
      list.selection = index;
      ShowSelection(hwnd, *c);
      return index;
    case CB_GETLBTEXT:
      if (!list.Valid(wParam) || lParam == 0) return CB_ERR;
      // No size is given: the caller's buffer holds the whole text.
      std::memcpy(reinterpret_cast<char*>(lParam), list.items[index].text.c_str(),
                  list.items[index].text.size() + 1);
      // The terminating null is copied but not counted: "abc" writes 4 bytes and returns 3, so a
      // buffer needs one more than CB_GETLBTEXTLEN says.
      return static_cast<LRESULT>(list.items[index].text.size());
    case CB_GETLBTEXTLEN:
      return list.Valid(wParam) ? static_cast<LRESULT>(list.items[index].text.size()) : CB_ERR;
    case CB_GETITEMDATA:
      return list.Valid(wParam) ? list.items[index].data : CB_ERR;
    case CB_SETITEMDATA:
      if (!list.Valid(wParam)) return CB_ERR;
      list.items[index].data = lParam;
      return CB_OKAY;
    case CB_FINDSTRINGEXACT:
      return list.FindExact(index, reinterpret_cast<LPCSTR>(lParam));
    case WM_KEYDOWN: {
      int to;
      switch (wParam) {
        case VK_UP:
        case VK_LEFT:
          // With no selection (-1), Up picks the first string, and so does Down, as -1 + 1 = 0.
          to = list.selection <= 0 ? 0 : list.selection - 1;
          break;
        case VK_DOWN:
        case VK_RIGHT:
          to = std::min(list.selection + 1, list.Count() - 1);
          break;
        case VK_HOME:
          to = 0;
          break;
        case VK_END:
          to = list.Count() - 1;
          break;
        default:
          return DefWindowProcA(hwnd, msg, wParam, lParam);
      }
      // An empty list yields 0 or -1 and fails here, and an arrow key at either end gives the
      // current selection, so neither notifies. The field is updated before CBN_SELCHANGE, so the
      // parent reads the new selection and text.
      if (to >= 0 && to < list.Count() && to != list.selection) {
        list.selection = to;
        ShowSelection(hwnd, *c);
        NotifyParent(hwnd, CBN_SELCHANGE);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (GetFocus() != hwnd) SetFocus(hwnd);
      return 0;
    case WM_SETFOCUS:
      c->focused = true;
      Redraw(hwnd);
      NotifyParent(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      c->focused = false;
      Redraw(hwnd);
      NotifyParent(hwnd, CBN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      Redraw(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      // BeginPaint can send messages, so the record is looked up again; EndPaint is called in
      // either case.
      if (hdc != nullptr && (c = StateOf(hwnd)) != nullptr) Paint(hwnd, hdc, *c);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace user
