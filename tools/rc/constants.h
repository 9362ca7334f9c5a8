// constants.h -- the Windows constants a resource script may name (styles, dialog ids).
#pragma once

#include <cstdint>
#include <string>

namespace rc {

// False when the name is not a known constant.
bool LookupConstant(const std::string& name, uint32_t* value);

}  // namespace rc
