// script.h -- the statements of a resource script turned into resources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "source.h"

namespace rc {

// A resource name or type: a number, or a text in code page 932 (upper-cased, as the resource
// compiler of Windows stores names and types).
struct Name {
  bool numeric = false;
  uint16_t number = 0;
  std::string text;
};

struct Resource {
  Name type;  // RT_BITMAP, RT_ICON, RT_DIALOG, RT_GROUP_ICON, RT_RCDATA, or one the script names
  Name name;
  std::vector<uint8_t> data;
};

// The whole script, in the order it defines things; throws Error at the first thing it does not
// understand.
std::vector<Resource> Compile(Source& source);

}  // namespace rc
