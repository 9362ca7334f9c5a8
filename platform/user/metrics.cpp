// metrics.cpp -- system metrics: the screen from the host (or the emulated display mode) and the
// classic Windows figures for frames, captions, icons and double clicks.
#include <windows.h>

#include "user/display_mode.h"

// Answers metric queries from fixed figures, except for the screen size, which is asked of
// display_mode on each call and so follows what that reports at the moment. No state is kept here.
int WINAPI GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
      return display_mode::ScreenWidth();
    case SM_CYSCREEN:
      return display_mode::ScreenHeight();
    case SM_CYFULLSCREEN:
      // The usable height leaves room for one caption: a 480-line screen gives 480 - 19 = 461. The
      // width loses nothing and shares the SM_CXSCREEN case.
      return display_mode::ScreenHeight() - GetSystemMetrics(SM_CYCAPTION);
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return 16;
    case SM_CYCAPTION:
      return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CYMENU:
      return 19;
    case SM_CXSIZE:
    case SM_CYSIZE:
      return 18;
    case SM_CXMIN:
      return 112;
    case SM_CYMIN:
      return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    case SM_MOUSEPRESENT:
      return 1;
    case SM_CMOUSEBUTTONS:
      return 3;
    // An index without a case gives 0 and sets no last error.
    default:
      return 0;
  }
}

// In milliseconds.
UINT WINAPI GetDoubleClickTime(void) {
  return 500;
}
