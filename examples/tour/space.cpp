// space.cpp -- what the tour's 3D scenes share: the camera, an object's place and turn, its
// material on the device, a texture painted by the program, and the state they leave behind.
#include <cmath>
#include <cstring>

#include "d3d/zo_4d.h"
#include "draw/zo_draw.h"
#include "examples/tour/tour.h"

void LookFrom(float x, float y, float z, float down) {
  const float c = std::cos(down), s = std::sin(down);
  D3DMATRIX& view = zo4D::RenderTable[0].matrix;
  std::memset(&view, 0, sizeof view);
  view._11 = 1.0f;
  view._22 = c;
  view._23 = -s;
  view._32 = s;
  view._33 = c;
  view._41 = -x;
  view._42 = -y * c - z * s;
  view._43 = y * s - z * c;
  view._44 = 1.0f;
  zo4D::ApplyView();
}

// The library leaves the world transform alone; the tour's objects turn through it.
void PlaceObject(float yaw, float pitch, float x, float y, float z) {
  const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
  // Turned about y by yaw, then about x by pitch, then moved.
  D3DMATRIX world;
  std::memset(&world, 0, sizeof world);
  world._11 = cy;
  world._12 = sy * sp;
  world._13 = -sy * cp;
  world._22 = cp;
  world._23 = sp;
  world._31 = sy;
  world._32 = -cy * sp;
  world._33 = cy * cp;
  world._41 = x;
  world._42 = y;
  world._43 = z;
  world._44 = 1.0f;
  zo4D::Device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
}

// The library keeps a material in every object; drawing does not hand it to the device.
void UseMaterialOf(int object) {
  zo4D::Device->SetMaterial(&zo4D::RenderTable[object].material);
}

namespace {

DWORD Channel(int value, DWORD mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const DWORD top = mask >> shift;
  return ((static_cast<DWORD>(value) * top + 127) / 255) << shift;
}

}  // namespace

int PaintTexture(int width, int height, COLORREF (*colour)(int x, int y)) {
  const int sprite = zo4D::CreateTexture(width, height);
  IDirectDrawSurface7* surface = zoDraw::SpriteTable[sprite].surface;
  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  if (surface == nullptr || FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) {
    zoDraw::ReleaseObject(sprite);
    return 0;
  }
  const DDPIXELFORMAT& f = desc.ddpfPixelFormat;
  for (DWORD y = 0; y < desc.dwHeight; ++y) {
    BYTE* row = static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch;
    for (DWORD x = 0; x < desc.dwWidth; ++x) {
      const COLORREF c = colour(static_cast<int>(x), static_cast<int>(y));
      const DWORD pixel = Channel(GetRValue(c), f.dwRBitMask) | Channel(GetGValue(c), f.dwGBitMask) |
                          Channel(GetBValue(c), f.dwBBitMask) | f.dwRGBAlphaBitMask;
      if (f.dwRGBBitCount == 16)
        reinterpret_cast<WORD*>(row)[x] = static_cast<WORD>(pixel);
      else
        reinterpret_cast<DWORD*>(row)[x] = pixel;
    }
  }
  surface->Unlock(nullptr);
  return sprite;
}

void ResetSpace() {
  D3DMATRIX identity;
  std::memset(&identity, 0, sizeof identity);
  identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
  zo4D::Device->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity);
  zo4D::ResetMatrix(0);
  zo4D::ApplyView();
  zo4D::SetAmbient(0.5f, 0.5f, 0.5f);
  zo4D::SetCullMode(0);
  zo4D::SetColorKey(0);
}
