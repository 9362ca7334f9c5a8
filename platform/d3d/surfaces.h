// surfaces.h -- what DirectDraw asks of Direct3D: its Direct3D object, and word of surfaces whose
// pixels are about to be touched or which are going away.
#pragma once

#include <ddraw.h>

namespace ddraw {
class Surface;
}

namespace d3d {

// IDirectDraw7::QueryInterface (IID_IDirect3D7) of `owner`.
HRESULT CreateDirect3D(IDirectDraw7* owner, void** direct3d);
// Every device drawing into `surface` (render target or Z buffer) runs what it has queued.
void FinishDrawing(const ddraw::Surface* surface);
// Devices drop their copies of `surface` as a texture.
void ForgetSurface(const ddraw::Surface* surface);

}  // namespace d3d
