// ime.cpp -- the input method switch. There is no input method window here: the switch is
// recorded and read back, as a program sees it.
#include <windows.h>
#include <winnls32.h>

#include <atomic>

#include "testing.h"

namespace {
std::atomic<BOOL> ime_enabled{TRUE};
}

// The window is ignored (one switch for the whole program, as with a NULL window on Windows);
// the result is the state before the call.
BOOL WINAPI WINNLSEnableIME(HWND hWnd, BOOL bFlag) {
  return ime_enabled.exchange(bFlag ? TRUE : FALSE);
}

BOOL WINAPI WINNLSGetEnableStatus(HWND hWnd) {
  return ime_enabled.load();
}

namespace platform::testing {

BOOL ImeEnabled() {
  return ime_enabled.load();
}

}  // namespace platform::testing
