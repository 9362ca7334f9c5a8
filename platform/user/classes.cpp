// classes.cpp -- window classes: RegisterClassA, UnregisterClassA and the lookup by name or atom.
#include <strings.h>

#include <map>

#include "user/window_manager.h"

namespace user {
namespace {

std::map<ATOM, std::shared_ptr<WindowClass>>& Classes() {
  static std::map<ATOM, std::shared_ptr<WindowClass>> classes;
  return classes;
}

// Class atoms live where Windows puts registered atoms.
ATOM next_atom = 0xC000;

}  // namespace

std::shared_ptr<WindowClass> FindClass(LPCSTR name) {
  if (name == nullptr) return nullptr;
  if (IS_INTRESOURCE(name)) {
    auto it = Classes().find(static_cast<ATOM>(reinterpret_cast<uintptr_t>(name)));
    return it == Classes().end() ? nullptr : it->second;
  }
  for (auto& [atom, cls] : Classes())
    if (strcasecmp(cls->name.c_str(), name) == 0) return cls;
  return nullptr;
}

}  // namespace user

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass) {
  if (lpWndClass == nullptr || lpWndClass->lpszClassName == nullptr ||
      IS_INTRESOURCE(lpWndClass->lpszClassName) || lpWndClass->lpszClassName[0] == '\0' ||
      lpWndClass->cbClsExtra < 0 || lpWndClass->cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (user::FindClass(lpWndClass->lpszClassName) != nullptr) {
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
  std::shared_ptr<user::WindowClass> cls = user::FindClass(lpClassName);
  if (cls == nullptr) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (cls->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  user::Classes().erase(cls->atom);
  return TRUE;
}
