// last_error.cpp -- GetLastError / SetLastError, one value per thread as on Windows.
#include <windows.h>

namespace {
thread_local DWORD last_error = 0;
}

DWORD WINAPI GetLastError(void) {
  return last_error;
}
void WINAPI SetLastError(DWORD dwErrCode) {
  last_error = dwErrCode;
}
