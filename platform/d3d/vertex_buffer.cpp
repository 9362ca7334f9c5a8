// vertex_buffer.cpp -- vertex buffers: creation, locks, optimisation.
#include "d3d/vertex_buffer.h"

#include "d3d/fvf.h"

#include <new>
#include <unordered_set>

namespace d3d {

namespace {

// Creates vertex buffers and keeps a set of the live ones, which the constructor and destructor
// maintain and Find consults. A buffer is free, locked or optimised: Lock and Unlock switch
// between the first two, and Optimize leads from free to a state with no way back. The last
// Release deletes the object, which also takes it off the set.
std::unordered_set<IDirect3DVertexBuffer7*>& Live() {
  static std::unordered_set<IDirect3DVertexBuffer7*> live;
  return live;
}

constexpr DWORD kCaps = D3DVBCAPS_SYSTEMMEMORY | D3DVBCAPS_WRITEONLY | D3DVBCAPS_DONOTCLIP;

}  // namespace

HRESULT VertexBuffer::Create(const D3DVERTEXBUFFERDESC& desc, VertexBuffer** out) {
  // Any capability outside kCaps is refused, D3DVBCAPS_OPTIMIZED included; that state is reached
  // only through Optimize.
  if (desc.dwSize != sizeof(D3DVERTEXBUFFERDESC) || (desc.dwCaps & ~kCaps)) return DDERR_INVALIDPARAMS;
  if (desc.dwNumVertices == 0 || desc.dwNumVertices > D3DMAXNUMVERTICES) return DDERR_INVALIDPARAMS;
  const DWORD stride = VertexSize(desc.dwFVF);
  if (stride == 0) return D3DERR_INVALIDVERTEXFORMAT;
  // The trailing parentheses zero the memory, so vertices never written read as zeros.
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size_t(stride) * desc.dwNumVertices]());
  if (!data) return DDERR_OUTOFMEMORY;
  // The new object starts with one reference, which passes to the caller.
  VertexBuffer* vb = new (std::nothrow) VertexBuffer(desc, stride, std::move(data));
  if (!vb) return DDERR_OUTOFMEMORY;
  *out = vb;
  return D3D_OK;
}

VertexBuffer* VertexBuffer::Find(IDirect3DVertexBuffer7* buffer) {
  // The address is looked up by value and cast only once found, so a pointer to a deleted buffer
  // is never dereferenced here.
  return buffer && Live().count(buffer) ? static_cast<VertexBuffer*>(buffer) : nullptr;
}

VertexBuffer::VertexBuffer(const D3DVERTEXBUFFERDESC& desc, DWORD stride, std::unique_ptr<uint8_t[]> data)
    : caps_(desc.dwCaps),
      fvf_(desc.dwFVF),
      count_(desc.dwNumVertices),
      stride_(stride),
      data_(std::move(data)) {
  Live().insert(this);
}

VertexBuffer::~VertexBuffer() {
  Live().erase(this);
}

HRESULT VertexBuffer::QueryInterface(REFIID riid, void** object) {
  if (!object) return DDERR_INVALIDPARAMS;
  if (riid == IID_IUnknown || riid == IID_IDirect3DVertexBuffer7) {
    *object = static_cast<IDirect3DVertexBuffer7*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG VertexBuffer::AddRef() {
  return ++refs_;
}

ULONG VertexBuffer::Release() {
  // The count is kept in a local because refs_ is gone after the delete.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// The memory stays where it is, locked or not: a pointer from one lock is good for the next.
HRESULT VertexBuffer::Lock(DWORD, LPVOID* data, LPDWORD size) {
  if (!data) return DDERR_INVALIDPARAMS;
  if (optimized_) return D3DERR_VERTEXBUFFEROPTIMIZED;
  if (locked_) return D3DERR_VERTEXBUFFERLOCKED;
  locked_ = true;
  *data = data_.get();
  // Size in bytes: 100 vertices of 32 bytes report 3200.
  if (size) *size = stride_ * count_;
  return D3D_OK;
}

HRESULT VertexBuffer::Unlock() {
  if (!locked_) return D3DERR_VERTEXBUFFERUNLOCKFAILED;
  locked_ = false;
  return D3D_OK;
}

HRESULT VertexBuffer::GetVertexBufferDesc(LPD3DVERTEXBUFFERDESC desc) {
  if (!desc || desc->dwSize != sizeof(D3DVERTEXBUFFERDESC)) return DDERR_INVALIDPARAMS;
  // The optimised flag is added from the state, since caps_ holds only what Create accepted.
  desc->dwCaps = caps_ | (optimized_ ? D3DVBCAPS_OPTIMIZED : 0);
  desc->dwFVF = fvf_;
  desc->dwNumVertices = count_;
  return D3D_OK;
}

// An optimised buffer keeps its vertices as they are, but like Windows' it can no longer be locked.
HRESULT VertexBuffer::Optimize(LPDIRECT3DDEVICE7 device, DWORD flags) {
  if (!device || flags) return DDERR_INVALIDPARAMS;
  // Refusing a locked buffer here, and an optimised one in Lock, keeps the two states from ever
  // holding together.
  if (locked_) return D3DERR_VERTEXBUFFERLOCKED;
  if (optimized_) return D3DERR_VERTEXBUFFEROPTIMIZED;
  optimized_ = true;
  return D3D_OK;
}

// Vertex processing into a buffer is not part of this device.
HRESULT VertexBuffer::ProcessVertices(DWORD, DWORD, DWORD, LPDIRECT3DVERTEXBUFFER7, DWORD, LPDIRECT3DDEVICE7,
                                      DWORD) {
  return DDERR_UNSUPPORTED;
}

HRESULT VertexBuffer::ProcessVerticesStrided(DWORD, DWORD, DWORD, LPD3DDRAWPRIMITIVESTRIDEDDATA, DWORD,
                                             LPDIRECT3DDEVICE7, DWORD) {
  return DDERR_UNSUPPORTED;
}

}  // namespace d3d
