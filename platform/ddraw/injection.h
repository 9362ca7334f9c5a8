// injection.h -- what tests made the display refuse or fail (set through platform/testing.h).
#pragma once

#include <ddraw.h>

namespace ddraw {

// S_OK, or the failure a test asked this call to give now ("IDirectDraw7::CreateSurface", ...).
HRESULT InjectedFailure(const char* call);
// S_OK, or the failure a test asked for surfaces with these caps.
HRESULT InjectedSurfaceFailure(const DDSCAPS2& caps);
bool ModeRefused(DWORD width, DWORD height, DWORD bitsPerPixel);
// The desktop a test chose instead of the host's screen.
bool DesktopOverride(int* width, int* height, int* bitsPerPixel);

}  // namespace ddraw
