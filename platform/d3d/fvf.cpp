// fvf.cpp -- the layout of flexible vertex formats.
#include "d3d/fvf.h"

namespace d3d {

namespace {

// Turns a vertex format code into the places where its parts lie. Describe walks the parts in
// their fixed order and adds up byte offsets; Interleaved applies these to one base pointer, while
// Strided takes pointers and strides from the caller and uses the layout only to learn which parts
// are needed. Both yield VertexStreams in which a missing part has null data. A format with a bit
// outside kKnownBits is refused; the upper 16 bits are allowed because they hold the texture
// coordinate sizes.
constexpr DWORD kKnownBits = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_RESERVED1 | D3DFVF_DIFFUSE |
                             D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK | 0xFFFF0000;

struct Layout {
  DWORD size = 0;
  bool transformed = false;
  DWORD normal = 0, diffuse = 0, specular = 0;  // offsets, valid when the format has the part
  DWORD texture[8] = {};
  DWORD texFloats[8] = {};
  DWORD texCount = 0;
};

// Floats in coordinate set `n`.
DWORD TexFloats(DWORD fvf, DWORD n) {
  // Each set has two bits from bit 16 up, so set 1 is read from bits 18 and 19. Two floats are
  // coded as 0, which the default takes.
  switch ((fvf >> (16 + 2 * n)) & 3) {
    case D3DFVF_TEXTUREFORMAT1:
      return 1;
    case D3DFVF_TEXTUREFORMAT3:
      return 3;
    case D3DFVF_TEXTUREFORMAT4:
      return 4;
    default:
      return 2;
  }
}

bool Describe(DWORD fvf, Layout* l) {
  if (fvf & ~kKnownBits) return false;
  // The position codes are even: D3DFVF_XYZB1 is 6, giving 12 + 4 * 1 = 16 bytes, and D3DFVF_XYZB5
  // is 14, giving 32.
  const DWORD position = fvf & D3DFVF_POSITION_MASK;
  if (position == 0) return false;
  l->transformed = position == D3DFVF_XYZRHW;
  if (l->transformed && (fvf & D3DFVF_NORMAL)) return false;
  // XYZ, XYZRHW, then XYZ with one to five blend weights (unused: vertex blending is off).
  DWORD offset = position == D3DFVF_XYZ ? 12 : position == D3DFVF_XYZRHW ? 16 : 12 + 4 * ((position - 4) / 2);
  if (fvf & D3DFVF_NORMAL) {
    l->normal = offset;
    offset += 12;
  }
  // The reserved DWORD takes up room, so later offsets must move past it though nothing reads it.
  if (fvf & D3DFVF_RESERVED1) offset += 4;
  if (fvf & D3DFVF_DIFFUSE) {
    l->diffuse = offset;
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    l->specular = offset;
    offset += 4;
  }
  l->texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // The count field can hold up to 15 but the arrays have 8 entries, so this must come before the
  // loop.
  if (l->texCount > 8) return false;
  for (DWORD n = 0; n < l->texCount; ++n) {
    l->texture[n] = offset;
    l->texFloats[n] = TexFloats(fvf, n);
    offset += 4 * l->texFloats[n];
  }
  l->size = offset;
  return true;
}

}  // namespace

DWORD VertexSize(DWORD fvf) {
  Layout l;
  return Describe(fvf, &l) ? l.size : 0;
}

VertexStreams Interleaved(DWORD fvf, const void* base, DWORD texSet) {
  Layout l;
  // The result is not tested: the layout is complete only for formats whose VertexSize is above 0.
  Describe(fvf, &l);
  const uint8_t* p = static_cast<const uint8_t*>(base);
  VertexStreams v;
  v.transformed = l.transformed;
  v.position = {p, l.size};
  if (fvf & D3DFVF_NORMAL) v.normal = {p + l.normal, l.size};
  if (fvf & D3DFVF_DIFFUSE) v.diffuse = {p + l.diffuse, l.size};
  if (fvf & D3DFVF_SPECULAR) v.specular = {p + l.specular, l.size};
  if (texSet < l.texCount) {
    v.texture = {p + l.texture[texSet], l.size};
    v.textureHasV = l.texFloats[texSet] >= 2;
  }
  return v;
}

bool Strided(DWORD fvf, const D3DDRAWPRIMITIVESTRIDEDDATA& data, DWORD texSet, VertexStreams* out) {
  Layout l;
  if (!Describe(fvf, &l)) return false;
  auto stream = [](const D3DDP_PTRSTRIDE& s) {
    return Stream{static_cast<const uint8_t*>(s.lpvData), s.dwStride};
  };
  // Filled locally, so *out stays untouched when an array is missing.
  VertexStreams v;
  v.transformed = l.transformed;
  v.position = stream(data.position);
  if (!v.position.data) return false;
  if (fvf & D3DFVF_NORMAL) {
    v.normal = stream(data.normal);
    if (!v.normal.data) return false;
  }
  if (fvf & D3DFVF_DIFFUSE) {
    v.diffuse = stream(data.diffuse);
    if (!v.diffuse.data) return false;
  }
  if (fvf & D3DFVF_SPECULAR) {
    v.specular = stream(data.specular);
    if (!v.specular.data) return false;
  }
  // Only the set that is read needs an array; the others are not looked at.
  if (texSet < l.texCount) {
    v.texture = stream(data.textureCoords[texSet]);
    if (!v.texture.data) return false;
    v.textureHasV = l.texFloats[texSet] >= 2;
  }
  *out = v;
  return true;
}

bool IsTlVertex(const VertexStreams& v) {
  const DWORD s = sizeof(D3DTLVERTEX);
  // Pipeline::Transformed casts the position pointer to D3DTLVERTEX, hence the alignment test. 16,
  // 20 and 24 are the offsets of color, specular and tu in that struct.
  return v.transformed && reinterpret_cast<uintptr_t>(v.position.data) % alignof(D3DTLVERTEX) == 0 &&
         v.position.stride == s && v.diffuse.data == v.position.data + 16 && v.diffuse.stride == s &&
         v.specular.data == v.position.data + 20 && v.specular.stride == s &&
         v.texture.data == v.position.data + 24 && v.texture.stride == s && v.textureHasV;
}

}  // namespace d3d
