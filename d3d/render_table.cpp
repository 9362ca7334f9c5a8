// render_table.cpp -- the table of render objects: free entries, reset, vertex buffers and
// index arrays, locks, materials and the per-object render states.
#include <cstring>

#include "d3d/zo_4d.h"
#include "system/zo_system.h"

// Holds the drawable entries as fixed slots, where a kind of 0 marks a free one. A builder finds a
// slot, resets it, sets its kind and counts, creates the buffer, then fills the vertices between
// LockObject and UnlockObject. The kind doubles as the vertex format, so it steers both the
// buffer's creation and the choice of pointer a lock fills. Matrix and material setters change
// only the entry, while the cull and alpha test functions act on the device at once.
RenderObject zo4D::RenderTable[zo4D::ObjectCount];

namespace zo4D {
namespace {

void ResetMaterial(D3DMATERIAL7& m) {
  // Clearing first leaves the emissive colour and the ambient and specular alpha at 0.
  std::memset(&m, 0, sizeof m);
  m.diffuse.r = m.diffuse.g = m.diffuse.b = 1.0f;
  m.diffuse.a = 0.0f;
  m.ambient.r = m.ambient.g = m.ambient.b = 0.5f;
  m.specular.r = m.specular.g = m.specular.b = 1.0f;
  m.power = 0.5f;
}

// Alpha is left alone, so a value given through SetMaterialAlpha survives a change of diffuse
// colour.
void SetColour(D3DCOLORVALUE& colour, float red, float green, float blue) {
  colour.r = red;
  colour.g = green;
  colour.b = blue;
}

}  // namespace

// The slot is not claimed: a second call returns the same index until the caller sets its kind.
int FindFreeObject() {
  for (int i = 0; i < ObjectCount; ++i)
    if (RenderTable[i].kind == 0) return i;
  return -1;
}

void ResetObject(int index) {
  RenderObject& object = RenderTable[index];
  // Both resources are freed before their pointers are cleared below. A never used slot passes
  // through because the static table starts out zeroed.
  if (object.vertexBuffer != nullptr) object.vertexBuffer->Release();
  if (object.indices != nullptr) GlobalFree(object.indices);
  object.kind = 0;
  object.vertexBuffer = nullptr;
  object.vertices = nullptr;
  object.litVertices = nullptr;
  object.screenVertices = nullptr;
  object.indices = nullptr;
  object.vertexCount = 0;
  object.indexCount = 0;
  for (float& f : object.spare) f = 0.0f;
  object.scaleX = object.scaleY = object.scaleZ = 1.0f;
  object.texture = -1;
  object.lockDepth = -1;
  for (int& n : object.spareIndices) n = -1;
  for (int& n : object.spareValues) n = 0;
  object.x = object.y = object.width = object.height = 0.0f;
  ResetMaterial(object.material);
  ResetMatrix(index);
  // Must follow ResetMatrix, so that the base matrix is the identity too.
  object.baseMatrix = object.matrix;
}

int CreateVertexBuffer(int index) {
  RenderObject& object = RenderTable[index];
  if (object.vertexBuffer != nullptr) return 1;
  D3DVERTEXBUFFERDESC desc;
  desc.dwSize = sizeof desc;
  // Without hardware transform and lighting the CPU processes the vertices, so the buffer is kept
  // in system memory.
  desc.dwCaps = (DeviceCaps & 4) ? 0 : D3DVBCAPS_SYSTEMMEMORY;
  desc.dwFVF = object.kind;
  desc.dwNumVertices = object.vertexCount;
  if (FAILED(Direct3D->CreateVertexBuffer(&desc, &object.vertexBuffer, 0))) {
    object.vertexBuffer = nullptr;
    return ReportError("zo4D::CreateVertexBuffer", "頂点バッファを生成できません");
  }
  // GMEM_FIXED makes the handle a usable pointer, which ResetObject later hands to GlobalFree. The
  // contents are uninitialised until a builder writes them.
  object.indices = static_cast<WORD*>(GlobalAlloc(GMEM_FIXED, object.indexCount * sizeof(WORD)));
  return 1;
}

// Locks nest through lockDepth, where -1 means unlocked. The first lock moves it to 0 and locks
// the buffer; a second moves it to 1 and just returns 1, ignoring its flags. Every success needs
// one UnlockObject, a failure none.
int LockObject(int index, DWORD flags) {
  RenderObject& object = RenderTable[index];
  object.lockDepth += 1;
  if (object.lockDepth > 0) return 1;
  void** data;
  switch (object.kind) {
    case D3DFVF_VERTEX:
      data = reinterpret_cast<void**>(&object.vertices);
      break;
    case D3DFVF_LVERTEX:
      data = reinterpret_cast<void**>(&object.litVertices);
      break;
    case D3DFVF_TLVERTEX:
      data = reinterpret_cast<void**>(&object.screenVertices);
      break;
    default:
      object.lockDepth = -1;
      return 0;
  }
  if (object.vertexBuffer != nullptr && object.vertexBuffer->Lock(flags, data, nullptr) >= 0) return 1;
  // Nothing is locked, so the next lock must be an outermost one again and fail the same way.
  object.lockDepth = -1;
  return 0;
}

void UnlockObject(int index) {
  RenderObject& object = RenderTable[index];
  // Only the outermost unlock, at depth 0, reaches the buffer. The vertex pointers keep their old
  // addresses afterwards and must not be used before the next lock.
  if (object.lockDepth == 0) object.vertexBuffer->Unlock();
  object.lockDepth -= 1;
}

void ResetMatrix(int index) {
  D3DMATRIX& m = RenderTable[index].matrix;
  std::memset(&m, 0, sizeof m);
  m._11 = m._22 = m._33 = m._44 = 1.0f;
}

void SetMaterialDiffuse(int index, float red, float green, float blue) {
  SetColour(RenderTable[index].material.diffuse, red, green, blue);
}

void SetMaterialAmbient(int index, float red, float green, float blue) {
  SetColour(RenderTable[index].material.ambient, red, green, blue);
}

void SetMaterialSpecular(int index, float red, float green, float blue) {
  SetColour(RenderTable[index].material.specular, red, green, blue);
}

void SetMaterialEmissive(int index, float red, float green, float blue) {
  SetColour(RenderTable[index].material.emissive, red, green, blue);
}

void SetMaterialAlpha(int index, float alpha) { RenderTable[index].material.diffuse.a = alpha; }

void SetMaterialPower(int index, float power) { RenderTable[index].material.power = power; }

HRESULT SetCullMode(int clockwise) {
  return Device->SetRenderState(D3DRENDERSTATE_CULLMODE, clockwise ? D3DCULL_CW : D3DCULL_CCW);
}

HRESULT SetAlphaTest(D3DCMPFUNC function, int reference) {
  Device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 1);
  // Keeps the low eight bits, so 256 becomes 0.
  Device->SetRenderState(D3DRENDERSTATE_ALPHAREF, reference & 0xFF);
  return Device->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, function);
}

HRESULT ClearAlphaTest() { return Device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 0); }

// The upper bound leaves out the camera, whose kind 0x10000 is no vertex format. Entries that
// still hold a buffer stay as they are.
void RecreateVertexBuffers() {
  for (int i = 0; i < ObjectCount; ++i)
    if (RenderTable[i].kind != 0 && RenderTable[i].kind < 0xFFFF) CreateVertexBuffer(i);
}

}  // namespace zo4D
