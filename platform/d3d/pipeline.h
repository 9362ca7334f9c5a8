// pipeline.h -- vertices on their way to the rasterizer: pre-transformed ones read as they are,
// the others taken through world, view and projection, clipped and mapped into the viewport.
#pragma once

#include "d3d/fvf.h"
#include "d3d/lighting.h"

#include <vector>

namespace d3d {

// How vertices with x, y, z reach clip space, and their colours.
struct VertexProcessing {
  D3DMATRIX worldView;   // object to camera space
  D3DMATRIX projection;  // camera to clip space
  const Lighting* lighting = nullptr;  // none: the vertices keep their own colours
};

// What one draw hands the rasterizer.
struct Prepared {
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  const D3DTLVERTEX* vertices = nullptr;
  DWORD vertexCount = 0;
  const WORD* indices = nullptr;  // null: the vertices in order
  DWORD indexCount = 0;
};

class Pipeline {
 public:
  // Screen-space vertices: as they are when laid out as D3DTLVERTEX, else copied into that form.
  Prepared Transformed(const VertexStreams& v, D3DPRIMITIVETYPE type, DWORD count, const WORD* indices,
                       DWORD indexCount);
  // Vertices with x, y, z: into camera space, lit there when lighting is on, into clip space,
  // clipped to the view volume (its sides widened to a guard band the rasterizer cuts to the
  // viewport), divided by w and mapped into the viewport (depth into dvMinZ to dvMaxZ).
  // Primitives that need no clipping keep the type and indices; the others become a list of the
  // pieces that remain. Flat shading keeps each primitive's own colours on its pieces.
  Prepared Untransformed(const VertexStreams& v, D3DPRIMITIVETYPE type, DWORD count, const WORD* indices,
                         DWORD indexCount, const VertexProcessing& processing, const D3DVIEWPORT7& viewport,
                         bool flat);

  // A vertex in clip space, its colours as floats so that cuts can blend them.
  struct ClipVertex {
    float x, y, z, w;
    float diffuse[4], specular[4];  // blue, green, red, alpha: 0 to 255
    float u, v;
    unsigned outside;  // a bit per clip plane the vertex lies beyond
  };

 private:
  D3DTLVERTEX Project(const ClipVertex& c) const;
  void Polygon(const ClipVertex* const* corners, int count, const ClipVertex* flat);
  void Segment(const ClipVertex& a, const ClipVertex& b, bool flat);

  D3DVIEWPORT7 viewport_ = {};
  std::vector<ClipVertex> clip_;
  std::vector<D3DTLVERTEX> screen_;
};

}  // namespace d3d
