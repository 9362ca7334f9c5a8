// handles.h -- the kernel's table of opaque handles. A stale or foreign handle finds nothing.
#pragma once

#include <windows.h>

#include <memory>

namespace handles {

enum class Kind { Mutex, Global, Icon, Cursor, Brush, Pen, Font, Bitmap, DC, FindFile, Resource, Mmio };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  const Kind kind;
};

// Registers the object and gives its new handle (never NULL, never reused while the process runs).
HANDLE Add(std::shared_ptr<Object> object);
// The object behind the handle when it exists and is of that kind, else null.
std::shared_ptr<Object> Find(HANDLE handle, Kind kind);
template <typename T>
std::shared_ptr<T> Get(HANDLE handle, Kind kind) {
  return std::static_pointer_cast<T>(Find(handle, kind));
}
// Forgets the handle; false when it was not registered.
bool Remove(HANDLE handle);

}  // namespace handles
