// gl_reference.h -- Mesa's software OpenGL (llvmpipe, through EGL without a display) as an
// independent renderer for the device's tests: the same triangles under the fixed-function state
// that matches Direct3D 7's, read back as X8R8G8B8 pixels.
//
// What differs between the two and how the mapping accounts for it:
// - Matrices: Direct3D multiplies row vectors on the left, OpenGL column vectors on the right;
//   the same sixteen floats serve both. Direct3D's camera looks along +z and its clip depth runs
//   0 to w, OpenGL's camera along -z with depth -w to w: the eye space is mirrored in z (which
//   leaves lighting's dot products alone and puts OpenGL's infinite viewer where Direct3D's is)
//   and depth is remapped after the projection.
// - Pixel centres: Direct3D 7 samples at integer coordinates, OpenGL at half-integers; the
//   OpenGL image is moved by half a pixel.
// - Light direction: Direct3D gives the way a directional light shines, OpenGL the way towards it.
// - Spot cone: Direct3D fades from the inner cone (theta) to the outer (phi) by a falloff power;
//   OpenGL has one cone with an exponent of the cosine. Only a hard cone (theta equal to phi,
//   exponent 0, cut-off phi / 2) is the same in both; Render refuses others.
// - Range: Direct3D drops a light beyond its range; OpenGL has none, so lights reach everything.
// - Specular: both use Blinn's half vector (local or infinite viewer) and light only sides that
//   face the light; OpenGL caps the power at 128 and keeps specular separate when asked.
// - Flat shading: Direct3D takes the first vertex's colour, OpenGL is asked for the same.
#pragma once

#include <d3d.h>

#include <cstdint>
#include <string>
#include <vector>

namespace glref {

// Empty when the reference renderer can run here, else why not.
std::string Unavailable();
// The OpenGL renderer's name (llvmpipe).
std::string Renderer();

struct Vertex {
  float x, y, z;
  float nx, ny, nz;
  D3DCOLOR color;  // used as the diffuse material when colorMaterial is on
};

struct Scene {
  int width = 64, height = 64;
  D3DMATRIX world, view, projection;
  bool lighting = true;
  std::vector<D3DLIGHT7> lights;  // all enabled
  D3DMATERIAL7 material = {};
  D3DCOLOR ambient = 0;
  bool specular = false;
  bool localViewer = true;
  bool normalize = false;
  bool colorMaterial = false;  // the vertex colour is the diffuse material
  bool flat = false;
  D3DCOLOR clear = 0;
};

// A triangle list drawn without culling, depth-tested; X8R8G8B8 rows from the top. Empty when the
// reference is unavailable or the scene cannot be expressed (a soft spot cone).
std::vector<uint32_t> Render(const Scene& scene, const std::vector<Vertex>& triangles);

}  // namespace glref
