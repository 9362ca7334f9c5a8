// winnls.h -- code page queries (the system's code page is 932).
#pragma once

#include "windef.h"

BOOL WINAPI IsDBCSLeadByte(BYTE TestChar);
