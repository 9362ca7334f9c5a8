// transforms.cpp -- the matrix product, and objects and vertices projected onto the screen.
#include <cstring>

#include "d3d/zo_4d.h"

namespace zo4D {
namespace {

// The viewport's half size, recomputed at every projection.
int HalfWidth, HalfHeight;
// The vertex coordinates the last ProjectVertex read; a failed lock reuses them.
float VertexX, VertexY, VertexZ;

// The object's base matrix through the view copy and the projection.
D3DMATRIX ToScreen(int index) {
  HalfWidth = (Viewport[2] - Viewport[0]) / 2;
  HalfHeight = (Viewport[3] - Viewport[1]) / 2;
  D3DMATRIX m;
  MultiplyMatrix(&m, RenderTable[index].baseMatrix, ViewMatrix);
  MultiplyMatrix(&m, m, Projection);
  return m;
}

}  // namespace

void MultiplyMatrix(D3DMATRIX* result, const D3DMATRIX& a, const D3DMATRIX& b) {
  float product[4][4] = {};
  const float* pa = &a._11;
  const float* pb = &b._11;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) product[i][j] += pa[i * 4 + k] * pb[k * 4 + j];
  std::memcpy(&result->_11, product, sizeof product);
}

int ProjectObject(int index, int* x, int* y, float* depth, float* w) {
  const D3DMATRIX m = ToScreen(index);
  const float X = m._41, Y = m._42, Z = m._43, W = m._44;
  const float d = Z / W;
  if (d < 0.0f || !(d < W)) return 0;
  *x = static_cast<int>((X / W + 1.0f) * HalfWidth) + Viewport[0];
  *y = static_cast<int>((1.0f - Y / W) * HalfHeight) + Viewport[1];
  *depth = d;
  *w = W;
  return 1;
}

int ProjectObjectF(int index, float* x, float* y, float* depth, float* w) {
  const D3DMATRIX m = ToScreen(index);
  const float X = m._41, Y = m._42, Z = m._43, W = m._44;
  const float d = Z / W;
  if (d < 0.0f || !(d < W)) return 0;
  *x = Viewport[0] + (X / W + 1.0f) * HalfWidth;
  *y = Viewport[1] + (1.0f - Y / W) * HalfHeight;
  *depth = d;
  *w = W;
  return 1;
}

int ProjectVertex(int index, int vertex, int* x, int* y, float* depth) {
  const D3DMATRIX m = ToScreen(index);
  RenderObject& object = RenderTable[index];
  // Only a primitive's vertices can be read, and only those it has; otherwise, as after a failed
  // lock, the previous coordinates stand.
  if (object.kind == PrimitiveKind && vertex >= 0 && vertex < object.vertexCount &&
      LockObject(index, DDLOCK_WAIT)) {
    VertexX = object.vertices[vertex].x;
    VertexY = object.vertices[vertex].y;
    VertexZ = object.vertices[vertex].z;
    UnlockObject(index);
  }
  const float X = VertexX * m._11 + VertexY * m._21 + VertexZ * m._31 + m._41;
  const float Y = VertexX * m._12 + VertexY * m._22 + VertexZ * m._32 + m._42;
  const float Z = VertexX * m._13 + VertexY * m._23 + VertexZ * m._33 + m._43;
  const float W = VertexX * m._14 + VertexY * m._24 + VertexZ * m._34 + m._44;
  const float d = Z / W;
  if (d < 0.0f || d >= W) return 0;
  *x = static_cast<int>((X / W + 1.0f) * HalfWidth) + Viewport[0];
  *y = static_cast<int>((1.0f - Y / W) * HalfHeight) + Viewport[1];
  *depth = d;
  return 1;
}

}  // namespace zo4D
