// resources.cpp -- lookup in the program's resource table.
#include "user/resources.h"

#include <cstdlib>
#include <vector>

#include "kernel/cp932.h"

namespace resources {
namespace {

std::vector<const Resource*>& Entries() {
  static std::vector<const Resource*> entries;
  return entries;
}

unsigned char Upper(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Names and types compare without regard to case. Only single-byte letters have a case here:
// the second byte of a double-byte character is compared as it is (0x83 0x41 is not 0x83 0x61).
bool SameText(const char* a, const char* b) {
  for (size_t i = 0;; ++i) {
    unsigned char x = a[i], y = b[i];
    if (Upper(x) != Upper(y)) return false;
    if (x == '\0') return true;
    if (cp932::IsLeadByte(x)) {
      ++i;
      if (a[i] != b[i]) return false;
      if (a[i] == '\0') return true;
    }
  }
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
  return key.text != nullptr && SameText(key.text, wanted);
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
