// connections.cpp -- DirectDraw's outward connections to the host, the window system, GDI and
// Direct3D (see connections.h).
#include "ddraw/connections.h"

#include <memory>

#include "d3d/surfaces.h"
#include "gdi/dc.h"
#include "user/display_mode.h"
#include "user/screen_picture.h"

namespace ddraw {
namespace {

// A surface's memory as GDI draws into it. The surface keeps it alive until DeleteSurfaceDC.
class SurfaceTarget : public gdi::Target {
 public:
  explicit SurfaceTarget(const PixelTarget& target) : target_(target) {}
  bool Pixels(gdi::Surface* s) override {
    s->bits = static_cast<uint8_t*>(target_.bits);
    s->pitch = target_.pitch;
    s->width = target_.width;
    s->height = target_.height;
    s->bitsPerPixel = static_cast<int>(target_.bitCount);
    s->redMask = target_.rMask;
    s->greenMask = target_.gMask;
    s->blueMask = target_.bMask;
    return true;
  }

 private:
  PixelTarget target_;
};

}  // namespace

host::Host* DisplayHost() {
  return &host::Current();
}

void PaintScreenPicture(const uint32_t* pixels, int width, int height, int x, int y) {
  screen_picture::Paint(pixels, width, height, width, x, y);
}

void DeferScreenPicture(void (*flush)()) {
  screen_picture::SetDeferredSource(flush);
}

void EmulatedScreenChanged(int width, int height, int bitsPerPixel) {
  display_mode::SetEmulatedScreen(width, height, bitsPerPixel);
}
void EmulatedScreenRestored() {
  display_mode::ClearEmulatedScreen();
}

HDC CreateSurfaceDC(const PixelTarget& target) {
  if (target.bits == nullptr || (target.bitCount != 16 && target.bitCount != 24 && target.bitCount != 32))
    return nullptr;
  // The DC's device is the surface itself: compatible bitmaps take its format.
  gdi::Device device;
  device.width = target.width;
  device.height = target.height;
  device.bitsPerPixel = static_cast<int>(target.bitCount);
  device.redMask = target.rMask;
  device.greenMask = target.gMask;
  device.blueMask = target.bMask;
  return gdi::CreateTargetDC(std::make_shared<SurfaceTarget>(target), device);
}

void DeleteSurfaceDC(HDC dc) {
  gdi::ReleaseTargetDC(dc);
}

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
