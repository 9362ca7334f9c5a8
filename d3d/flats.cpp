// flats.cpp -- textured screen-space quads, the blend modes, the texture binding cache and
// drawing of any render object; the texture loaders of the sprite table.
#include "d3d/zo_4d.h"
#include "draw/zo_draw.h"
#include "system/zo_system.h"

namespace zo4D {
namespace {

// 0.99, the reciprocal W of every flat vertex.
constexpr float FlatRhw = 0.99f;

D3DCOLOR PackCorner(const RenderObject& f, int corner) {
  return (static_cast<DWORD>(static_cast<int>(f.alpha[corner] * 255.0f)) << 24) |
         (static_cast<DWORD>(static_cast<int>(f.red[corner] * 255.0f)) << 16) |
         (static_cast<DWORD>(static_cast<int>(f.green[corner] * 255.0f)) << 8) |
         static_cast<DWORD>(static_cast<int>(f.blue[corner] * 255.0f));
}

// Steps shared by Create and Load: a flat entry with its buffer, blank vertices and indices.
int BuildFlat(const char* where) {
  int index = FindFreeObject();
  if (index < 0) return ReportError(where, "オブジェクト数が多過ぎます");
  // The reset must come first: it clears the kind, the counts and the index pointer that the next
  // lines fill in.
  ResetObject(index);
  RenderObject& f = RenderTable[index];
  f.kind = FlatKind;
  f.vertexCount = 4;
  f.indexCount = 6;
  // The kind and both counts have to be set by now, since they become the buffer's vertex format,
  // its size and the length of the index array.
  CreateVertexBuffer(index);
  // FlatKind is the D3DFVF_TLVERTEX format, so a successful lock fills screenVertices and not one
  // of the other two vertex pointers.
  if (LockObject(index, DDLOCK_WAIT)) {
    for (int i = 0; i < 4; ++i) {
      D3DTLVERTEX& v = f.screenVertices[i];
      v.sx = v.sy = v.sz = 0.0f;
      v.rhw = FlatRhw;
      v.color = 0xFFFFFFFF;
      // For transformed vertices the alpha byte of the specular colour carries the fog factor;
      // 0xFF means no fog.
      v.specular = 0xFF000000;
      v.tu = v.tv = 0.0f;
    }
    UnlockObject(index);
  }
  if (f.indices != nullptr) {
    // Vertices run bottom left, top left, bottom right, top right. Both triangles share the edge
    // 1-2 and turn clockwise on screen, so one cull mode treats them alike.
    static const WORD order[6] = {0, 1, 2, 1, 3, 2};
    for (int i = 0; i < 6; ++i) f.indices[i] = order[i];
  }
  return index;
}

// ResetObject leaves the colour, alpha and texture arrays of the entry's previous holder in place,
// so all of them are set here. SetColor briefly writes the old alpha into the vertices, and
// SetAlpha then replaces it with 0.
void FinishFlat(int index) {
  Flat::SetColor(index, 1.0f, 1.0f, 1.0f);
  Flat::SetAlpha(index, 0.0f);
  Flat::SetTexCoords(index, 0, 0, 1, 0, 0, 1, 1, 1);
}

// Repacks all four channels from the entry's arrays. If the lock fails the arrays still hold the
// new values, and the next successful call writes them.
void WriteColours(int index) {
  RenderObject& f = RenderTable[index];
  if (!LockObject(index, DDLOCK_WAIT)) return;
  for (int i = 0; i < 4; ++i) f.screenVertices[i].color = PackCorner(f, i);
  UnlockObject(index);
}

}  // namespace

namespace Flat {

int Create() {
  int index = BuildFlat("zo4D::Flat::Create");
  if (index == 0) return 0;
  FinishFlat(index);
  return index;
}

int Load(const char* name) {
  int index = BuildFlat("zo4D::Flat::Load");
  if (index == 0) return 0;
  RenderObject& f = RenderTable[index];
  f.texture = LoadTexture(name, 0);
  // This records the sprite's size only; the four vertices all stay at 0,0 until SetRect places
  // them.
  f.width = zoDraw::SpriteTable[f.texture].width;
  f.height = zoDraw::SpriteTable[f.texture].height;
  FinishFlat(index);
  return index;
}

void Release(int index) {
  // The texture index must be read before ResetObject sets it to -1. Whatever sprite the entry
  // holds is released, including one assigned through SetObjectTexture.
  if (RenderTable[index].texture != -1) zoDraw::ReleaseObject(RenderTable[index].texture);
  ResetObject(index);
}

// Takes edges but stores an origin and a size. SetRect(i, 10, 20, 110, 70) stores 100 by 50 and
// puts vertex 0 at (10, 70) and vertex 3 at (110, 20).
void SetRect(int index, float left, float top, float right, float bottom) {
  RenderObject& f = RenderTable[index];
  f.x = left;
  f.y = top;
  f.width = right - left;
  f.height = bottom - top;
  if (!LockObject(index, DDLOCK_WAIT)) return;
  D3DTLVERTEX* v = f.screenVertices;
  v[0].sx = f.x;
  v[0].sy = f.y + f.height;
  v[1].sx = f.x;
  v[1].sy = f.y;
  v[2].sx = f.x + f.width;
  v[2].sy = f.y + f.height;
  v[3].sx = f.x + f.width;
  v[3].sy = f.y;
  UnlockObject(index);
}

void SetAlpha(int index, float alpha) {
  RenderObject& f = RenderTable[index];
  for (float& a : f.alpha) a = alpha;
  WriteColours(index);
}

void SetColor(int index, float red, float green, float blue) {
  RenderObject& f = RenderTable[index];
  for (int i = 0; i < 4; ++i) {
    f.red[i] = red;
    f.green[i] = green;
    f.blue[i] = blue;
  }
  WriteColours(index);
}

void SetTexCoords(int index, float topLeftU, float topLeftV, float topRightU, float topRightV, float bottomLeftU,
                  float bottomLeftV, float bottomRightU, float bottomRightV) {
  RenderObject& f = RenderTable[index];
  // The arguments come in reading order but the vertices do not, hence the indices 1, 3, 0, 2.
  // FinishFlat's defaults give vertex 1 the pair (0, 0) and vertex 2 the pair (1, 1).
  f.u[1] = topLeftU;
  f.v[1] = topLeftV;
  f.u[3] = topRightU;
  f.v[3] = topRightV;
  f.u[0] = bottomLeftU;
  f.v[0] = bottomLeftV;
  f.u[2] = bottomRightU;
  f.v[2] = bottomRightV;
  if (!LockObject(index, DDLOCK_WAIT)) return;
  for (int i = 0; i < 4; ++i) {
    f.screenVertices[i].tu = f.u[i];
    f.screenVertices[i].tv = f.v[i];
  }
  UnlockObject(index);
}

}  // namespace Flat

// Only the index changes: the previous sprite is not released, and the device sees the new one at
// the next DrawObject.
void SetObjectTexture(int index, int sprite) { RenderTable[index].texture = sprite; }

// Mode 1 turns blending off, modes 2 to 6 pick row mode - 2 of the table, and other values leave
// the device as it is. Mode 3, for example, takes row 1 and adds the source, weighted by its
// alpha, to the target.
void SetBlendMode(int mode) {
  static const struct {
    DWORD source, destination;
  } factors[5] = {{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                  {D3DBLEND_SRCALPHA, D3DBLEND_ONE},
                  {D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA},
                  {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO},
                  {D3DBLEND_DESTCOLOR, D3DBLEND_SRCALPHA}};
  if (mode == 1) {
    Device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    return;
  }
  if (mode < 2 || mode > 6) return;
  // A zero BlendSupport entry keeps blending off for that mode, although its factors are still
  // set.
  Device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, BlendSupport[mode - 2]);
  Device->SetRenderState(D3DRENDERSTATE_SRCBLEND, factors[mode - 2].source);
  Device->SetRenderState(D3DRENDERSTATE_DESTBLEND, factors[mode - 2].destination);
}

void DrawObject(int index) {
  RenderObject& object = RenderTable[index];
  // SetTexture is skipped while the same sprite stays bound. An untextured object's -1 compares as
  // 0xFFFFFFFF, and binding it passes a null surface.
  if (static_cast<DWORD>(object.texture) != BoundTexture) {
    BoundTexture = static_cast<DWORD>(object.texture);
    Device->SetTexture(0, object.texture == -1 ? nullptr : zoDraw::SpriteTable[object.texture].surface);
  }
  Device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, object.vertexBuffer, 0, object.vertexCount, object.indices,
                                 object.indexCount, 0);
  // The total grows by indices, three to a triangle, so one flat adds 6.
  PolygonCount += object.indexCount;
}

void Draw(int index, int mode) {
  SetBlendMode(mode);
  DrawObject(index);
  // Blending is switched off again so that a later bare DrawObject does not inherit this mode.
  SetBlendMode(1);
}

int CreateTexture(int width, int height) { return zoDraw::CreateObject(width, height, SpriteTexture); }

int LoadTexture(const char* name, int alpha) {
  // The request is a global read outside the argument list, so it must be set before LoadObject.
  // Only an alpha of exactly 1 asks for it; SwapTexture and the pack loaders do not set it
  // themselves.
  zoDraw::AlphaTextureRequest = alpha == 1 ? 1 : 0;
  return zoDraw::LoadObject(name, SpriteTexture);
}

int SwapTexture(const char* name, int index) { return zoDraw::SwapObject(name, index, SpriteTexture); }

void SetTexturePack(const char* name) { zoDraw::SetPackFile(name); }

int LoadTexturePack(const char* name) { return zoDraw::LoadPack(name, SpriteTexture); }

int SwapTexturePack(const char* name, int index) { return zoDraw::SwapPack(name, index, SpriteTexture); }

}  // namespace zo4D
