// direct3d.cpp -- the Direct3D object: device and format enumeration, device and vertex buffer creation.
#include "d3d/direct3d.h"

#include "d3d/caps.h"
#include "d3d/device.h"
#include "d3d/surfaces.h"
#include "d3d/vertex_buffer.h"
#include "ddraw/display.h"
#include "ddraw/injection.h"
#include "ddraw/surface.h"

#include <new>
#include <vector>

namespace d3d {

// Makes a reference-counted IDirect3D7 object tied to a DirectDraw owner, and through it lists
// devices and depth formats and makes devices and vertex buffers. A device GUID is looked up with
// FindDevice before it is used. The building itself is left to Device::Create and
// VertexBuffer::Create, whose failure codes go back to the caller unchanged. The object keeps its
// owner referenced from constructor to destructor and deletes itself when its count reaches 0.
HRESULT CreateDirect3D(IDirectDraw7* owner, void** direct3d) {
  Direct3D* made = new (std::nothrow) Direct3D(owner);
  if (!made) {
    *direct3d = nullptr;
    return DDERR_OUTOFMEMORY;
  }
  *direct3d = static_cast<IDirect3D7*>(made);
  return DD_OK;
}

Direct3D::Direct3D(IDirectDraw7* owner) : owner_(owner) {
  owner_->AddRef();
}

Direct3D::~Direct3D() {
  owner_->Release();
}

HRESULT Direct3D::QueryInterface(REFIID riid, void** object) {
  if (!object) return DDERR_INVALIDPARAMS;
  if (riid == IID_IUnknown || riid == IID_IDirect3D7) {
    *object = static_cast<IDirect3D7*>(this);
    AddRef();
    return S_OK;
  }
  // One object with its DirectDraw side, as on Windows.
  if (riid == IID_IDirectDraw7) return owner_->QueryInterface(riid, object);
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Direct3D::AddRef() {
  return ++refs_;
}

ULONG Direct3D::Release() {
  // The count is copied first because refs_ no longer exists once the object has deleted itself.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT Direct3D::EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, LPVOID context) {
  if (!callback) return DDERR_INVALIDPARAMS;
  for (DeviceInfo& device : ListedDevices()) {
    // The callback gets its own copies, which it may change.
    std::vector<char> description(device.description.begin(), device.description.end());
    std::vector<char> name(device.name.begin(), device.name.end());
    // The vectors hold just the characters, and the callback expects C strings, so each needs its
    // terminator.
    description.push_back('\0');
    name.push_back('\0');
    // Cancelling ends the list early but is no error: the result is still D3D_OK.
    if (callback(description.data(), name.data(), &device.desc, context) == D3DENUMRET_CANCEL) break;
  }
  return D3D_OK;
}

HRESULT Direct3D::EnumZBufferFormats(REFCLSID guid, LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) {
  if (!callback) return DDERR_INVALIDPARAMS;
  DeviceInfo device;
  // The GUID only decides whether the call is accepted; the formats listed do not depend on the
  // device found.
  if (!FindDevice(guid, &device)) return DDERR_INVALIDPARAMS;
  for (DDPIXELFORMAT& format : ZBufferFormats())
    if (callback(&format, context) == D3DENUMRET_CANCEL) break;
  return D3D_OK;
}

HRESULT Direct3D::CreateDevice(REFCLSID guid, LPDIRECTDRAWSURFACE7 target, LPDIRECT3DDEVICE7* device) {
  if (!device) return DDERR_INVALIDPARAMS;
  *device = nullptr;
  if (!target) return DDERR_INVALIDPARAMS;
  ddraw::Surface* surface = ddraw::FindSurface(target);
  if (!surface) return DDERR_INVALIDOBJECT;
  DeviceInfo info;
  // An unknown GUID is D3DERR_INVALID_DEVICE here, while EnumZBufferFormats answers
  // DDERR_INVALIDPARAMS.
  if (!FindDevice(guid, &info)) return D3DERR_INVALID_DEVICE;
  Device* made = nullptr;
  if (HRESULT hr = Device::Create(this, info, surface, &made); FAILED(hr)) return hr;
  *device = made;
  return D3D_OK;
}

HRESULT Direct3D::CreateVertexBuffer(LPD3DVERTEXBUFFERDESC desc, LPDIRECT3DVERTEXBUFFER7* buffer,
                                     DWORD flags) {
  if (!buffer) return DDERR_INVALIDPARAMS;
  *buffer = nullptr;
  // Comes after the out pointer is cleared, so an injected failure also leaves the caller with
  // null.
  if (HRESULT hr = ddraw::InjectedFailure("IDirect3D7::CreateVertexBuffer"); FAILED(hr)) return hr;
  // D3DDP_DONOTCLIP is the one flag accepted; another bit beside it refuses the call.
  if (!desc || (flags & ~D3DDP_DONOTCLIP)) return DDERR_INVALIDPARAMS;
  VertexBuffer* made = nullptr;
  if (HRESULT hr = VertexBuffer::Create(*desc, &made); FAILED(hr)) return hr;
  *buffer = made;
  return D3D_OK;
}

// The devices keep converted copies of their textures; evicted, they are made again on next use.
HRESULT Direct3D::EvictManagedTextures() {
  EvictTextures(this);
  return D3D_OK;
}

}  // namespace d3d
