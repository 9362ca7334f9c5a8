// winnls32.h -- the input method switch.
#pragma once

#include "windef.h"

BOOL WINAPI WINNLSEnableIME(HWND hWnd, BOOL bFlag);
BOOL WINAPI WINNLSGetEnableStatus(HWND hWnd);
