// vertex_buffer.h -- IDirect3DVertexBuffer7: vertices of one flexible format in system memory.
#pragma once

#include <d3d.h>

#include <memory>

namespace d3d {

// Owns a block of Count() * Stride() bytes and offers it in two ways: through the COM interface to
// the application, and through plain accessors to the code that draws from it. Objects come from
// Create and end in Release; the constructor and destructor are private, so a buffer can't live on
// the stack or be deleted from outside.
class VertexBuffer final : public IDirect3DVertexBuffer7 {
 public:
  // DDERR_INVALIDPARAMS or D3DERR_INVALIDVERTEXFORMAT for a description it cannot take.
  static HRESULT Create(const D3DVERTEXBUFFERDESC& desc, VertexBuffer** out);
  // A live vertex buffer, or null for a stale or foreign pointer.
  static VertexBuffer* Find(IDirect3DVertexBuffer7* buffer);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Lock(DWORD flags, LPVOID* data, LPDWORD size) override;
  HRESULT STDMETHODCALLTYPE Unlock() override;
  HRESULT STDMETHODCALLTYPE ProcessVertices(DWORD op, DWORD destIndex, DWORD count,
                                            LPDIRECT3DVERTEXBUFFER7 src, DWORD srcIndex,
                                            LPDIRECT3DDEVICE7 device, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE GetVertexBufferDesc(LPD3DVERTEXBUFFERDESC desc) override;
  HRESULT STDMETHODCALLTYPE Optimize(LPDIRECT3DDEVICE7 device, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE ProcessVerticesStrided(DWORD op, DWORD destIndex, DWORD count,
                                                   LPD3DDRAWPRIMITIVESTRIDEDDATA data, DWORD srcIndex,
                                                   LPDIRECT3DDEVICE7 device, DWORD flags) override;

  DWORD Fvf() const { return fvf_; }
  DWORD Count() const { return count_; }
  DWORD Stride() const { return stride_; }
  bool Locked() const { return locked_; }
  // Does not look at the lock state; callers that care ask Locked() first.
  const uint8_t* Data() const { return data_.get(); }

 private:
  VertexBuffer(const D3DVERTEXBUFFERDESC& desc, DWORD stride, std::unique_ptr<uint8_t[]> data);
  ~VertexBuffer();

  // Starts at one for the reference that Create hands out.
  ULONG refs_ = 1;
  DWORD caps_;
  DWORD fvf_;
  DWORD count_;
  DWORD stride_;
  // Allocated once and never replaced, so its address holds for the life of the buffer.
  std::unique_ptr<uint8_t[]> data_;
  bool locked_ = false;
  // Set by Optimize and never cleared.
  bool optimized_ = false;
};

}  // namespace d3d
