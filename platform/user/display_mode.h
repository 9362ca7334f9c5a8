// display_mode.h -- the emulated display modes of DirectDraw as the window manager sees them.
//
// Exclusive full-screen modes are never forced on the monitor. While a mode is emulated the
// screen that the Win32 calls report (GetSystemMetrics, window rectangles, cursor positions,
// message coordinates) is width x height; the host's screen shows it scaled with its aspect
// kept and centred (the "viewport"). Every position that crosses to or from the host goes
// through the mapping below, so DirectDraw only has to call SetEmulatedScreen on
// SetDisplayMode and ClearEmulatedScreen on RestoreDisplayMode, and present the primary
// surface into Viewport() (less the window's host origin). GDI's screen device follows: the
// emulated mode's size and depth while one is set, else the host's screen.
#pragma once

#include <windows.h>

#include "host/host.h"

namespace display_mode {

// Windows already on the screen are laid out again for the new mapping.
void SetEmulatedScreen(int width, int height, int bitsPerPixel);
void ClearEmulatedScreen();

// Tells GDI the screen as it is now (gdi::SetScreenDevice). The host has no news of a change of
// its depth, so window and screen DCs call this when they are made, and window creation does.
void SyncScreenDevice();

// A full-screen exclusive program has set a display mode of its own.
bool Emulated();

// The screen as the Win32 calls see it.
int ScreenWidth();
int ScreenHeight();

// Where that screen lies on the host's screen (the whole host screen when nothing is emulated).
host::Rect Viewport();

// Host screen coordinates <-> the screen of the Win32 calls.
POINT FromHost(int x, int y);
RECT FromHost(const host::Rect& area);
void ToHost(LONG x, LONG y, int* hostX, int* hostY);
host::Rect ToHost(const RECT& rect);

}  // namespace display_mode
