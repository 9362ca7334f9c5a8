// primitives.cpp -- untransformed, unlit geometry with normals: a triangle, a subdivided square,
// a box, an inward box and an ellipsoid, each a render object of D3DVERTEX vertices.
#include <cmath>

#include "d3d/zo_4d.h"
#include "system/zo_system.h"

namespace zo4D {
namespace {

// An entry of the primitive kind with its counts and vertex buffer; -1 after the report.
int Build(const char* where, int vertexCount, int indexCount) {
  int index = FindFreeObject();
  if (index < 0) {
    ReportError(where, "オブジェクト数が多過ぎます");
    return -1;
  }
  ResetObject(index);
  RenderObject& object = RenderTable[index];
  // CreateVertexBuffer reads the kind and both counts, so they are set before it is called.
  object.kind = PrimitiveKind;
  object.vertexCount = vertexCount;
  object.indexCount = indexCount;
  CreateVertexBuffer(index);
  return index;
}

void Put(D3DVERTEX& v, float x, float y, float z, float nx, float ny, float nz, float u, float t) {
  v.x = x;
  v.y = y;
  v.z = z;
  v.nx = nx;
  v.ny = ny;
  v.nz = nz;
  v.tu = u;
  v.tv = t;
}

// The six indices of one cell of a square's or a box face's grid: rows `pitch` vertices apart.
WORD* Cell(WORD* out, int first, int pitch) {
  // Two triangles share the edge between first + 1 and next: first 0 with pitch 3 gives 0, 1, 3
  // and 3, 1, 4. The returned pointer is where the next cell continues.
  const int next = first + pitch;
  *out++ = static_cast<WORD>(first);
  *out++ = static_cast<WORD>(first + 1);
  *out++ = static_cast<WORD>(next);
  *out++ = static_cast<WORD>(next);
  *out++ = static_cast<WORD>(first + 1);
  *out++ = static_cast<WORD>(next + 1);
  return out;
}

// How a box face lays its texture over its grid (r' and p' its two grid fractions).
enum FaceMap { RP, RPFlipP, RFlipPFlip, PFlipRFlip, PRFlip };

// A face of a box: which way its two loops run, its normal and its texture layout. The position
// of each face depends only on the face.
struct Face {
  // Nonzero runs that loop from n down to 0. Cell emits its indices in a fixed order, so reversing
  // one loop flips the winding of the face, while reversing both keeps it.
  int rDown, pDown;
  float nx, ny, nz;
  FaceMap map;
};

// In the order of the face bits 0x01 to 0x20: top, bottom, front (+z), back (-z), left (-x), right (+x).
const Face OutwardFaces[6] = {
    {0, 0, 0, 1, 0, RPFlipP},     {1, 0, 0, -1, 0, RP},         {1, 0, 0, 0, 1, RFlipPFlip},
    {0, 0, 0, 0, -1, RPFlipP},    {1, 1, -1, 0, 0, PFlipRFlip}, {0, 1, 1, 0, 0, PRFlip},
};
// Each row is its outward counterpart with the normal negated and the r loop reversed, so the
// winding turns to face a viewer inside the box.
const Face InwardFaces[6] = {
    {1, 0, 0, -1, 0, RP},         {0, 0, 0, 1, 0, RPFlipP},     {0, 0, 0, 0, -1, RPFlipP},
    {1, 0, 0, 0, 1, RFlipPFlip},  {0, 1, 1, 0, 0, PRFlip},      {1, 1, -1, 0, 0, PFlipRFlip},
};

// Bits 6 and 7 are ignored, just as in Box's face loop; the two must agree because this count
// sizes the buffers. 0x05 gives 2.
int FaceCount(BYTE faces) {
  int count = 0;
  for (int bit = 0; bit < 6; ++bit) count += (faces >> bit) & 1;
  return count;
}

// A height or depth of 0 takes the width. Segments must be at least 1, since the grid fractions
// divide by it. Two segments with all six faces make 9 vertices a face, 54 vertices and 144
// indices in all. Indices are WORDs, so six faces allow at most 103 segments (64896 vertices).
int Box(const char* where, const Face* table, int segments, float width, float height, float depth, BYTE faces) {
  if (height == 0.0f) height = width;
  if (depth == 0.0f) depth = width;
  const int n = segments, t = n + 1, perFace = t * t, count = FaceCount(faces);
  const int index = Build(where, perFace * count, n * n * 6 * count);
  if (index < 0) return 0;
  RenderObject& object = RenderTable[index];
  const float hx = width / 2.0f, hy = height / 2.0f, hz = depth / 2.0f;
  if (LockObject(index, DDLOCK_WAIT)) {
    D3DVERTEX* v = object.vertices;
    for (int bit = 0; bit < 6; ++bit) {
      // A face left out takes no room, so the chosen ones lie packed together: with 0x05 the front
      // face starts right after the top one, at perFace.
      if (!((faces >> bit) & 1)) continue;
      const Face& f = table[bit];
      for (int ro = 0; ro <= n; ++ro) {
        // Position and texture both derive from r and p, not from the loop counters, so a reversed
        // loop yields the same points in the opposite order.
        const int r = f.rDown ? n - ro : ro;
        for (int po = 0; po <= n; ++po) {
          const int p = f.pDown ? n - po : po;
          const float rf = static_cast<float>(r) / n, pf = static_cast<float>(p) / n;
          float x, y, z;
          switch (bit) {
            case 0:
            case 1:
              // Spreads the fraction over the centred extent: with a width of 4, hx is 2 and a
              // fraction of 0.25 gives -1.
              x = 2.0f * hx * rf - hx;
              y = bit == 0 ? hy : -hy;
              z = 2.0f * hz * pf - hz;
              break;
            case 2:
            case 3:
              x = 2.0f * hx * rf - hx;
              y = 2.0f * hy * pf - hy;
              z = bit == 2 ? hz : -hz;
              break;
            default:
              x = bit == 4 ? -hx : hx;
              y = 2.0f * hy * rf - hy;
              z = 2.0f * hz * pf - hz;
              break;
          }
          float u, w;
          switch (f.map) {
            case RP:
              u = rf;
              w = pf;
              break;
            case RPFlipP:
              u = rf;
              w = 1.0f - pf;
              break;
            case RFlipPFlip:
              u = 1.0f - rf;
              w = 1.0f - pf;
              break;
            case PFlipRFlip:
              u = 1.0f - pf;
              w = 1.0f - rf;
              break;
            default:
              u = pf;
              w = 1.0f - rf;
              break;
          }
          Put(*v++, x, y, z, f.nx, f.ny, f.nz, u, w);
        }
      }
    }
    UnlockObject(index);
  }
  if (object.indices != nullptr) {
    WORD* out = object.indices;
    // Counts packed faces rather than face bits, matching the order in which the vertices were
    // written.
    for (int face = 0; face < count; ++face)
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) out = Cell(out, face * perFace + t * i + j, t);
  }
  return index;
}

float Radians(double degrees) { return static_cast<float>(TwoPi * degrees / 360.0); }

}  // namespace

