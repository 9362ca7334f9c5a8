// handles.cpp -- the kernel's table of opaque handles, and CloseHandle.
#include "kernel/handles.h"

#include <mutex>
#include <unordered_map>

namespace handles {
namespace {

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

std::unordered_map<uintptr_t, std::shared_ptr<Object>>& Table() {
  static std::unordered_map<uintptr_t, std::shared_ptr<Object>> table;
  return table;
}

// Handle values look like Windows ones (multiples of 4) and start well above small integers,
// so that a number mistaken for a handle finds nothing.
uintptr_t next_value = 0x10000;

}  // namespace

HANDLE Add(std::shared_ptr<Object> object) {
  std::lock_guard<std::mutex> guard(TableLock());
  next_value += 4;
  Table()[next_value] = std::move(object);
  return reinterpret_cast<HANDLE>(next_value);
}

std::shared_ptr<Object> Find(HANDLE handle, Kind kind) {
  std::lock_guard<std::mutex> guard(TableLock());
  auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
  if (it == Table().end() || it->second->kind != kind) return nullptr;
  return it->second;
}

bool Remove(HANDLE handle) {
  std::shared_ptr<Object> doomed;  // destroyed outside the lock
  std::lock_guard<std::mutex> guard(TableLock());
  auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
  if (it == Table().end()) return false;
  doomed = std::move(it->second);
  Table().erase(it);
  return true;
}

}  // namespace handles

// Of the platform's objects only the kernel's are closed this way; anything else, or a stale
// handle, is refused as on Windows.
BOOL WINAPI CloseHandle(HANDLE hObject) {
  if (handles::Find(hObject, handles::Kind::Mutex) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  handles::Remove(hObject);
  return TRUE;
}
