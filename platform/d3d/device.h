// device.h -- IDirect3DDevice7: the software device; its states, transforms, lights, textures and
// draws, rendered by the rasterizer straight into the target surface's memory.
#pragma once

#include "d3d/caps.h"
#include "d3d/lighting.h"
#include "d3d/pipeline.h"
#include "d3d/raster.h"

#include <d3d.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ddraw {
class Surface;
}

namespace d3d {

class Direct3D;

class Device final : public IDirect3DDevice7 {
 public:
  // DDERR_INVALIDCAPS for a surface without DDSCAPS_3DDEVICE, DDERR_INVALIDPIXELFORMAT for a
  // format the rasterizer cannot draw into, DDERR_SURFACELOST for a lost one.
  static HRESULT Create(Direct3D* owner, const DeviceInfo& info, ddraw::Surface* target, Device** out);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetCaps(LPD3DDEVICEDESC7 desc) override;
  HRESULT STDMETHODCALLTYPE EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback,
                                               LPVOID context) override;
  HRESULT STDMETHODCALLTYPE BeginScene() override;
  HRESULT STDMETHODCALLTYPE EndScene() override;
  HRESULT STDMETHODCALLTYPE GetDirect3D(LPDIRECT3D7* d3d) override;
  HRESULT STDMETHODCALLTYPE SetRenderTarget(LPDIRECTDRAWSURFACE7 target, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE GetRenderTarget(LPDIRECTDRAWSURFACE7* target) override;
  HRESULT STDMETHODCALLTYPE Clear(DWORD count, LPD3DRECT rects, DWORD flags, D3DCOLOR color, D3DVALUE z,
                                  DWORD stencil) override;
  HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE type, LPD3DMATRIX matrix) override;
  HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE type, LPD3DMATRIX matrix) override;
  HRESULT STDMETHODCALLTYPE SetViewport(LPD3DVIEWPORT7 viewport) override;
  HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE type, LPD3DMATRIX matrix) override;
  HRESULT STDMETHODCALLTYPE GetViewport(LPD3DVIEWPORT7 viewport) override;
  HRESULT STDMETHODCALLTYPE SetMaterial(LPD3DMATERIAL7 material) override;
  HRESULT STDMETHODCALLTYPE GetMaterial(LPD3DMATERIAL7 material) override;
  HRESULT STDMETHODCALLTYPE SetLight(DWORD index, LPD3DLIGHT7 light) override;
  HRESULT STDMETHODCALLTYPE GetLight(DWORD index, LPD3DLIGHT7 light) override;
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE state, LPDWORD value) override;
  HRESULT STDMETHODCALLTYPE BeginStateBlock() override;
  HRESULT STDMETHODCALLTYPE EndStateBlock(LPDWORD handle) override;
  HRESULT STDMETHODCALLTYPE PreLoad(LPDIRECTDRAWSURFACE7 texture) override;
  HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD count,
                                          DWORD flags) override;
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices,
                                                 DWORD count, LPWORD indices, DWORD indexCount,
                                                 DWORD flags) override;
  HRESULT STDMETHODCALLTYPE SetClipStatus(LPD3DCLIPSTATUS status) override;
  HRESULT STDMETHODCALLTYPE GetClipStatus(LPD3DCLIPSTATUS status) override;
  HRESULT STDMETHODCALLTYPE DrawPrimitiveStrided(D3DPRIMITIVETYPE type, DWORD fvf,
                                                 LPD3DDRAWPRIMITIVESTRIDEDDATA data, DWORD count,
                                                 DWORD flags) override;
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveStrided(D3DPRIMITIVETYPE type, DWORD fvf,
                                                        LPD3DDRAWPRIMITIVESTRIDEDDATA data, DWORD count,
                                                        LPWORD indices, DWORD indexCount,
                                                        DWORD flags) override;
  HRESULT STDMETHODCALLTYPE DrawPrimitiveVB(D3DPRIMITIVETYPE type, LPDIRECT3DVERTEXBUFFER7 buffer,
                                            DWORD start, DWORD count, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, LPDIRECT3DVERTEXBUFFER7 buffer,
                                                   DWORD start, DWORD count, LPWORD indices, DWORD indexCount,
                                                   DWORD flags) override;
  HRESULT STDMETHODCALLTYPE ComputeSphereVisibility(LPD3DVECTOR centers, LPD3DVALUE radii, DWORD count,
                                                    DWORD flags, LPDWORD results) override;
  HRESULT STDMETHODCALLTYPE GetTexture(DWORD stage, LPDIRECTDRAWSURFACE7* texture) override;
  HRESULT STDMETHODCALLTYPE SetTexture(DWORD stage, LPDIRECTDRAWSURFACE7 texture) override;
  HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state,
                                                 LPDWORD value) override;
  HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state,
                                                 DWORD value) override;
  HRESULT STDMETHODCALLTYPE ValidateDevice(LPDWORD passes) override;
  HRESULT STDMETHODCALLTYPE ApplyStateBlock(DWORD handle) override;
  HRESULT STDMETHODCALLTYPE CaptureStateBlock(DWORD handle) override;
  HRESULT STDMETHODCALLTYPE DeleteStateBlock(DWORD handle) override;
  HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE type, LPDWORD handle) override;
  HRESULT STDMETHODCALLTYPE Load(LPDIRECTDRAWSURFACE7 dst, LPPOINT dstPoint, LPDIRECTDRAWSURFACE7 src,
                                 LPRECT srcRect, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE LightEnable(DWORD index, BOOL enable) override;
  HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD index, D3DVALUE* plane) override;
  HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD index, D3DVALUE* plane) override;
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD id, LPVOID info, DWORD size) override;

  // Runs what is queued; the target and Z buffer hold the result afterwards.
  void Flush();
  bool DrawsInto(const ddraw::Surface* surface) const;
  // Drops the converted copy of a texture (made again when the surface is next drawn with).
  void Forget(const ddraw::Surface* surface);
  void ForgetAllTextures();
  void SetThreads(int count);
  const Direct3D* Owner() const { return owner_; }

 private:
  Device(Direct3D* owner, const DeviceInfo& info);
  ~Device();

  // Checks that a surface can be drawn into by this device.
  static HRESULT CheckTarget(ddraw::Surface* target);
  void BindTarget(ddraw::Surface* target);
  void ReleaseTarget();
  // DDERR_SURFACELOST while the target or its Z buffer is lost; else gets the memory ready for
  // queued work.
  HRESULT Ready();
  // The render state the rasterizer sees, and stage 0's texture read fresh when it changed.
  void PrepareState();
  const raster::Texture* TextureFor(ddraw::Surface* surface);
  void Retire(std::unique_ptr<raster::Texture> texture);
  // Vertices from memory, indexed or not; checked, then drawn.
  HRESULT DrawFromMemory(const char* method, D3DPRIMITIVETYPE type, DWORD fvf, const void* vertices,
                         DWORD count, const WORD* indices, DWORD indexCount, bool indexed);
  HRESULT DrawStrided(const char* method, D3DPRIMITIVETYPE type, DWORD fvf,
                      const D3DDRAWPRIMITIVESTRIDEDDATA* data, DWORD count, const WORD* indices,
                      DWORD indexCount, bool indexed);
  HRESULT DrawFromBuffer(const char* method, D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer,
                         DWORD start, DWORD count, const WORD* indices, DWORD indexCount, bool indexed);
  // Null indices: the vertices in order.
  HRESULT Draw(const char* method, D3DPRIMITIVETYPE type, const VertexStreams& vertices, DWORD count,
               const WORD* indices, DWORD indexCount);
  D3DMATRIX* Matrix(D3DTRANSFORMSTATETYPE type);
  void PrepareLighting();

  struct LightSlot {
    D3DLIGHT7 light = {};
    bool enabled = false;
  };
  struct TextureCopy {
    std::unique_ptr<raster::Texture> texture;
    DWORD changes = 0;
    std::optional<uint32_t> key;  // the source colour key it was read with
  };
  static constexpr DWORD kStages = 8;
  static constexpr DWORD kStageStates = D3DTSS_TEXTURETRANSFORMFLAGS + 1;
  static constexpr DWORD kRenderStates = 256;

  ULONG refs_ = 1;
  Direct3D* owner_;
  DeviceInfo info_;
  ddraw::Surface* target_ = nullptr;
  ddraw::Surface* depth_ = nullptr;
  raster::Rasterizer raster_;
  Pipeline pipeline_;
  bool pending_ = false;  // the rasterizer has work queued
  bool inScene_ = false;
  // An R8G8B8 target is drawn in X8R8G8B8 here and copied over when the queue runs.
  std::vector<uint32_t> shadow_;
  DWORD shadowChanges_ = 0;  // the target's change count the shadow holds

  std::array<DWORD, kRenderStates> renderStates_ = {};
  std::array<std::array<DWORD, kStageStates>, kStages> stageStates_ = {};
  std::array<ddraw::Surface*, kStages> textures_ = {};
  std::array<D3DMATRIX, D3DTRANSFORMSTATE_TEXTURE7 + 1> matrices_ = {};
  D3DVIEWPORT7 viewport_ = {};
  D3DMATERIAL7 material_ = {};
  std::map<DWORD, LightSlot> lights_;
  raster::RenderState state_;
  bool stateDirty_ = true;
  Lighting lighting_;
  bool lightingDirty_ = true;

  std::unordered_map<const ddraw::Surface*, TextureCopy> copies_;
  std::vector<std::unique_ptr<raster::Texture>> retired_;  // still read by queued work
};

// Every live device of `owner` forgets its texture copies.
void EvictTextures(const Direct3D* owner);
void SetAllDeviceThreads(int count);

}  // namespace d3d
