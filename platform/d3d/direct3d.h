// direct3d.h -- IDirect3D7: the Direct3D side of a DirectDraw object; lists devices and formats,
// makes devices and vertex buffers.
#pragma once

#include <d3d.h>

namespace d3d {

class Direct3D final : public IDirect3D7 {
 public:
  // Holds a reference on `owner`: the DirectDraw object lives as long as its Direct3D side.
  explicit Direct3D(IDirectDraw7* owner);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, LPVOID context) override;
  HRESULT STDMETHODCALLTYPE CreateDevice(REFCLSID guid, LPDIRECTDRAWSURFACE7 target,
                                         LPDIRECT3DDEVICE7* device) override;
  HRESULT STDMETHODCALLTYPE CreateVertexBuffer(LPD3DVERTEXBUFFERDESC desc, LPDIRECT3DVERTEXBUFFER7* buffer,
                                               DWORD flags) override;
  HRESULT STDMETHODCALLTYPE EnumZBufferFormats(REFCLSID guid, LPD3DENUMPIXELFORMATSCALLBACK callback,
                                               LPVOID context) override;
  HRESULT STDMETHODCALLTYPE EvictManagedTextures() override;

  IDirectDraw7* Owner() const { return owner_; }

 private:
  ~Direct3D();

  ULONG refs_ = 1;
  IDirectDraw7* owner_;
};

}  // namespace d3d
