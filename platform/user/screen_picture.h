// screen_picture.h -- the picture behind the screen DC (GetDC(NULL)): what the windows showed,
// at their places on the screen, so that GDI reads of the screen see the presented frames.
#pragma once

#include <windows.h>

#include <cstdint>

namespace screen_picture {

// X8R8G8B8 pixels now shown at (x, y) of the screen; what falls off the screen is dropped.
void Paint(const uint32_t* pixels, int width, int height, int pitchPixels, int x, int y);

// A source whose frames come too often to be copied each time (DirectDraw): `flush` paints the
// last frame it showed, with Paint, and forgets it. It is called before the picture is read or
// drawn on and before anything else is painted over it, so the picture keeps the order in which
// things were shown.
void SetDeferredSource(void (*flush)());

}  // namespace screen_picture
