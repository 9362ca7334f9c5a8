// global_memory.cpp -- GlobalAlloc / GlobalLock / GlobalUnlock / GlobalFree. A fixed block is its
// own pointer; a moveable one is a handle that GlobalLock turns into the pointer.
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "kernel/handles.h"

namespace {

struct Block : handles::Object {
  explicit Block(void* m) : Object(handles::Kind::Global), memory(m) {}
  ~Block() override { std::free(memory); }
  void* const memory;  // null for a moveable block of 0 bytes (a discarded block on Windows)
  UINT locks = 0;
};

std::mutex& MemoryLock() {
  static std::mutex lock;
  return lock;
}
// Fixed blocks, so that a pointer that is not one is refused instead of freed. Never destroyed:
// blocks may be freed during exit.
std::unordered_set<void*>& FixedBlocks() {
  static auto* blocks = new std::unordered_set<void*>;
  return *blocks;
}

bool IsFixed(HGLOBAL h) {
  std::lock_guard<std::mutex> guard(MemoryLock());
  return FixedBlocks().count(h) != 0;
}

}  // namespace

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  bool moveable = (uFlags & GMEM_MOVEABLE) != 0;
  void* memory = nullptr;
  if (dwBytes > 0 || !moveable) {
    size_t size = dwBytes > 0 ? dwBytes : 1;
    memory = (uFlags & GMEM_ZEROINIT) ? std::calloc(1, size) : std::malloc(size);
    if (memory == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  if (moveable) return handles::Add(std::make_shared<Block>(memory));
  std::lock_guard<std::mutex> guard(MemoryLock());
  FixedBlocks().insert(memory);
  return memory;
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
  if (auto block = handles::Get<Block>(hMem, handles::Kind::Global)) {
    if (block->memory == nullptr) {
      SetLastError(ERROR_DISCARDED);
      return nullptr;
    }
    std::lock_guard<std::mutex> guard(MemoryLock());
    ++block->locks;
    return block->memory;
  }
  if (IsFixed(hMem)) return hMem;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

// TRUE while the block stays locked; FALSE with NO_ERROR when this unlock was the last.
BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
  if (auto block = handles::Get<Block>(hMem, handles::Kind::Global)) {
    std::lock_guard<std::mutex> guard(MemoryLock());
    if (block->locks == 0) {
      SetLastError(ERROR_NOT_LOCKED);
      return FALSE;
    }
    if (--block->locks > 0) return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
  }
  if (IsFixed(hMem)) return TRUE;  // fixed blocks keep no lock count
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

// NULL when freed; the handle itself when it was not a block.
HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
  if (hMem == nullptr) return nullptr;
  if (handles::Find(hMem, handles::Kind::Global) != nullptr) {
    handles::Remove(hMem);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> guard(MemoryLock());
    if (FixedBlocks().erase(hMem) != 0) {
      std::free(hMem);
      return nullptr;
    }
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return hMem;
}
