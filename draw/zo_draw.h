// zo_draw.h -- the 2D display layer: screen set-up, sprites, presentation, fills.
#pragma once

#include <windows.h>

namespace zoDraw {

// The logical screen size set by Screen (0 before it).
extern int ScreenWidth;
extern int ScreenHeight;
// Full screen: the depth asked of the display mode; windowed: the desktop's depth.
extern int DisplayDepth;
// Where the presentation shows the frame: the client origin plus the screen size.
extern RECT PresentTarget;

void Release();

}  // namespace zoDraw
