// dialog.cpp -- the dialog manager: dialogs made from templates (modeless and modal), their font
// and dialog units, EndDialog, and DefDlgProcA, the window procedure of the dialog class.
#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <vector>

#include "user/controls.h"
#include "user/dialog_template.h"
#include "user/resources.h"
#include "user/window_manager.h"

namespace user {
namespace {

struct Dialog {
  HFONT font = nullptr;  // WM_GETFONT
  bool ownsFont = false;
  int baseX = 0, baseY = 0;
  HWND focusSave = nullptr;  // the control that gets the focus back when the dialog is active again
  WORD defaultId = 0;        // DM_GETDEFID
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  HWND disabledOwner = nullptr;  // the owner a modal dialog disabled
};

std::map<HWND, Dialog>& Dialogs() {
  static std::map<HWND, Dialog> dialogs;
  return dialogs;
}

Dialog* StateOf(HWND hwnd) {
  auto it = Dialogs().find(hwnd);
  return it == Dialogs().end() ? nullptr : &it->second;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The Windows rule: the average width of the letters, rounded, and the height of the font.
bool MeasureBaseUnits(HFONT font, int* x, int* y) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return false;
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  SIZE size{};
  const bool ok = old != nullptr && GetTextMetricsA(dc, &tm) &&
                  GetTextExtentPoint32A(dc, kAlphabet, static_cast<int>(std::strlen(kAlphabet)), &size);
  if (old != nullptr) SelectObject(dc, old);
  DeleteDC(dc);
  if (!ok || tm.tmHeight <= 0 || size.cx <= 0) return false;
  *x = (size.cx / 26 + 1) / 2;
  *y = tm.tmHeight;
  return true;
}

// The face name as LOGFONT holds it: cut to LF_FACESIZE - 1 bytes, whole characters only.
void CopyFace(const std::string& face, CHAR* out) {
  size_t n = 0;
  while (n < face.size()) {
    size_t next = NextCharacter(face, n);
    if (next > LF_FACESIZE - 1) break;
    n = next;
  }
  face.copy(out, n);
  out[n] = '\0';
}

HFONT TemplateFont(const dialog_template::Template& t) {
  HDC dc = CreateCompatibleDC(nullptr);
  const int dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc != nullptr) DeleteDC(dc);
  LOGFONTA lf{};
  lf.lfHeight = -MulDivRound(t.pointSize, dpi, 72);
  lf.lfWeight = static_cast<LONG>(t.weight);
  lf.lfItalic = t.italic ? TRUE : FALSE;
  lf.lfCharSet = t.charset;
  CopyFace(t.face, lf.lfFaceName);
  return CreateFontIndirectA(&lf);
}

// The class of an item: the predefined ordinals name the standard controls, other ordinals are
// atoms.
std::string ItemClass(const dialog_template::NameOrOrdinal& cls, LPCSTR* atom) {
  *atom = nullptr;
  if (!cls.ordinal) return cls.name;
  switch (cls.number) {
    case 0x0080:
      return "Button";
    case 0x0081:
      return "Edit";
    case 0x0082:
      return "Static";
    case 0x0083:
      return "ListBox";
    case 0x0084:
      return "ScrollBar";
    case 0x0085:
      return "ComboBox";
    default:
      *atom = MAKEINTRESOURCEA(cls.number);
      return std::string();
  }
}

// Where the dialog's client area goes: the template's position from the owner's client area
// (the screen with DS_ABSALIGN, or centred with DS_CENTER), kept on the screen.
RECT DialogRect(const dialog_template::Template& t, DWORD style, DWORD exStyle, HWND parent, int baseX,
                int baseY) {
  RECT frame{0, 0, MulDivRound(t.cx, baseX, 4), MulDivRound(t.cy, baseY, 8)};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  POINT at{MulDivRound(t.x, baseX, 4), MulDivRound(t.y, baseY, 8)};
  if (style & WS_CHILD) return RECT{at.x, at.y, at.x + width, at.y + height};
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  if (t.style & DS_CENTER) {
    at = POINT{(screenW - width) / 2, (screenH - height) / 2};
  } else {
    if (!(t.style & DS_ABSALIGN) && parent != nullptr) ClientToScreen(parent, &at);
    at.x += frame.left;
    at.y += frame.top;
  }
  at.x = std::max(0, std::min<int>(at.x, screenW - width));
  at.y = std::max(0, std::min<int>(at.y, screenH - height));
  return RECT{at.x, at.y, at.x + width, at.y + height};
}

HWND CreateFromTemplate(HINSTANCE instance, const dialog_template::Template& t, HWND parent, DLGPROC proc,
                        LPARAM param, bool modal) {
  if (!t.menu.Empty()) {
    // No menu resources exist here, and a dialog whose menu does not load is not made.
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  HFONT font = nullptr;
  bool ownsFont = false;
  if (t.hasFont && t.pointSize == 0x7FFF) {
    // The size 0x7FFF asks for the system's message font.
    font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  } else if (t.hasFont) {
    font = TemplateFont(t);
    ownsFont = font != nullptr;
  } else if (t.style & DS_FIXEDSYS) {
    font = static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
  }
  int baseX = 0, baseY = 0;
  if (font == nullptr || !MeasureBaseUnits(font, &baseX, &baseY)) {
    LONG units = GetDialogBaseUnits();
    baseX = LOWORD(units);
    baseY = HIWORD(units);
  }

  DWORD style = t.style & ~WS_VISIBLE;
  DWORD exStyle = t.exStyle;
  if (t.style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  if (t.style & DS_SYSMODAL) exStyle |= WS_EX_TOPMOST;
  const RECT r = DialogRect(t, style, exStyle, parent, baseX, baseY);

  LPCSTR atom = nullptr;
  std::string className = t.windowClass.Empty() ? std::string("#32770") : ItemClass(t.windowClass, &atom);
  HWND dialog = CreateWindowExA(exStyle, atom != nullptr ? atom : className.c_str(), t.caption.c_str(), style,
                                r.left, r.top, r.right - r.left, r.bottom - r.top, parent, nullptr, instance,
                                reinterpret_cast<LPVOID>(param));
  if (dialog == nullptr) {
    if (ownsFont) DeleteObject(font);
    return nullptr;
  }
  Dialog& d = Dialogs()[dialog];
  d.font = font;
  d.ownsFont = ownsFont;
  d.baseX = baseX;
  d.baseY = baseY;
  d.modal = modal;
  if (Window* w = user::Find(dialog);
      w != nullptr && w->extra.size() >= static_cast<size_t>(kDialogExtraBytes))
    SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (font != nullptr) SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  // Our child windows are opaque on the desktop, where Windows' group boxes leave their inside
  // unpainted: the group boxes are made first, so that the desktop stacks them beneath the
  // controls they frame. The order is not seen by the program, which meets the controls only
  // after they all exist, in template order.
  std::vector<HWND> controls(t.items.size(), nullptr);
  for (bool groupBoxes : {true, false}) {
    for (size_t i = 0; i < t.items.size(); ++i) {
      const dialog_template::Item& item = t.items[i];
      LPCSTR itemAtom = nullptr;
      std::string itemClass = ItemClass(item.windowClass, &itemAtom);
      const bool groupBox = itemAtom == nullptr && strcasecmp(itemClass.c_str(), "Button") == 0 &&
                            (item.style & BS_TYPEMASK) == BS_GROUPBOX;
      if (groupBox != groupBoxes) continue;
      if (!IsWindow(dialog)) return nullptr;
      // An ordinal text names a picture for the control; none of ours shows one.
      const std::string text = item.text.ordinal ? std::string() : item.text.name;
      // The three-dimensional look: a control's flat border becomes a sunken edge.
      DWORD style = item.style | WS_CHILD, exStyle = item.exStyle;
      if (style & WS_BORDER) {
        style &= ~WS_BORDER;
        exStyle |= WS_EX_CLIENTEDGE;
      }
      controls[i] = CreateWindowExA(exStyle, itemAtom != nullptr ? itemAtom : itemClass.c_str(), text.c_str(),
                                    style, MulDivRound(item.x, baseX, 4), MulDivRound(item.y, baseY, 8),
                                    MulDivRound(item.cx, baseX, 4), MulDivRound(item.cy, baseY, 8), dialog,
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance,
                                    const_cast<BYTE*>(item.creationData));
      if (controls[i] == nullptr) {
        if (t.style & DS_NOFAILCREATE) continue;
        if (IsWindow(dialog)) DestroyWindow(dialog);
        return nullptr;
      }
      if (font != nullptr) SendMessageA(controls[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
  }
  if (!IsWindow(dialog)) return nullptr;
  // Each control goes below the ones before it: z-order is template order, and so is the tab order.
  for (size_t i = 0; i < controls.size(); ++i) {
    if (controls[i] == nullptr || !IsWindow(controls[i])) continue;
    SetWindowPos(controls[i], HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Dialog* state = StateOf(dialog);
    if (state != nullptr && state->defaultId == 0 &&
        (SendMessageA(controls[i], WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
      state->defaultId = static_cast<WORD>(t.items[i].id);
  }
  if (!IsWindow(dialog)) return nullptr;

  // The focus goes to the first tab stop once the dialog is active (it is still hidden here).
  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  if (SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(first)) {
    if (Dialog* state = StateOf(dialog)) state->focusSave = first;
    if (GetActiveWindow() == dialog) FocusControl(dialog, first);
  }
  if (!IsWindow(dialog)) return nullptr;
  if (t.style & WS_VISIBLE) {
    ShowWindow(dialog, SW_SHOWNORMAL);
    UpdateWindow(dialog);
  }
  return IsWindow(dialog) ? dialog : nullptr;
}

bool TemplateFromResource(HINSTANCE instance, LPCSTR name, dialog_template::Template* t) {
  const resources::Resource* r = resources::Find(RT_DIALOG, name);
  if (r == nullptr) {
    SetLastError(resources::HasType(RT_DIALOG) ? ERROR_RESOURCE_NAME_NOT_FOUND
                                               : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
  }
  if (!dialog_template::Parse(r->data, r->size, t)) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  return true;
}

bool ValidParent(HWND parent) {
  if (parent == nullptr || IsWindow(parent)) return true;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

// The modal loop: the owner is disabled, the dialog shown, and messages go through
// IsDialogMessageA until EndDialog.
INT_PTR RunModal(HWND dialog) {
  Window* w = user::Find(dialog);
  HWND owner = w != nullptr ? w->owner : nullptr;
  if (owner != nullptr && user::Find(owner) != nullptr && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    if (Dialog* d = StateOf(dialog)) d->disabledOwner = owner;
  }
  if (Dialog* d = StateOf(dialog); d != nullptr && !d->ended) ShowWindow(dialog, SW_SHOWNORMAL);
  bool quit = false;
  int quitCode = 0;
  for (;;) {
    Dialog* d = StateOf(dialog);
    if (d == nullptr || d->ended) break;
    MSG msg;
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      quit = true;
      quitCode = static_cast<int>(msg.wParam);
      break;
    }
    if (!IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  INT_PTR result = 0;
  if (Dialog* d = StateOf(dialog)) {
    result = d->result;
    if (d->disabledOwner != nullptr && IsWindow(d->disabledOwner)) EnableWindow(d->disabledOwner, TRUE);
    d->disabledOwner = nullptr;
  } else if (owner != nullptr && IsWindow(owner)) {
    EnableWindow(owner, TRUE);
  }
  if (IsWindow(dialog)) DestroyWindow(dialog);
  if (quit) PostQuitMessage(quitCode);
  return result;
}

// DefDlgProc hands these results back as the dialog procedure returned them, not through
// DWLP_MSGRESULT.
bool ReturnsDirectly(UINT msg) {
  return msg == WM_INITDIALOG || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC);
}

LONG_PTR ReadLong(Window* w, int index) {
  LONG_PTR value = 0;
  if (w->extra.size() >= static_cast<size_t>(index) + sizeof value)
    std::memcpy(&value, w->extra.data() + index, sizeof value);
  return value;
}

void WriteLong(Window* w, int index, LONG_PTR value) {
  if (w->extra.size() >= static_cast<size_t>(index) + sizeof value)
    std::memcpy(w->extra.data() + index, &value, sizeof value);
}

// The dialog is going: its template font with it.
void Forget(HWND dialog) {
  Dialog* d = StateOf(dialog);
  if (d == nullptr) return;
  if (d->ownsFont && d->font != nullptr) DeleteObject(d->font);
  Dialogs().erase(dialog);
}

void SaveFocus(HWND dialog, Dialog* d) {
  HWND focus = GetFocus();
  if (focus != nullptr && focus != dialog && IsAncestorOrSelf(dialog, focus)) d->focusSave = focus;
}

bool CanHaveFocus(HWND dialog, HWND control) {
  return control != nullptr && control != dialog && IsAncestorOrSelf(dialog, control) &&
         IsWindowVisible(control) && IsWindowEnabled(control);
}

void RestoreFocus(HWND dialog, Dialog* d) {
  HWND target = CanHaveFocus(dialog, d->focusSave) ? d->focusSave : GetNextDlgTabItem(dialog, nullptr, FALSE);
  if (target == nullptr) target = GetWindow(dialog, GW_CHILD);
  if (target != nullptr)
    FocusControl(dialog, target);
  else
    SetFocus(dialog);
}

// The frames of the controls lie outside their client areas, on the dialog's surface.
void DrawControlFrames(HWND dialog, HDC hdc) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    Window* w = user::Find(c);
    if (w == nullptr || !(w->style & WS_VISIBLE)) continue;
    RECT r = w->rect;
    if (w->style & WS_BORDER) DrawEdge(hdc, &r, BDR_OUTER, BF_RECT | BF_MONO | BF_ADJUST);
    if (w->exStyle & WS_EX_CLIENTEDGE) DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT);
  }
}

}  // namespace

bool DialogBaseUnits(HWND dialog, int* x, int* y) {
  Dialog* d = StateOf(dialog);
  if (d == nullptr) return false;
  *x = d->baseX;
  *y = d->baseY;
  return true;
}

int MulDivRound(int a, int b, int c) {
  if (c == 0) return -1;
  long long n = static_cast<long long>(a) * b, d = c;
  if (d < 0) n = -n, d = -d;
  long long q = n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
  return q > INT_MAX || q < INT_MIN ? -1 : static_cast<int>(q);
}

}  // namespace user

LONG WINAPI GetDialogBaseUnits(void) {
  static LONG units = [] {
    int x = 0, y = 0;
    // The system font; the classic VGA figures when no font can be measured.
    if (!user::MeasureBaseUnits(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)), &x, &y)) x = 8, y = 16;
    return static_cast<LONG>(MAKELONG(x, y));
  }();
  return units;
}

HWND WINAPI CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA lpTemplate, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  user::dialog_template::Template t;
  if (!user::dialog_template::Parse(reinterpret_cast<const BYTE*>(lpTemplate), SIZE_MAX, &t)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!user::ValidParent(hWndParent)) return nullptr;
  return user::CreateFromTemplate(hInstance, t, hWndParent, lpDialogFunc, dwInitParam, false);
}

HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  user::dialog_template::Template t;
  if (!user::TemplateFromResource(hInstance, lpTemplateName, &t) || !user::ValidParent(hWndParent))
    return nullptr;
  return user::CreateFromTemplate(hInstance, t, hWndParent, lpDialogFunc, dwInitParam, false);
}

INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA hDialogTemplate, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  if (!user::ValidParent(hWndParent)) return 0;
  user::dialog_template::Template t;
  if (!user::dialog_template::Parse(reinterpret_cast<const BYTE*>(hDialogTemplate), SIZE_MAX, &t)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  HWND dialog = user::CreateFromTemplate(hInstance, t, hWndParent, lpDialogFunc, dwInitParam, true);
  return dialog == nullptr ? -1 : user::RunModal(dialog);
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  if (!user::ValidParent(hWndParent)) return 0;
  user::dialog_template::Template t;
  if (!user::TemplateFromResource(hInstance, lpTemplateName, &t)) return -1;
  HWND dialog = user::CreateFromTemplate(hInstance, t, hWndParent, lpDialogFunc, dwInitParam, true);
  return dialog == nullptr ? -1 : user::RunModal(dialog);
}

// A modal dialog's loop ends with the result; the owner is enabled again and the dialog hidden
// at once, so that the activation goes back to the owner.
BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
  user::Dialog* d = user::StateOf(hDlg);
  if (d == nullptr) {
    SetLastError(IsWindow(hDlg) ? ERROR_WINDOW_NOT_DIALOG : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  d->ended = true;
  d->result = nResult;
  if (d->modal) {
    HWND owner = d->disabledOwner;
    d->disabledOwner = nullptr;
    if (owner != nullptr && IsWindow(owner)) EnableWindow(owner, TRUE);
    ShowWindow(hDlg, SW_HIDE);
  }
  return TRUE;
}

LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  user::Window* w = user::Find(hDlg);
  if (w == nullptr) return 0;
  if (auto proc = reinterpret_cast<DLGPROC>(user::ReadLong(w, DWLP_DLGPROC))) {
    user::WriteLong(w, DWLP_MSGRESULT, 0);
    INT_PTR handled = proc(hDlg, Msg, wParam, lParam);
    w = user::Find(hDlg);
    if (w == nullptr) return handled;
    if (handled) {
      LRESULT result = user::ReturnsDirectly(Msg) ? handled : user::ReadLong(w, DWLP_MSGRESULT);
      // The dialog's own resources go with it, whatever the procedure answered.
      if (Msg == WM_NCDESTROY) user::Forget(hDlg);
      return result;
    }
  }
  user::Dialog* d = user::StateOf(hDlg);
  if (d == nullptr) return DefWindowProcA(hDlg, Msg, wParam, lParam);
  switch (Msg) {
    case WM_ERASEBKGND: {
      HDC hdc = reinterpret_cast<HDC>(wParam);
      auto brush = reinterpret_cast<HBRUSH>(
          SendMessageA(hDlg, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hDlg)));
      if (brush == nullptr) brush = GetSysColorBrush(COLOR_3DFACE);
      RECT client;
      GetClientRect(hDlg, &client);
      FillRect(hdc, &client, brush);
      user::DrawControlFrames(hDlg, hdc);
      return TRUE;
    }
    case WM_SHOWWINDOW:
      if (!wParam) user::SaveFocus(hDlg, d);
      return DefWindowProcA(hDlg, Msg, wParam, lParam);
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE)
        user::SaveFocus(hDlg, d);
      else
        user::RestoreFocus(hDlg, d);
      return 0;
    case WM_SETFOCUS:
      user::RestoreFocus(hDlg, d);
      return 0;
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hDlg, IDCANCEL);
      if (cancel != nullptr && !IsWindowEnabled(cancel))
        MessageBeep(0);
      else
        PostMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_NCDESTROY:
      user::Forget(hDlg);
      return DefWindowProcA(hDlg, Msg, wParam, lParam);
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(d->font);
    case WM_NEXTDLGCTL: {
      HWND target = nullptr;
      if (LOWORD(lParam)) {
        target = reinterpret_cast<HWND>(wParam);
      } else {
        HWND focus = GetFocus();
        if (focus == nullptr || focus == hDlg || !user::IsAncestorOrSelf(hDlg, focus)) return 0;
        target = GetNextDlgTabItem(hDlg, focus, wParam != 0);
      }
      if (target != nullptr) user::FocusControl(hDlg, target);
      return 0;
    }
    case DM_GETDEFID:
      return d->defaultId != 0 ? MAKELRESULT(d->defaultId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
      d->defaultId = static_cast<WORD>(wParam);
      user::UpdateDefaultButton(hDlg, GetFocus());
      return TRUE;
    case WM_INITDIALOG:
      return FALSE;
    default:
      return DefWindowProcA(hDlg, Msg, wParam, lParam);
  }
}
