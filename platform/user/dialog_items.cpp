// dialog_items.cpp -- a dialog's controls by id: GetDlgItem, GetDlgCtrlID, the item text and
// message calls, check boxes and radio buttons, and dialog units (MapDialogRect).
#include "user/controls.h"
#include "user/window_manager.h"

namespace {

// Finds a dialog's controls by id and passes text, check and message calls on to them. The
// single-item calls go through GetDlgItem, so a bad dialog or unknown id sets the last error there
// and the caller just returns its own zero value. CheckRadioButton walks the children itself
// because it deals with a range of ids, and MapDialogRect works from the dialog's base units
// instead of any control.
bool Valid(HWND hDlg) {
  if (user::Find(hDlg) != nullptr) return true;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

}  // namespace

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
  if (!Valid(hDlg)) return nullptr;
  // Direct children are tried in z-order, so the first wins when two share an id. The signed
  // compare lets a control stored with id 0xFFFFFFFF answer to -1.
  for (HWND c = GetWindow(hDlg, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
    if (static_cast<int>(user::Find(c)->id) == nIDDlgItem) return c;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
  user::Window* w = user::Find(hWnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // A window that is not a child gives 0 with no error set here.
  return user::IsChild(*w) ? static_cast<int>(w->id) : 0;
}

LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item == nullptr ? 0 : SendMessageA(item, Msg, wParam, lParam);
}

BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item == nullptr ? FALSE : SetWindowTextA(item, lpString);
}

UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  if (item == nullptr) {
    // The buffer is emptied so that a caller ignoring the result does not read stale text.
    if (lpString != nullptr && cchMax > 0) lpString[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(item, lpString, cchMax));
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND item = GetDlgItem(hDlg, nIDButton);
  if (item == nullptr) return FALSE;
  SendMessageA(item, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  return static_cast<UINT>(SendDlgItemMessageA(hDlg, nIDButton, BM_GETCHECK, 0, 0));
}

// Every control with an id from first to last is told its state; the one named is checked.
BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  if (!Valid(hDlg)) return FALSE;
  for (HWND c = GetWindow(hDlg, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    const int id = static_cast<int>(user::Find(c)->id);
    // With a range of 10 to 12 and 11 named, 10 and 12 are cleared and 11 is checked; an id
    // outside the range clears them all.
    if (id < nIDFirstButton || id > nIDLastButton) continue;
    SendMessageA(c, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect) {
  int x = 0, y = 0;
  if (!user::DialogBaseUnits(hDlg, &x, &y)) {
    SetLastError(user::Find(hDlg) != nullptr ? ERROR_WINDOW_NOT_DIALOG : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (lpRect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Horizontal units are quarters of the base width, vertical ones eighths of the base height:
  // with base units 8 by 16, 40 by 14 becomes 80 by 28.
  lpRect->left = user::MulDivRound(lpRect->left, x, 4);
  lpRect->right = user::MulDivRound(lpRect->right, x, 4);
  lpRect->top = user::MulDivRound(lpRect->top, y, 8);
  lpRect->bottom = user::MulDivRound(lpRect->bottom, y, 8);
  return TRUE;
}
