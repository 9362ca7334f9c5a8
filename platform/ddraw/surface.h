// surface.h -- IDirectDrawSurface7: a block of CPU memory with a pixel format, its locks, keys and links.
#pragma once

#include "ddraw/blit.h"
#include "ddraw/formats.h"

#include <ddraw.h>

#include <memory>
#include <optional>
#include <vector>

namespace ddraw {

class DirectDraw;
class Clipper;

class Surface final : public IDirectDrawSurface7 {
 public:
  struct Layout {
    int width = 0;
    int height = 0;
    Format format = Format::R5G6B5;
    DDSCAPS2 caps = {};
    DWORD textureStage = 0;
    bool videoMemory = false;  // counts against the display's video memory
  };
  // Null when the memory cannot be had.
  static Surface* Create(DirectDraw* owner, const Layout& request);

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IDirectDrawSurface7
  HRESULT STDMETHODCALLTYPE AddAttachedSurface(LPDIRECTDRAWSURFACE7 attached) override;
  HRESULT STDMETHODCALLTYPE AddOverlayDirtyRect(LPRECT rect) override;
  HRESULT STDMETHODCALLTYPE Blt(LPRECT dstRect, LPDIRECTDRAWSURFACE7 src, LPRECT srcRect, DWORD flags,
                                LPDDBLTFX fx) override;
  HRESULT STDMETHODCALLTYPE BltBatch(LPDDBLTBATCH batch, DWORD count, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE7 src, LPRECT srcRect,
                                    DWORD trans) override;
  HRESULT STDMETHODCALLTYPE DeleteAttachedSurface(DWORD flags, LPDIRECTDRAWSURFACE7 attached) override;
  HRESULT STDMETHODCALLTYPE EnumAttachedSurfaces(LPVOID context, LPDDENUMSURFACESCALLBACK7 callback) override;
  HRESULT STDMETHODCALLTYPE EnumOverlayZOrders(DWORD flags, LPVOID context,
                                               LPDDENUMSURFACESCALLBACK7 callback) override;
  HRESULT STDMETHODCALLTYPE Flip(LPDIRECTDRAWSURFACE7 target, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE GetAttachedSurface(LPDDSCAPS2 caps, LPDIRECTDRAWSURFACE7* attached) override;
  HRESULT STDMETHODCALLTYPE GetBltStatus(DWORD flags) override;
  HRESULT STDMETHODCALLTYPE GetCaps(LPDDSCAPS2 caps) override;
  HRESULT STDMETHODCALLTYPE GetClipper(LPDIRECTDRAWCLIPPER* clipper) override;
  HRESULT STDMETHODCALLTYPE GetColorKey(DWORD flags, LPDDCOLORKEY key) override;
  HRESULT STDMETHODCALLTYPE GetDC(HDC* dc) override;
  HRESULT STDMETHODCALLTYPE GetFlipStatus(DWORD flags) override;
  HRESULT STDMETHODCALLTYPE GetOverlayPosition(LPLONG x, LPLONG y) override;
  HRESULT STDMETHODCALLTYPE GetPalette(LPDIRECTDRAWPALETTE* palette) override;
  HRESULT STDMETHODCALLTYPE GetPixelFormat(LPDDPIXELFORMAT pf) override;
  HRESULT STDMETHODCALLTYPE GetSurfaceDesc(LPDDSURFACEDESC2 desc) override;
  HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTDRAW dd, LPDDSURFACEDESC2 desc) override;
  HRESULT STDMETHODCALLTYPE IsLost() override;
  HRESULT STDMETHODCALLTYPE Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event) override;
  HRESULT STDMETHODCALLTYPE ReleaseDC(HDC dc) override;
  HRESULT STDMETHODCALLTYPE Restore() override;
  HRESULT STDMETHODCALLTYPE SetClipper(LPDIRECTDRAWCLIPPER clipper) override;
  HRESULT STDMETHODCALLTYPE SetColorKey(DWORD flags, LPDDCOLORKEY key) override;
  HRESULT STDMETHODCALLTYPE SetOverlayPosition(LONG x, LONG y) override;
  HRESULT STDMETHODCALLTYPE SetPalette(LPDIRECTDRAWPALETTE palette) override;
  HRESULT STDMETHODCALLTYPE Unlock(LPRECT rect) override;
  HRESULT STDMETHODCALLTYPE UpdateOverlay(LPRECT srcRect, LPDIRECTDRAWSURFACE7 dst, LPRECT dstRect,
                                          DWORD flags, LPDDOVERLAYFX fx) override;
  HRESULT STDMETHODCALLTYPE UpdateOverlayDisplay(DWORD flags) override;
  HRESULT STDMETHODCALLTYPE UpdateOverlayZOrder(DWORD flags, LPDIRECTDRAWSURFACE7 reference) override;
  HRESULT STDMETHODCALLTYPE GetDDInterface(LPVOID* dd) override;
  HRESULT STDMETHODCALLTYPE PageLock(DWORD flags) override;
  HRESULT STDMETHODCALLTYPE PageUnlock(DWORD flags) override;
  HRESULT STDMETHODCALLTYPE SetSurfaceDesc(LPDDSURFACEDESC2 desc, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID tag, LPVOID data, DWORD size, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID tag, LPVOID buffer, LPDWORD size) override;
  HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID tag) override;
  HRESULT STDMETHODCALLTYPE GetUniquenessValue(LPDWORD value) override;
  HRESULT STDMETHODCALLTYPE ChangeUniquenessValue() override;
  HRESULT STDMETHODCALLTYPE SetPriority(DWORD priority) override;
  HRESULT STDMETHODCALLTYPE GetPriority(LPDWORD priority) override;
  HRESULT STDMETHODCALLTYPE SetLOD(DWORD maxLOD) override;
  HRESULT STDMETHODCALLTYPE GetLOD(LPDWORD maxLOD) override;

  // For the rest of the platform (presentation, Direct3D, GDI).
  PixelView View() const { return view_; }
  const DDSCAPS2& Caps() const { return caps_; }
  bool Primary() const { return (caps_.dwCaps & DDSCAPS_PRIMARYSURFACE) != 0; }
  bool Lost() const { return lost_; }
  DirectDraw* Owner() const { return owner_; }
  Clipper* AttachedClipper() const { return clipper_; }
  Surface* AttachedDepth() const { return depth_; }
  HDC DeviceContext() const { return dc_; }
  // The colour keys a creation request named (DDSD_CKSRCBLT, DDSD_CKDESTBLT).
  void TakeKeys(const DDSURFACEDESC2& desc);
  // The display went away or changed: the memory stays, every pixel operation answers
  // DDERR_SURFACELOST until Restore. A lock or device context still out is dropped.
  void MarkLost();
  // The DirectDraw object that made it was released: every call answers DDERR_INVALIDOBJECT.
  void Orphan();
  // Counts changes of the pixels (the uniqueness value): Direct3D re-reads a texture when it moved.
  DWORD Changes() const { return changes_; }
  // The pixels changed (Direct3D drew into them): counted, and the primary surface is shown again.
  void Changed();

 private:
  Surface(DirectDraw* owner, const Layout& request);
  ~Surface();
  // Checks shared by every operation that reads or writes pixels.
  HRESULT Usable() const;
  HRESULT FillDesc(DDSURFACEDESC2* desc) const;
  // What of a blit's destination may be written, each part with its part of the source.
  struct Piece {
    RECT dst, src;
  };
  // No clipper: the whole destination, which must lie inside the surface; a window clipper: its
  // part inside the window's client area; a clip list: its part inside each rectangle. `src` is
  // null for fills. Fails as Blt does (DDERR_INVALIDRECT, DDERR_NOCLIPLIST).
  HRESULT ClipDestination(const RECT& dst, const RECT* src, std::vector<Piece>* pieces) const;
  ULONG refs_ = 1;
  DirectDraw* owner_;
  DDSCAPS2 caps_;
  DWORD textureStage_;
  bool videoMemory_;
  unsigned modeSerial_;
  std::unique_ptr<uint8_t[]> memory_;
  PixelView view_;
  bool lost_ = false;
  bool locked_ = false;
  bool lockedReadOnly_ = false;
  HDC dc_ = nullptr;
  std::optional<DDCOLORKEY> srcKey_, dstKey_;
  Clipper* clipper_ = nullptr;
  Surface* depth_ = nullptr;
  Surface* depthParent_ = nullptr;
  DWORD priority_ = 0, lod_ = 0;
  DWORD changes_ = 1;
};

// The size every DirectDraw record must state: sizeof, or its 32-bit Windows size (which a
// program may write as a literal).
bool SizeIs(DWORD size, size_t ours, DWORD windows32);

}  // namespace ddraw
