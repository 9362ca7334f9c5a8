// icons.cpp -- LoadIconA: stock icons and the program's RT_GROUP_ICON resources.
#include <map>

#include "kernel/handles.h"
#include "user/resources.h"

namespace {

struct IconObject : handles::Object {
  IconObject(int stockId, const resources::Resource* group)
      : Object(handles::Kind::Icon), stockId(stockId), group(group) {}
  const int stockId;                       // IDI_ number, 0 for a resource icon
  const resources::Resource* const group;  // RT_GROUP_ICON data naming its RT_ICON images
};

// Icons are shared: loading the same one again gives the same handle, as on Windows.
HICON Shared(uintptr_t key, int stockId, const resources::Resource* group) {
  static std::map<uintptr_t, HICON> loaded;
  auto it = loaded.find(key);
  if (it != loaded.end()) return it->second;
  HICON h = static_cast<HICON>(handles::Add(std::make_shared<IconObject>(stockId, group)));
  loaded[key] = h;
  return h;
}

}  // namespace

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
  if (lpIconName == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  if (hInstance == nullptr) {
    // IDI_APPLICATION ... IDI_SHIELD.
    const uintptr_t id = reinterpret_cast<uintptr_t>(lpIconName);
    if (!IS_INTRESOURCE(lpIconName) || id < 32512 || id > 32518) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    return Shared(id, static_cast<int>(id), nullptr);
  }
  const resources::Resource* r = resources::Find(RT_GROUP_ICON, lpIconName);
  if (r == nullptr) {
    SetLastError(resources::HasType(RT_GROUP_ICON) ? ERROR_RESOURCE_NAME_NOT_FOUND
                                                   : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  return Shared(reinterpret_cast<uintptr_t>(r), 0, r);
}
