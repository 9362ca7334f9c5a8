// mmsystem.h -- Windows' own multimedia header, with the one declaration that mingw-w64's copy
// lacks: winmm exports joyConfigChanged, and the toolchain's import library has it.
#pragma once

#include_next <mmsystem.h>

#if defined(__cplusplus) && !defined(RC_INVOKED)
extern "C" WINMMAPI MMRESULT WINAPI joyConfigChanged(DWORD dwFlags);
#endif
