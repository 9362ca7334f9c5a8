// resources.cpp -- lookup in the program's resource table.
#include "user/resources.h"

#include <strings.h>

#include <cstdlib>
#include <vector>

namespace resources {
namespace {

std::vector<const Resource*>& Entries() {
  static std::vector<const Resource*> entries;
  return entries;
}

// A Win32 resource designator: a MAKEINTRESOURCE number, "#123", or a name.
bool Matches(const Key& key, LPCSTR wanted) {
  if (IS_INTRESOURCE(wanted))
    return key.text == nullptr && key.id == static_cast<uint16_t>(reinterpret_cast<uintptr_t>(wanted));
  if (wanted[0] == '#') {
    char* end = nullptr;
    unsigned long id = std::strtoul(wanted + 1, &end, 10);
    return *end == '\0' && end != wanted + 1 && id <= 0xFFFF && key.text == nullptr && key.id == id;
  }
  return key.text != nullptr && strcasecmp(key.text, wanted) == 0;
}

}  // namespace

void Register(const Resource* table, size_t count) {
  for (size_t i = 0; i < count; ++i) Entries().push_back(&table[i]);
}

const Resource* Find(LPCSTR type, LPCSTR name) {
  if (type == nullptr || name == nullptr) return nullptr;
  for (const Resource* r : Entries())
    if (Matches(r->type, type) && Matches(r->name, name)) return r;
  return nullptr;
}

bool HasType(LPCSTR type) {
  if (type == nullptr) return false;
  for (const Resource* r : Entries())
    if (Matches(r->type, type)) return true;
  return false;
}

bool IsEntry(const Resource* resource) {
  for (const Resource* r : Entries())
    if (r == resource) return true;
  return false;
}

}  // namespace resources
