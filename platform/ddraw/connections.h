// connections.h -- the points where DirectDraw reaches the host, the window system, GDI and Direct3D.
#pragma once

#include <ddraw.h>

#include <cstdint>

#include "host/host.h"

namespace ddraw {

class Surface;

// The host the display shows on; null while none serves the process.
host::Host* DisplayHost();

// The screen DC's picture: X8R8G8B8 pixels now shown at (x, y) of the screen, and the function
// that paints the last frame shown, called when the picture is needed (screen_picture.h).
void PaintScreenPicture(const uint32_t* pixels, int width, int height, int x, int y);
void DeferScreenPicture(void (*flush)());

// The window system hears that the emulated screen is now width x height at that depth (system
// metrics and GDI's screen device report it, pointer positions map into it), and that the
// desktop's own mode is back.
void EmulatedScreenChanged(int width, int height, int bitsPerPixel);
void EmulatedScreenRestored();

// What a surface's device context draws into: the surface's own pixels.
struct PixelTarget {
  void* bits = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;  // bytes per row
  DWORD bitCount = 0;
  DWORD rMask = 0, gMask = 0, bMask = 0, aMask = 0;
};
// A device context drawing into `target` (valid until DeleteSurfaceDC), or null when GDI cannot make one.
HDC CreateSurfaceDC(const PixelTarget& target);
void DeleteSurfaceDC(HDC dc);

// IDirectDraw7::QueryInterface for IID_IDirect3D7: the Direct3D object of `owner`.
HRESULT CreateDirect3D(IDirectDraw7* owner, void** direct3d);
// Direct3D finishes what it queued for `surface` (its render target or Z buffer) before anything
// else reads or writes the pixels.
void FinishDrawing(Surface* surface);
// `surface` is going away: Direct3D forgets what it kept of it.
void SurfaceGone(Surface* surface);

}  // namespace ddraw
