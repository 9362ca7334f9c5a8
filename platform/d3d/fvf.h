// fvf.h -- flexible vertex formats: where each part of a vertex lies, read as one stream per part.
#pragma once

#include <d3d.h>

#include <cstdint>
#include <cstring>

namespace d3d {

struct Stream {
  const uint8_t* data = nullptr;  // null: the format has no such part
  DWORD stride = 0;
  const uint8_t* At(DWORD i) const { return data + size_t(i) * stride; }
};

struct VertexStreams {
  bool transformed = false;  // D3DFVF_XYZRHW: screen x, y, z and rhw
  Stream position;
  Stream normal;
  Stream diffuse;
  Stream specular;
  Stream texture;  // the coordinate set texture stage 0 reads
  bool textureHasV = false;

  float Float(const Stream& s, DWORD i, int k) const {
    float f;
    std::memcpy(&f, s.At(i) + 4 * k, 4);
    return f;
  }
  // What a vertex without the part has: opaque white diffuse, black specular.
  D3DCOLOR Diffuse(DWORD i) const { return diffuse.data ? Color(diffuse, i) : 0xFFFFFFFF; }
  D3DCOLOR Specular(DWORD i) const { return specular.data ? Color(specular, i) : 0; }
  float U(DWORD i) const { return texture.data ? Float(texture, i, 0) : 0.0f; }
  float V(DWORD i) const { return texture.data && textureHasV ? Float(texture, i, 1) : 0.0f; }

 private:
  static D3DCOLOR Color(const Stream& s, DWORD i) {
    D3DCOLOR c;
    std::memcpy(&c, s.At(i), 4);
    return c;
  }
};

// Bytes per vertex of a format the device draws; 0 for one it refuses.
DWORD VertexSize(DWORD fvf);
// Vertices of `fvf` (VertexSize(fvf) > 0) packed one after another from `base`; stage 0 reads
// coordinate set `texSet` (none when the format has fewer).
VertexStreams Interleaved(DWORD fvf, const void* base, DWORD texSet);
// Vertices in separate arrays; false when a part of the format has no array.
bool Strided(DWORD fvf, const D3DDRAWPRIMITIVESTRIDEDDATA& data, DWORD texSet, VertexStreams* out);
// Laid out exactly as D3DTLVERTEX with set 0 read, so the vertices go to the rasterizer as they are.
bool IsTlVertex(const VertexStreams& v);

}  // namespace d3d
