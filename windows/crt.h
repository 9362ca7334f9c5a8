// crt.h -- the Windows program's door to the C runtime: there the crt:: names are the runtime's
// own functions, and paths are the system's own.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace crt {

using ::fclose;
using ::feof;
using ::fgetc;
using ::fgets;
using ::fopen;
using ::fprintf;
using ::fread;
using ::fscanf;
using ::fseek;
using ::ftell;
using ::fwrite;
using ::remove;

using ::rand;
using ::srand;

}  // namespace crt
