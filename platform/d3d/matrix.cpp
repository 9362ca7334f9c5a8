// matrix.cpp -- matrix products, point and direction transforms, the normal matrix.
#include "d3d/matrix.h"

#include <cmath>

namespace d3d {

// Supplies the matrix and vector arithmetic for transforming and lighting vertices. Vectors are
// rows standing to the left of the matrix, so translation lies in the fourth row and products
// apply their left factor first. A NormalMatrix is computed once in its constructor and then
// applied to many normals; Apply does not restore unit length, which is left to Normalized.
D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  // The sixteen floats are walked as one array, row by row: row i, column j is at i * 4 + j.
  const float* x = &a._11;
  const float* y = &b._11;
  D3DMATRIX r;
  float* out = &r._11;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += x[i * 4 + k] * y[k * 4 + j];
      out[i * 4 + j] = sum;
    }
  return r;
}

Vec3 TransformPoint(const Vec3& p, const D3DMATRIX& m) {
  return {p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41, p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
          p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43};
}

Vec3 TransformDirection(const Vec3& d, const D3DMATRIX& m) {
  return {d.x * m._11 + d.y * m._21 + d.z * m._31, d.x * m._12 + d.y * m._22 + d.z * m._32,
          d.x * m._13 + d.y * m._23 + d.z * m._33};
}

// Row vectors: n' = n (A^-1)^T, so the stored matrix is the transpose of A's inverse, which is
// its cofactor matrix over the determinant.
NormalMatrix::NormalMatrix(const D3DMATRIX& s) {
  const float a[3][3] = {{s._11, s._12, s._13}, {s._21, s._22, s._23}, {s._31, s._32, s._33}};
  float cof[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Taking the indices in a cycle builds the cofactor's sign in: for i = 0, j = 1 the product
      // is a12 * a20 - a10 * a22, already negated.
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      cof[i][j] = a[i1][j1] * a[i2][j2] - a[i1][j2] * a[i2][j1];
    }
  const float det = a[0][0] * cof[0][0] + a[0][1] * cof[0][1] + a[0][2] * cof[0][2];
  // A zero, tiny, infinite or NaN determinant would spoil the division. A uniform scale of 2 has
  // cofactors 4 and determinant 8, so its entries become 0.5.
  const bool invertible = std::isfinite(det) && std::fabs(det) > 1.0e-20f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = invertible ? cof[i][j] / det : a[i][j];
}

Vec3 NormalMatrix::Apply(const Vec3& n) const {
  return {n.x * m[0][0] + n.y * m[1][0] + n.z * m[2][0], n.x * m[0][1] + n.y * m[1][1] + n.z * m[2][1],
          n.x * m[0][2] + n.y * m[1][2] + n.z * m[2][2]};
}

float Dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Normalized(const Vec3& v) {
  const float length = std::sqrt(Dot(v, v));
  // The negated test also returns a vector of NaN length as it is.
  if (!(length > 0.0f)) return v;
  return {v.x / length, v.y / length, v.z / length};
}

}  // namespace d3d
