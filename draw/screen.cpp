// screen.cpp -- the display state, its set-up and its release.
#include "draw/zo_draw.h"
#include "system/zo_system.h"

namespace zoDraw {

int ScreenWidth = 0;
int ScreenHeight = 0;
RECT PresentTarget = {0, 0, 0, 0};
int DisplayDepth = 16;

void Release() {
  if (FullScreen) CloseWindow(MainWindow);
}

}  // namespace zoDraw
