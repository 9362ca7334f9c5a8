// resources.h -- the program's resource table. tools/rc compiles the resource script into a C++
// source that the executable links and that registers its entries before WinMain runs. Data
// is kept in the Windows binary forms (RT_BITMAP: a DIB without its file header,
// RT_GROUP_ICON + RT_ICON, RT_DIALOG: a DLGTEMPLATE; RT_RCDATA and the types a script names,
// such as "WAVE": the bytes as given), so the resource functions read it as Windows would.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace resources {

// A type or a name is either a number (`id`, with `text` null) or a text (`text`, code page 932).
struct Key {
  uint16_t id;
  const char* text;
};

struct Resource {
  Key type;
  Key name;
  const unsigned char* data;
  size_t size;
};

// Called by the generated table's static initialiser.
void Register(const Resource* table, size_t count);
// `type` and `name` as the Win32 calls take them: MAKEINTRESOURCE numbers, "#123", or texts
// compared without regard to case. Null when absent.
const Resource* Find(LPCSTR type, LPCSTR name);
// Whether any resource of the type exists (tells ERROR_RESOURCE_TYPE_NOT_FOUND from
// ERROR_RESOURCE_NAME_NOT_FOUND).
bool HasType(LPCSTR type);
// Whether `resource` is one of the registered entries (a handle that FindResourceA gave out).
bool IsEntry(const Resource* resource);

}  // namespace resources
