// dialog.cpp -- the library's modeless dialog and the accessors of its controls.
#include "system/zo_system.h"

namespace zoDialog {

// Keeps one modeless dialog and works its controls by messages sent to the shared handle, so the
// accessors need Open to have run first. Open creates, shows and fills the window and clears
// AppActive; Close only hides it and sets AppActive again. The IME is switched on for the dialog,
// and its earlier state is kept here so that Close can put it back.
HWND Dialog = nullptr;

namespace {

int SavedIMEState = 0;

}  // namespace

int Open(int resource) {
  if (DialogOpen) return 0;
  // Must be read before EnableIME(1), which overwrites the state that GetIMEState returns.
  SavedIMEState = zoSystem::GetIMEState();
  zoSystem::EnableIME(1);
  Dialog = CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(resource), MainWindow, SettingsDialogProc, 0);
  ShowWindow(Dialog, SW_SHOW);
  // Comes after Dialog is assigned, because the accessors address the controls through that
  // handle.
  FillSettingsDialog();
  DialogOpen = 1;
  AppActive = 0;
  return 1;
}

void Close() {
  if (SavedIMEState == 0) zoSystem::EnableIME(0);
  ShowWindow(Dialog, SW_HIDE);
  AppActive = 1;
}

LRESULT SetText(int id, const char* text) {
  return SendDlgItemMessageA(Dialog, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

LRESULT GetText(int id, char* buffer) {
  LRESULT length = SendDlgItemMessageA(Dialog, id, WM_GETTEXTLENGTH, 0, 0);
  // The count includes the terminator, so a text of 5 characters asks for 6. It comes from the
  // control, not from the caller, whose buffer must be large enough.
  return SendDlgItemMessageA(Dialog, id, WM_GETTEXT, static_cast<WPARAM>(length + 1),
                             reinterpret_cast<LPARAM>(buffer));
}

LRESULT SetCheck(int id, int state) {
  return SendDlgItemMessageA(Dialog, id, BM_SETCHECK, state, 0);
}

LRESULT GetCheck(int id) {
  return SendDlgItemMessageA(Dialog, id, BM_GETCHECK, 0, 0);
}

BOOL CheckRadio(int firstId, int lastId, int checkId) {
  return CheckRadioButton(Dialog, firstId, lastId, checkId);
}

LRESULT AddComboString(int id, const char* text) {
  return SendDlgItemMessageA(Dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

LRESULT DeleteComboString(int id, int index) {
  return SendDlgItemMessageA(Dialog, id, CB_DELETESTRING, index, 0);
}

LRESULT ResetCombo(int id) {
  return SendDlgItemMessageA(Dialog, id, CB_RESETCONTENT, 0, 0);
}

LRESULT GetComboText(int id, char* buffer) {
  LRESULT selection = SendDlgItemMessageA(Dialog, id, CB_GETCURSEL, 0, 0);
  return SendDlgItemMessageA(Dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(selection),
                             reinterpret_cast<LPARAM>(buffer));
}

LRESULT AddListString(int id, const char* text) {
  return SendDlgItemMessageA(Dialog, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

LRESULT DeleteListString(int id, int index) {
  return SendDlgItemMessageA(Dialog, id, LB_DELETESTRING, index, 0);
}

LRESULT ResetList(int id) {
  return SendDlgItemMessageA(Dialog, id, LB_RESETCONTENT, 0, 0);
}

LRESULT GetListText(int id, int index, char* buffer) {
  LRESULT result = SendDlgItemMessageA(Dialog, id, LB_GETTEXT, index, reinterpret_cast<LPARAM>(buffer));
  // An index outside the list yields LB_ERR and no text; emptying the buffer keeps the caller from
  // reading its old contents.
  if (result == LB_ERR) buffer[0] = '\0';
  return result;
}

LRESULT GetListCount(int id) {
  return SendDlgItemMessageA(Dialog, id, LB_GETCOUNT, 0, 0);
}

}  // namespace zoDialog
