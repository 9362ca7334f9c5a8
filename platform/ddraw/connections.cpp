// connections.cpp -- DirectDraw's outward connections, unconnected in this part of the platform:
// no host, no window system, no GDI and no Direct3D answer here yet (see connections.h).
#include "ddraw/connections.h"

namespace ddraw {

host::Host* DisplayHost() {
  return nullptr;
}

void EmulatedScreenChanged(int, int) {}
void EmulatedScreenRestored() {}

HDC CreateSurfaceDC(const PixelTarget&) {
  return nullptr;
}
void DeleteSurfaceDC(HDC) {}

HRESULT CreateDirect3D(IDirectDraw7*, void** direct3d) {
  *direct3d = nullptr;
  return E_NOINTERFACE;
}

}  // namespace ddraw
