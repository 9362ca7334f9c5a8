// classes.cpp -- window classes: RegisterClassA, UnregisterClassA, the system classes (dialogs
// and the standard controls) and the lookup by name or atom.
#include <strings.h>

#include <map>

#include "user/controls.h"
#include "user/window_manager.h"

namespace user {
namespace {

// Keeps window classes in two maps keyed by atom: one for those a program registers, one for the
// built-in set. FindClass looks in the program's map first and builds the other only when a lookup
// first misses there; registering and unregistering touch the program's map alone. Both draw new
// atoms from one counter, and each class is held by shared_ptr, so whoever holds a class keeps it
// valid after it is unregistered.
std::map<ATOM, std::shared_ptr<WindowClass>>& Classes() {
  static std::map<ATOM, std::shared_ptr<WindowClass>> classes;
  return classes;
}

// Class atoms live where Windows puts registered atoms.
ATOM next_atom = 0xC000;

// The classes every program has, made on first use. A program's own class of the same name
// comes first, as an application class does on Windows.
std::map<ATOM, std::shared_ptr<WindowClass>>& SystemClasses() {
  // The static is filled once, so the atoms depend on what came before: with no earlier
  // registration Button gets 0xC000 and ComboBox 0xC004, while after two registrations Button gets
  // 0xC002.
  static std::map<ATOM, std::shared_ptr<WindowClass>> classes = [] {
    struct Entry {
      const char* name;
      UINT style;
      WNDPROC proc;
      int extra;
      LPCSTR cursor;
    };
    const Entry entries[] = {
        {"#32770", CS_DBLCLKS | CS_SAVEBITS, DefDlgProcA, kDialogExtraBytes, IDC_ARROW},
        {"Button", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ButtonProc, 0, IDC_ARROW},
        {"Edit", CS_DBLCLKS, EditProc, 0, IDC_IBEAM},
        {"Static", CS_DBLCLKS, StaticProc, 0, IDC_ARROW},
        {"ListBox", CS_DBLCLKS, ListBoxProc, 0, IDC_ARROW},
        {"ComboBox", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ComboBoxProc, 0, IDC_ARROW},
    };
    std::map<ATOM, std::shared_ptr<WindowClass>> made;
    for (const Entry& e : entries) {
      auto cls = std::make_shared<WindowClass>();
      // The dialog class has its fixed atom (WC_DIALOG); the others are registered ones.
      cls->atom = e.proc == DefDlgProcA ? 0x8002 : next_atom++;
      cls->name = e.name;
      cls->style = e.style;
      cls->proc = e.proc;
      cls->windowExtra = e.extra;
      cls->cursor = LoadCursorA(nullptr, e.cursor);
      made[cls->atom] = cls;
    }
    return made;
  }();
  return classes;
}

std::shared_ptr<WindowClass> FindIn(const std::map<ATOM, std::shared_ptr<WindowClass>>& classes,
                                    LPCSTR name) {
  // A name whose upper bits are zero is an atom in pointer form and is looked up as a key; it must
  // not be read as a string. Real strings are compared without regard to case, so "BUTTON" finds
  // "Button".
  if (IS_INTRESOURCE(name)) {
    auto it = classes.find(static_cast<ATOM>(reinterpret_cast<uintptr_t>(name)));
    return it == classes.end() ? nullptr : it->second;
  }
  for (auto& [atom, cls] : classes)
    if (strcasecmp(cls->name.c_str(), name) == 0) return cls;
  return nullptr;
}

}  // namespace

std::shared_ptr<WindowClass> FindClass(LPCSTR name) {
  if (name == nullptr) return nullptr;
  if (auto cls = FindIn(Classes(), name)) return cls;
  return FindIn(SystemClasses(), name);
}

}  // namespace user

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass) {
  if (lpWndClass == nullptr || lpWndClass->lpszClassName == nullptr ||
      IS_INTRESOURCE(lpWndClass->lpszClassName) || lpWndClass->lpszClassName[0] == '\0' ||
      lpWndClass->cbClsExtra < 0 || lpWndClass->cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Only the program's own classes count as duplicates, so registering "Button" succeeds and from
  // then on hides the built-in one.
  if (user::FindIn(user::Classes(), lpWndClass->lpszClassName) != nullptr) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto cls = std::make_shared<user::WindowClass>();
  cls->atom = user::next_atom++;
  cls->name = lpWndClass->lpszClassName;
  cls->style = lpWndClass->style;
  cls->proc = lpWndClass->lpfnWndProc;
  cls->classExtra = lpWndClass->cbClsExtra;
  cls->windowExtra = lpWndClass->cbWndExtra;
  cls->instance = lpWndClass->hInstance;
  cls->icon = lpWndClass->hIcon;
  cls->cursor = lpWndClass->hCursor;
  cls->background = lpWndClass->hbrBackground;
  if (lpWndClass->lpszMenuName != nullptr && !IS_INTRESOURCE(lpWndClass->lpszMenuName))
    cls->menuName = lpWndClass->lpszMenuName;
  user::Classes()[cls->atom] = cls;
  return cls->atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance) {
  std::shared_ptr<user::WindowClass> cls =
      lpClassName == nullptr ? nullptr : user::FindIn(user::Classes(), lpClassName);
  if (cls == nullptr) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // A class that still has windows stays registered. Built-in classes don't get this far: they
  // aren't in the searched map and fail above as nonexistent.
  if (cls->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  user::Classes().erase(cls->atom);
  return TRUE;
}
