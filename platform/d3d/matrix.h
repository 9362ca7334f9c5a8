// matrix.h -- Direct3D's row-vector matrices: products, points and directions through them, and
// the matrix that carries normals.
#pragma once

#include <d3dtypes.h>

namespace d3d {

struct Vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

D3DMATRIX Identity();
// a then b: a point times the result is the point times a, then times b.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b);
// (x, y, z, 1) times m, the fourth component dropped (the matrices that move points keep it 1).
Vec3 TransformPoint(const Vec3& p, const D3DMATRIX& m);
// (x, y, z, 0) times m: a direction, which translation leaves alone.
Vec3 TransformDirection(const Vec3& d, const D3DMATRIX& m);

// The upper 3 x 3 of a matrix, inverted and transposed, so that normals stay perpendicular to
// the surfaces that the matrix moved; the matrix itself when it cannot be inverted.
struct NormalMatrix {
  explicit NormalMatrix(const D3DMATRIX& m);
  Vec3 Apply(const Vec3& n) const;
  float m[3][3];
};

float Dot(const Vec3& a, const Vec3& b);
// Unit length, or unchanged when the length is 0.
Vec3 Normalized(const Vec3& v);

}  // namespace d3d
