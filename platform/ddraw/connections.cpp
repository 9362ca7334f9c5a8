// connections.cpp -- DirectDraw's outward connections to the host, the window system and
// Direct3D; GDI does not answer here yet (see connections.h).
#include "ddraw/connections.h"

#include "d3d/surfaces.h"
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

HRESULT CreateDirect3D(IDirectDraw7* owner, void** direct3d) {
  return d3d::CreateDirect3D(owner, direct3d);
}

void FinishDrawing(Surface* surface) {
  d3d::FinishDrawing(surface);
}

void SurfaceGone(Surface* surface) {
  d3d::ForgetSurface(surface);
}

}  // namespace ddraw
