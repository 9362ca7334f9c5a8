// controls.h -- what the dialog manager and the standard controls share inside platform/user: the
// window procedures of the system classes, the dialog manager's calls that controls make, and the
// small helpers every control uses to talk to its parent and to paint.
#pragma once

#include <windows.h>

#include <string>

namespace user {

// --- Window procedures of the system classes --------------------------------------------------
LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// --- The dialog manager (dialog*.cpp) ---------------------------------------------------------
// The extra bytes of the dialog class: DWLP_MSGRESULT, DWLP_DLGPROC and DWLP_USER.
constexpr int kDialogExtraBytes = static_cast<int>(DWLP_USER + sizeof(LONG_PTR));
// The pixels of four horizontal and eight vertical dialog units of a dialog.
bool DialogBaseUnits(HWND dialog, int* x, int* y);
// a * b / c rounded half away from zero, as MulDiv does (-1 when c is 0).
int MulDivRound(int a, int b, int c);
// Moves the keyboard focus to a control the way the dialog manager does: an edit control gets
// its whole text selected first.
void FocusControl(HWND dialog, HWND control);
// The default push button follows the focus: a focused push button looks like the default one,
// and the dialog's own default returns when the focus leaves the push buttons.
void UpdateDefaultButton(HWND dialog, HWND focus);
// An automatic radio button was clicked: the other radio buttons of its group are unchecked.
void UncheckOtherRadioButtons(HWND dialog, HWND button);

// --- Helpers for the controls (control_support.cpp) -------------------------------------------
// WM_COMMAND with the control's id and the notification code to its parent.
void NotifyParent(HWND control, WORD code);
// The brush and colours the parent chooses for the control (WM_CTLCOLOR*), set into the DC.
HBRUSH ControlBrush(HWND control, HDC hdc, UINT ctlColorMessage);
// The font a control draws with: the one WM_SETFONT gave it, else the system font.
HFONT ControlFont(HFONT chosen);
// Width in pixels of `text` in `font`.
int TextWidth(HFONT font, const std::string& text);
int TextHeight(HFONT font);
// Text as WM_GETTEXT hands it out: cut to `size` - 1 bytes without splitting a double-byte
// character, zero-terminated; the bytes copied.
LRESULT CopyText(const std::string& text, char* out, size_t size);
// Byte offsets of code page 932 text: the start of the character before and after `at`.
size_t PreviousCharacter(const std::string& text, size_t at);
size_t NextCharacter(const std::string& text, size_t at);

}  // namespace user