namespace Primitive {

// Lies in the y = 0 plane facing up, with its corners on a circle whose diameter is size. For size
// 2 the 90 degree corner is at z = 1 and the 210 degree corner near (-0.87, -0.5) in x and z; the
// order is clockwise seen from above.
int Triangle(float size) {
  const int index = Build("zo4D::Primitive::Triangle", 3, 3);
  if (index < 0) return 0;
  RenderObject& object = RenderTable[index];
  static const struct {
    double degrees;
    float u, v;
  } corners[3] = {{210.0, 0.0f, 1.0f}, {90.0, 0.5f, 0.0f}, {330.0, 1.0f, 1.0f}};
  if (LockObject(index, DDLOCK_WAIT)) {
    for (int i = 0; i < 3; ++i) {
      const float a = Radians(corners[i].degrees);
      Put(object.vertices[i], size * std::cos(a) / 2.0f, 0.0f, size * std::sin(a) / 2.0f, 0.0f, 1.0f, 0.0f,
          corners[i].u, corners[i].v);
    }
    UnlockObject(index);
  }
  if (object.indices != nullptr)
    for (int i = 0; i < 3; ++i) object.indices[i] = static_cast<WORD>(i);
  return index;
}

// Vertices are stored column by column, rows + 1 to a column, which is the pitch given to Cell.
// Two columns and one row make 6 vertices and 12 indices, with cells starting at 0 and 2. Both
// counts must be at least 1 because they divide the grid position.
int Square(int columns, int rows, float width, float depth) {
  if (depth == 0.0f) depth = width;
  const int c = columns + 1, r = rows + 1;
  const int index = Build("zo4D::Primitive::Square", c * r, columns * rows * 6);
  if (index < 0) return 0;
  RenderObject& object = RenderTable[index];
  if (LockObject(index, DDLOCK_WAIT)) {
    for (int i = 0; i < c; ++i)
      for (int j = 0; j < r; ++j) {
        const float s = static_cast<float>(i) / (c - 1), t = static_cast<float>(j) / (r - 1);
        // V runs against z, so the edge at +depth / 2 shows the top of the texture.
        Put(object.vertices[i * r + j], s * width - width / 2.0f, 0.0f, t * depth - depth / 2.0f, 0.0f, 1.0f,
            0.0f, s, 1.0f - t);
      }
    UnlockObject(index);
  }
  if (object.indices != nullptr) {
    WORD* out = object.indices;
    for (int i = 0; i + 1 < c; ++i)
      for (int j = 0; j + 1 < r; ++j) out = Cell(out, i * r + j, r);
  }
  return index;
}

int Cube(int segments, float width, float height, float depth, BYTE faces) {
  return Box("zo4D::Primitive::Cube", OutwardFaces, segments, width, height, depth, faces);
}

int ReverseCube(int segments, float width, float height, float depth, BYTE faces) {
  return Box("zo4D::Primitive::ReverseCube", InwardFaces, segments, width, height, depth, faces);
}

// Each ring has 2 * rings + 1 vertices, the last repeating the first position with its own u so
// that the texture can close at the seam. Four rings make 4 * 9 + 2 = 38 vertices and 192 indices:
// 144 for the three bands and 48 for the two fans. Rings must be at least 1.
int Sphere(int rings, float width, float height, float depth, int wrap) {
  if (height == 0.0f) height = width;
  if (depth == 0.0f) depth = width;
  const int f = 2 * rings + 1;
  const int index = Build("zo4D::Primitive::Sphere", rings * f + 2, 12 * rings * rings);
  if (index < 0) return 0;
  RenderObject& object = RenderTable[index];
  const float hx = width / 2.0f, hy = height / 2.0f, hz = depth / 2.0f;
  const float step = static_cast<float>(TwoPi / 2.0 / rings);
  if (LockObject(index, DDLOCK_WAIT)) {
    D3DVERTEX* v = object.vertices;
    float theta = 0.0f;
    for (int j = 0; j < rings; ++j) {
      // Theta advances before use, so the first ring lies one step below the top; with four rings
      // they sit at 45, 90, 135 and 180 degrees.
      theta += step;
      const float st = std::sin(theta), ct = std::cos(theta);
      for (int k = 0; k < f; ++k) {
        const float phi = k * step;
        const float sp = std::sin(phi), cp = std::cos(phi);
        // Without wrap u falls from 1 to 0 over the full turn. With wrap it falls from 1 to -1,
        // which shows the texture twice under repeating addressing.
        const float u = wrap != 0 ? 1.0f - static_cast<float>(k) / rings : 1.0f - static_cast<float>(k) / (2 * rings);
        // The normal is the unit sphere's direction, unscaled by the half sizes, and v follows the
        // height: 0 at the top, 0.5 at the equator.
        Put(v[j * f + k], sp * st * hx, ct * hy, cp * st * hz, sp * st, ct, cp * st, u, (1.0f - ct) / 2.0f);
      }
    }
    Put(v[rings * f], 0.0f, hy, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.0f);
    Put(v[rings * f + 1], 0.0f, -hy, 0.0f, 0.0f, -1.0f, 0.0f, 0.5f, 1.0f);
    UnlockObject(index);
  }
  if (object.indices != nullptr) {
    WORD* out = object.indices;
    for (int j = 0; j + 1 < rings; ++j)
      for (int k = 0; k < 2 * rings; ++k) {
        // a lies on the upper ring and b directly below it. The repeated seam vertex keeps k + 1
        // within the same ring, so no wrap-around is needed.
        const int a = f * j + k, b = f * (j + 1) + k;
        const WORD band[6] = {static_cast<WORD>(a), static_cast<WORD>(b), static_cast<WORD>(a + 1),
                              static_cast<WORD>(a + 1), static_cast<WORD>(b), static_cast<WORD>(b + 1)};
        for (WORD w : band) *out++ = w;
      }
    const int top = rings * f, bottom = rings * f + 1, last = f * (rings - 1);
    for (int k = 0; k < 2 * rings; ++k) {
      *out++ = static_cast<WORD>(bottom);
      *out++ = static_cast<WORD>(last + k);
      *out++ = static_cast<WORD>(last + k + 1);
    }
    // Ring 0 begins at vertex 0, so k is already the vertex index.
    for (int k = 0; k < 2 * rings; ++k) {
      *out++ = static_cast<WORD>(top);
      *out++ = static_cast<WORD>(k);
      *out++ = static_cast<WORD>(k + 1);
    }
  }
  return index;
}

}  // namespace Primitive
}  // namespace zo4D
