// dialog_navigation.cpp -- the dialog keyboard interface: IsDialogMessageA (Tab, arrows, Enter,
// Escape), tab stops and groups, and the default push button that follows the focus.
#include <vector>

#include "user/controls.h"
#include "user/window_manager.h"

namespace user {
namespace {

// The dialog's controls in z-order, which is their tab order.
std::vector<HWND> Controls(HWND dialog) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
  return out;
}

// The control of the dialog that holds `hwnd` (a control's own child window stands for it).
HWND ControlOf(HWND dialog, HWND hwnd) {
  for (Window* w = Find(hwnd); w != nullptr && IsChild(*w); w = Find(w->parent))
    if (w->parent == dialog) return w->hwnd;
  return nullptr;
}

int IndexOf(const std::vector<HWND>& controls, HWND control) {
  for (size_t i = 0; i < controls.size(); ++i)
    if (controls[i] == control) return static_cast<int>(i);
  return -1;
}

DWORD StyleOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return w != nullptr ? w->style : 0;
}

bool Reachable(HWND control) {
  const DWORD style = StyleOf(control);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

LRESULT DialogCode(HWND control, MSG* msg = nullptr) {
  return SendMessageA(control, WM_GETDLGCODE, msg != nullptr ? msg->wParam : 0,
                      reinterpret_cast<LPARAM>(msg));
}

bool IsPushButton(LRESULT code) {
  return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// WM_COMMAND for a button id as the keyboard presses it; a disabled button only beeps.
void Command(HWND dialog, int id, HWND button) {
  if (button != nullptr && !IsWindowEnabled(button)) {
    MessageBeep(0);
    return;
  }
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void PressEnter(HWND dialog) {
  HWND focus = ControlOf(dialog, GetFocus());
  if (focus != nullptr && IsPushButton(DialogCode(focus))) {
    Command(dialog, GetDlgCtrlID(focus), focus);
    return;
  }
  LRESULT defId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  const int id = HIWORD(defId) == DC_HASDEFID ? LOWORD(defId) : IDOK;
  HWND button = GetDlgItem(dialog, id);
  Command(dialog, id, button);
}

// The keys the dialog takes for itself; false leaves the message to the control.
bool Keyboard(HWND dialog, MSG* msg) {
  if (msg->message != WM_KEYDOWN) return false;
  const LRESULT code = DialogCode(msg->hwnd, msg);
  HWND current = ControlOf(dialog, GetFocus());
  if (current == nullptr) current = ControlOf(dialog, msg->hwnd);
  switch (msg->wParam) {
    case VK_TAB: {
      if (code & DLGC_WANTTAB) return false;
      HWND next = GetNextDlgTabItem(dialog, current, GetKeyState(VK_SHIFT) < 0);
      if (next != nullptr) FocusControl(dialog, next);
      return true;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      if (code & DLGC_WANTARROWS) return false;
      if (current == nullptr) return true;
      HWND next = GetNextDlgGroupItem(dialog, current, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
      if (next == nullptr || next == current) return true;
      FocusControl(dialog, next);
      // Moving onto an automatic radio button chooses it.
      if ((DialogCode(next) & DLGC_RADIOBUTTON) && (StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
        SendMessageA(next, BM_CLICK, 0, 0);
      return true;
    }
    case VK_RETURN:
      if (code & DLGC_WANTALLKEYS) return false;
      PressEnter(dialog);
      return true;
    case VK_ESCAPE: {
      if (code & DLGC_WANTALLKEYS) return false;
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      Command(dialog, IDCANCEL, cancel);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

void FocusControl(HWND dialog, HWND control) {
  if (DialogCode(control) & DLGC_HASSETSEL) SendMessageA(control, EM_SETSEL, 0, -1);
  SetFocus(control);
  if (IsWindow(dialog)) UpdateDefaultButton(dialog, GetFocus());
}

void UpdateDefaultButton(HWND dialog, HWND focus) {
  HWND control = ControlOf(dialog, focus);
  HWND wanted = nullptr;
  if (control != nullptr && IsPushButton(DialogCode(control))) {
    wanted = control;
  } else {
    LRESULT defId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(defId) == DC_HASDEFID) {
      wanted = GetDlgItem(dialog, LOWORD(defId));
      if (wanted != nullptr && !IsPushButton(DialogCode(wanted))) wanted = nullptr;
    }
  }
  for (HWND c : Controls(dialog)) {
    const LRESULT code = DialogCode(c);
    if (c == wanted && (code & DLGC_UNDEFPUSHBUTTON))
      SendMessageA(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    else if (c != wanted && (code & DLGC_DEFPUSHBUTTON))
      SendMessageA(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
}

void UncheckOtherRadioButtons(HWND parent, HWND button) {
  const size_t count = Controls(parent).size();
  HWND c = button;
  for (size_t i = 0; i < count; ++i) {
    c = GetNextDlgGroupItem(parent, c, FALSE);
    if (c == nullptr || c == button) break;
    if (DialogCode(c) & DLGC_RADIOBUTTON) SendMessageA(c, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

}  // namespace user

using user::Find;

// The next control with WS_TABSTOP that is visible and enabled, in z-order and round the end;
// the control itself when there is no other.
HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  if (Find(hDlg) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::vector<HWND> controls = user::Controls(hDlg);
  const int n = static_cast<int>(controls.size());
  if (n == 0) return nullptr;
  HWND current = hCtl != nullptr ? user::ControlOf(hDlg, hCtl) : nullptr;
  int at = user::IndexOf(controls, current);
  // Without a control the search starts just before the first (or after the last).
  if (at < 0) at = bPrevious ? 0 : n - 1;
  for (int step = 1; step <= n; ++step) {
    HWND c = controls[((bPrevious ? at - step : at + step) % n + n) % n];
    if (user::Reachable(c) && (user::StyleOf(c) & WS_TABSTOP)) return c;
  }
  return current;
}

// The next visible, enabled control of the same group: a group runs from a control with
// WS_GROUP (or the first control) up to the next one with WS_GROUP, and the search goes round it.
HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  if (Find(hDlg) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::vector<HWND> controls = user::Controls(hDlg);
  const int n = static_cast<int>(controls.size());
  if (n == 0) return nullptr;
  int at = user::IndexOf(controls, hCtl != nullptr ? user::ControlOf(hDlg, hCtl) : controls[0]);
  if (at < 0) at = 0;
  int first = at;
  while (first > 0 && !(user::StyleOf(controls[first]) & WS_GROUP)) --first;
  int end = at + 1;
  while (end < n && !(user::StyleOf(controls[end]) & WS_GROUP)) ++end;
  const int size = end - first;
  for (int step = 1; step <= size; ++step) {
    const int offset = ((at - first + (bPrevious ? -step : step)) % size + size) % size;
    HWND c = controls[first + offset];
    if (user::Reachable(c)) return c;
  }
  return controls[at];
}

BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG lpMsg) {
  if (lpMsg == nullptr || Find(hDlg) == nullptr || !user::IsAncestorOrSelf(hDlg, lpMsg->hwnd)) return FALSE;
  HWND before = GetFocus();
  if (!user::Keyboard(hDlg, lpMsg)) {
    TranslateMessage(lpMsg);
    DispatchMessageA(lpMsg);
  }
  HWND after = GetFocus();
  if (after != before && Find(hDlg) != nullptr && user::IsAncestorOrSelf(hDlg, after))
    user::UpdateDefaultButton(hDlg, after);
  return TRUE;
}
