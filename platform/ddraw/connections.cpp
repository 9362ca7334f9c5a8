// connections.cpp -- DirectDraw's outward connections to the host and the window system; GDI
// and Direct3D do not answer here yet (see connections.h).
#include "ddraw/connections.h"

#include "user/display_mode.h"

namespace ddraw {

host::Host* DisplayHost() {
  return &host::Current();
}

void EmulatedScreenChanged(int width, int height) {
  display_mode::SetEmulatedScreen(width, height);
}
void EmulatedScreenRestored() {
  display_mode::ClearEmulatedScreen();
}

HDC CreateSurfaceDC(const PixelTarget&) {
  return nullptr;
}
void DeleteSurfaceDC(HDC) {}

HRESULT CreateDirect3D(IDirectDraw7*, void** direct3d) {
  *direct3d = nullptr;
  return E_NOINTERFACE;
}

}  // namespace ddraw
