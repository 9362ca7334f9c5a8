// module.h -- the program's own file, for the kernel's other services.
#pragma once

#include <string>

namespace module {

// The program's path in Windows form (code page 932), as GetModuleFileNameA gives it whole;
// empty when it cannot be known.
std::string FileName();

}  // namespace module
