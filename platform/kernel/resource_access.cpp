// resource_access.cpp -- FindResourceA and its companions over the program's resource table.
// Resources are part of the program image: loading one gives its bytes in place, and nothing
// is ever freed.
#include <windows.h>

#include "user/resources.h"

namespace {

const resources::Resource* Entry(HRSRC resource) {
  const auto* entry = reinterpret_cast<const resources::Resource*>(resource);
  return entry != nullptr && resources::IsEntry(entry) ? entry : nullptr;
}

}  // namespace

HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
  if (lpName == nullptr || lpType == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const resources::Resource* found = resources::Find(lpType, lpName);
  if (found == nullptr) {
    SetLastError(resources::HasType(lpType) ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HRSRC>(const_cast<resources::Resource*>(found));
}

HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
  const resources::Resource* entry = Entry(hResInfo);
  if (entry == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return const_cast<unsigned char*>(entry->data);
}

LPVOID WINAPI LockResource(HGLOBAL hResData) {
  return hResData;
}

DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  const resources::Resource* entry = Entry(hResInfo);
  if (entry == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(entry->size);
}

BOOL WINAPI FreeResource(HGLOBAL hResData) {
  return FALSE;
}
