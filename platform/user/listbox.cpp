// listbox.cpp -- the "ListBox" class with one selection: its strings (LB_ADDSTRING, LB_GETTEXT,
// ...), the selection by program, mouse and arrow keys, the LBN_* notifications, and a plain
// drawing of the visible rows.
#include <algorithm>
#include <cstring>
#include <map>

#include "user/controls.h"
#include "user/list_items.h"
#include "user/window_manager.h"

namespace user {
namespace {

// Runs a list box from one window procedure, with the state of each window in a map keyed by its
// handle from WM_NCCREATE to WM_NCDESTROY. List messages change the ItemList and ask for a redraw.
// Mouse and arrow keys go through Choose, which alone sends LBN_SELCHANGE, so a selection made
// with LB_SETCURSEL is silent. SetFocus and BeginPaint can run other handlers, so the state is
// looked up again after them.
struct ListBox {
  ItemList list;
  int top = 0;  // the first visible row
  HFONT font = nullptr;
  bool focused = false;
  // Set from a button press until the release or the loss of capture; mouse moves choose rows only
  // meanwhile.
  bool tracking = false;
};

// Map nodes do not move, so a ListBox pointer survives the coming and going of other list boxes
// and dies only with its own entry.
std::map<HWND, ListBox>& ListBoxes() {
  static std::map<HWND, ListBox> boxes;
  return boxes;
}

ListBox* StateOf(HWND hwnd) {
  auto it = ListBoxes().find(hwnd);
  return it == ListBoxes().end() ? nullptr : &it->second;
}

DWORD Style(HWND hwnd) {
  Window* w = Find(hwnd);
  return w != nullptr ? w->style : 0;
}

bool MultipleSelection(HWND hwnd) {
  return (Style(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

int RowHeight(const ListBox& b) {
  // RowAt and VisibleRows divide by this, so it is kept at 1 or more.
  return std::max(1, TextHeight(b.font));
}

int VisibleRows(HWND hwnd, const ListBox& b) {
  RECT client;
  GetClientRect(hwnd, &client);
  // Counts whole rows: a client height of 100 with rows of 16 gives 6. A window lower than one row
  // still counts as 1, so paging keeps moving.
  return std::max(1, static_cast<int>(client.bottom - client.top) / RowHeight(b));
}

void ShowRow(HWND hwnd, ListBox& b, int row) {
  if (row < 0) return;
  if (row < b.top) b.top = row;
  const int rows = VisibleRows(hwnd, b);
  // Scrolls just far enough to make the row the last whole one: with 6 rows visible from 0, row 9
  // sets top to 4.
  if (row >= b.top + rows) b.top = row - rows + 1;
}

void Redraw(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
}

void Notify(HWND hwnd, WORD code) {
  if (Style(hwnd) & LBS_NOTIFY) NotifyParent(hwnd, code);
}

// The user chose a row: the selection moves and the parent hears of it.
void Choose(HWND hwnd, ListBox& b, int row) {
  // An unchanged row ends here, so a drag within one row notifies once. Callers pass unchecked
  // rows, such as -1 or one past the end, and rely on this test.
  if (row < 0 || row >= b.list.Count() || row == b.list.selection) return;
  b.list.selection = row;
  ShowRow(hwnd, b, row);
  Redraw(hwnd);
  // Sent last: the parent's handler already sees the new selection, and `b` is not touched after
  // code that could destroy the window.
  Notify(hwnd, LBN_SELCHANGE);
}

int RowAt(const ListBox& b, LPARAM lParam) {
  // Signed, because a captured drag above the window gives a negative y. Division would round -5 /
  // 16 to 0 and pick the top row, hence the separate -1.
  const int y = static_cast<SHORT>(HIWORD(lParam));
  return y < 0 ? -1 : b.top + y / RowHeight(b);
}

void Paint(HWND hwnd, HDC hdc, ListBox& b) {
  Window* w = Find(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(hdc, &client, ControlBrush(hwnd, hdc, WM_CTLCOLORLISTBOX));
  HGDIOBJ old = SelectObject(hdc, ControlFont(b.font));
  SetBkMode(hdc, TRANSPARENT);
  // Read after ControlBrush has had the DC, so a text colour set on it there is used for the
  // unselected rows.
  const COLORREF text = (w->style & WS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(hdc);
  const int height = RowHeight(b);
  // Runs until y passes the bottom edge, so a last row that fits only in part is drawn too.
  for (int row = b.top, y = 0; row < b.list.Count() && y < client.bottom; ++row, y += height) {
    RECT r{client.left, y, client.right, y + height};
    const bool selected = row == b.list.selection;
    if (selected) FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(hdc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
    const std::string& item = b.list.items[row].text;
    TextOutA(hdc, r.left + 2, y, item.data(), static_cast<int>(item.size()));
    if (selected && b.focused) DrawFocusRect(hdc, &r);
  }
  if (old != nullptr) SelectObject(hdc, old);
}

LRESULT Added(HWND hwnd, ListBox& b, int index) {
  if (index < 0) return LB_ERR;
  Redraw(hwnd);
  return index;
}

}  // namespace

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) ListBoxes()[hwnd] = ListBox{};
  ListBox* b = StateOf(hwnd);
  if (b == nullptr) return DefWindowProcA(hwnd, msg, wParam, lParam);
  ItemList& list = b->list;
  // A WPARAM of -1 becomes the int -1, which LB_INSERTSTRING takes as the end and
  // LB_FINDSTRINGEXACT as a search from the first item.
  const int index = static_cast<int>(wParam);
  switch (msg) {
    case WM_NCDESTROY:
      // `b` and `list` dangle from here on; the default procedure gets only the message's own
      // parameters.
      ListBoxes().erase(hwnd);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      b->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) Redraw(hwnd);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(b->font);
    case LB_ADDSTRING:
      if (lParam == 0) return LB_ERR;
      return Added(hwnd, *b,
                   list.Insert(-1, reinterpret_cast<LPCSTR>(lParam), (Style(hwnd) & LBS_SORT) != 0));
    case LB_INSERTSTRING:
      if (lParam == 0) return LB_ERR;
      // Goes in at the given index even when the box has LBS_SORT.
      return Added(hwnd, *b, list.Insert(index, reinterpret_cast<LPCSTR>(lParam), false));
    case LB_DELETESTRING:
      if (!list.Remove(index)) return LB_ERR;
      // Keeps top on an existing row: with top 4 and 4 items left it becomes 3. An empty list
      // gives -1 from the inner min, which max turns into 0.
      b->top = std::max(0, std::min(b->top, list.Count() - 1));
      Redraw(hwnd);
      return list.Count();
    case LB_RESETCONTENT:
      list.Clear();
      b->top = 0;
      Redraw(hwnd);
      return 0;
    case LB_GETCOUNT:
      return list.Count();
    case LB_GETTEXT:
      if (!list.Valid(wParam) || lParam == 0) return LB_ERR;
      // No size is given: the caller's buffer holds the whole text.
      std::memcpy(reinterpret_cast<char*>(lParam), list.items[index].text.c_str(),
                  list.items[index].text.size() + 1);
      return static_cast<LRESULT>(list.items[index].text.size());
    case LB_GETTEXTLEN:
      return list.Valid(wParam) ? static_cast<LRESULT>(list.items[index].text.size()) : LB_ERR;
    case LB_GETCURSEL:
      return list.selection;
    case LB_SETCURSEL:
      // With several selections the caret is not the selection; -1 clears it and still answers LB_ERR.
      if (MultipleSelection(hwnd)) return LB_ERR;
      // Tested before Valid, which would refuse -1 and leave the selection in place.
      if (index == -1) {
        list.selection = -1;
        Redraw(hwnd);
        return LB_ERR;
      }
      if (!list.Valid(wParam)) return LB_ERR;
      list.selection = index;
      ShowRow(hwnd, *b, index);
      Redraw(hwnd);
      return index;
    case LB_GETTOPINDEX:
      return b->top;
    case LB_SETTOPINDEX:
      if (!list.Valid(wParam)) return LB_ERR;
      b->top = index;
      Redraw(hwnd);
      return 0;
    case LB_GETITEMDATA:
      return list.Valid(wParam) ? list.items[index].data : LB_ERR;
    case LB_SETITEMDATA:
      if (!list.Valid(wParam)) return LB_ERR;
      list.items[index].data = lParam;
      return 0;
    case LB_GETITEMHEIGHT:
      return RowHeight(*b);
    case LB_FINDSTRINGEXACT:
      return list.FindExact(index, reinterpret_cast<LPCSTR>(lParam));
    case WM_LBUTTONDOWN:
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // A focus handler may have destroyed this window, and then both the old pointer and `list`
      // are invalid.
      if ((b = StateOf(hwnd)) == nullptr) return 0;
      b->tracking = true;
      SetCapture(hwnd);
      Choose(hwnd, *b, RowAt(*b, lParam));
      return 0;
    case WM_MOUSEMOVE:
      if (b->tracking) Choose(hwnd, *b, RowAt(*b, lParam));
      return 0;
    case WM_LBUTTONUP:
      if (b->tracking) {
        // Cleared before the capture goes, so a WM_CAPTURECHANGED sent by ReleaseCapture finds the
        // drag already over.
        b->tracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      Choose(hwnd, *b, RowAt(*b, lParam));
      Notify(hwnd, LBN_DBLCLK);
      return 0;
    case WM_CAPTURECHANGED:
      b->tracking = false;
      return 0;
    case WM_KEYDOWN: {
      const int count = list.Count(), page = VisibleRows(hwnd, *b), at = list.selection;
      int to;
      switch (wParam) {
        case VK_UP:
          // With nothing selected, Up picks the first row. From row 0 it gives -1, which Choose
          // ignores.
          to = at < 0 ? 0 : at - 1;
          break;
        case VK_DOWN:
          to = at + 1;
          break;
        case VK_PRIOR:
          // With pages of 6, row 10 goes to 4 and row 3 stops at 0.
          to = std::max(0, at - page);
          break;
        case VK_NEXT:
          // On an empty list this is -1, and Choose does nothing.
          to = std::min(count - 1, at + page);
          break;
        case VK_HOME:
          to = 0;
          break;
        case VK_END:
          to = count - 1;
          break;
        default:
          return DefWindowProcA(hwnd, msg, wParam, lParam);
      }
      Choose(hwnd, *b, to);
      return 0;
    }
    case WM_SETFOCUS:
      b->focused = true;
      Redraw(hwnd);
      Notify(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      b->focused = false;
      Redraw(hwnd);
      Notify(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      Redraw(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so a separate erase would only add flicker.
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc != nullptr && (b = StateOf(hwnd)) != nullptr) Paint(hwnd, hdc, *b);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace user
