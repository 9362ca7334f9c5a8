// pipeline.cpp -- vertex transformation, clipping against the view volume and the viewport mapping.
#include "d3d/pipeline.h"

#include <algorithm>
#include <cmath>

namespace d3d {

namespace {

using ClipVertex = Pipeline::ClipVertex;

// The sides of the clip volume stand this many times its half-size off the centre; the
// rasterizer cuts what lies between them and the viewport.
constexpr float kGuard = 16.0f;
// Smallest w kept by clipping, so that the division in Project stays finite.
constexpr float kMinW = 1.0e-6f;
// Must match the cases of Distance, 0 to 6. Each plane also has one bit in ClipVertex::outside,
// and Polygon sizes its buffers by this count.
constexpr int kPlanes = 7;

// Signed distance to a clip plane: negative beyond it.
float Distance(const ClipVertex& c, int plane) {
  // Each distance is linear in x, y, z and w, so the crossing point on an edge follows from the
  // distances of its two ends. With w = 1, an x of 10 is 6 inside plane 4 although it is off the
  // viewport; an x of 20 is 4 beyond it.
  switch (plane) {
    case 0:
      return c.z;  // near
    case 1:
      return c.w - c.z;  // far
    case 2:
      return c.w - kMinW;  // behind the eye
    case 3:
      return kGuard * c.w + c.x;
    case 4:
      return kGuard * c.w - c.x;
    case 5:
      return kGuard * c.w + c.y;
    default:
      return kGuard * c.w - c.y;
  }
}

// Sets bit p for plane p. ANDing the bits of a primitive's corners finds a plane they all lie
// beyond; ORing them finds the planes that need cutting.
unsigned Outside(const ClipVertex& c) {
  unsigned bits = 0;
  for (int p = 0; p < kPlanes; ++p)
    if (!(Distance(c, p) >= 0.0f)) bits |= 1u << p;  // NaN counts as outside
  return bits;
}

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t) {
  auto mix = [t](float p, float q) { return p + (q - p) * t; };
  ClipVertex r;
  r.x = mix(a.x, b.x);
  r.y = mix(a.y, b.y);
  r.z = mix(a.z, b.z);
  r.w = mix(a.w, b.w);
  for (int k = 0; k < 4; ++k) {
    r.diffuse[k] = mix(a.diffuse[k], b.diffuse[k]);
    r.specular[k] = mix(a.specular[k], b.specular[k]);
  }
  r.u = mix(a.u, b.u);
  r.v = mix(a.v, b.v);
  // The bits are not worked out for a new vertex; Polygon and Segment go by Distance after this
  // point.
  r.outside = 0;
  return r;
}

void Channels(D3DCOLOR c, float* out) {
  for (int k = 0; k < 4; ++k) out[k] = float((c >> (8 * k)) & 255);
}

D3DCOLOR Pack(const float* channels) {
  D3DCOLOR c = 0;
  for (int k = 0; k < 4; ++k) {
    // Clamping before rounding keeps each channel within its 8 bits, so none spills into the next.
    const float v = std::clamp(channels[k], 0.0f, 255.0f);
    c |= D3DCOLOR(std::lround(v)) << (8 * k);
  }
  return c;
}

}  // namespace

// Takes vertices already in screen space, which are neither lit nor clipped. When they are laid
// out as D3DTLVERTEX the result points straight at the caller's memory, which must then outlive
// it; otherwise they are gathered into screen_, and the result holds until screen_ is next
// changed. Type and indices pass through in both cases.
Prepared Pipeline::Transformed(const VertexStreams& v, D3DPRIMITIVETYPE type, DWORD count,
                               const WORD* indices, DWORD indexCount) {
  if (IsTlVertex(v))
    return Prepared{type, reinterpret_cast<const D3DTLVERTEX*>(v.position.data), count, indices, indexCount};
  screen_.resize(count);
  for (DWORD i = 0; i < count; ++i) {
    D3DTLVERTEX& t = screen_[i];
    t.sx = v.Float(v.position, i, 0);
    t.sy = v.Float(v.position, i, 1);
    t.sz = v.Float(v.position, i, 2);
    t.rhw = v.Float(v.position, i, 3);
    t.color = v.Diffuse(i);
    t.specular = v.Specular(i);
    t.tu = v.U(i);
    t.tv = v.V(i);
  }
  return Prepared{type, screen_.data(), count, indices, indexCount};
}

// Divides by w and maps to the viewport. Call it only for vertices within the clip planes, where w
// is positive. With dwX 0 and width 640, x / w of -1, 0 and 1 become 0, 320 and 640; y is flipped
// because screen rows count downwards.
D3DTLVERTEX Pipeline::Project(const ClipVertex& c) const {
  const float rhw = 1.0f / c.w;
  D3DTLVERTEX t;
  t.sx = float(viewport_.dwX) + (1.0f + c.x * rhw) * float(viewport_.dwWidth) * 0.5f;
  t.sy = float(viewport_.dwY) + (1.0f - c.y * rhw) * float(viewport_.dwHeight) * 0.5f;
  t.sz = viewport_.dvMinZ + c.z * rhw * (viewport_.dvMaxZ - viewport_.dvMinZ);
  t.rhw = rhw;
  t.color = Pack(c.diffuse);
  t.specular = Pack(c.specular);
  t.tu = c.u;
  t.tv = c.v;
  return t;
}

// A triangle cut by every plane one of its corners lies beyond, then laid out as a fan, which
// keeps its winding.
void Pipeline::Polygon(const ClipVertex* const* corners, int count, const ClipVertex* flat) {
  // Cutting a convex polygon by a plane adds at most one corner, so a triangle never grows beyond
  // 3 + kPlanes.
  ClipVertex buffers[2][kPlanes + 3];
  ClipVertex* in = buffers[0];
  ClipVertex* out = buffers[1];
  unsigned any = 0;
  for (int i = 0; i < count; ++i) {
    in[i] = *corners[i];
    any |= corners[i]->outside;
  }
  int n = count;
  for (int p = 0; p < kPlanes && n >= 3; ++p) {
    // A plane that no original corner lies beyond cannot cut anything made from those corners.
    if (!(any & (1u << p))) continue;
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const ClipVertex& a = in[i];
      const ClipVertex& b = in[(i + 1) % n];
      const float da = Distance(a, p), db = Distance(b, p);
      const bool aIn = da >= 0.0f, bIn = db >= 0.0f;
      if (aIn) out[m++] = a;
      // An edge that changes sides gets a new corner on the plane: distances 3 and -1 give t = 3 /
      // 4. Walking the edges in order keeps the winding.
      if (aIn != bIn) out[m++] = Lerp(a, b, da / (da - db));
    }
    // After the swap `in` holds the newest polygon, whichever buffer that is.
    std::swap(in, out);
    n = m;
  }
  if (n < 3) return;
  for (int i = 0; i < n; ++i) {
    if (!flat) continue;
    // Done after cutting, since Lerp has mixed the colours of the new corners.
    std::copy(flat->diffuse, flat->diffuse + 4, in[i].diffuse);
    std::copy(flat->specular, flat->specular + 4, in[i].specular);
  }
  // n corners make n - 2 triangles around corner 0: five give 0 1 2, 0 2 3 and 0 3 4.
  for (int i = 1; i + 1 < n; ++i) {
    screen_.push_back(Project(in[0]));
    screen_.push_back(Project(in[i]));
    screen_.push_back(Project(in[i + 1]));
  }
}

// Narrows the visible stretch t0 to t1 of the line plane by plane and interpolates only once at
// the end, from the original ends.
void Pipeline::Segment(const ClipVertex& a, const ClipVertex& b, bool flat) {
  float t0 = 0.0f, t1 = 1.0f;
  for (int p = 0; p < kPlanes; ++p) {
    const float da = Distance(a, p), db = Distance(b, p);
    if (!(da >= 0.0f) && !(db >= 0.0f)) return;
    // A start beyond the plane moves t0 up to the crossing: distances -1 and 3 give 0.25. An end
    // beyond it moves t1 down in the same way.
    if (!(da >= 0.0f)) t0 = std::max(t0, da / (da - db));
    if (!(db >= 0.0f)) t1 = std::min(t1, da / (da - db));
    // The stretch is empty: the line passes the volume by, though no single plane has both ends
    // beyond it.
    if (t0 > t1) return;
  }
  ClipVertex from = Lerp(a, b, t0), to = Lerp(a, b, t1);
  // The first vertex gives a flat line its colour, and it stays the line's own.
  if (flat) {
    std::copy(a.diffuse, a.diffuse + 4, from.diffuse);
    std::copy(a.specular, a.specular + 4, from.specular);
  }
  screen_.push_back(Project(from));
  screen_.push_back(Project(to));
}

// Takes model-space vertices to clip space in clip_, lighting them on the way, then projects them
// into screen_. If none is outside, vertices stay one to one and the caller's type and indices
// still fit. Otherwise each primitive is cut on its own and the result is a plain list without
// indices, as cutting changes the number of vertices. The result points into screen_ and holds
// until that is next changed.
Prepared Pipeline::Untransformed(const VertexStreams& v, D3DPRIMITIVETYPE type, DWORD count,
                                 const WORD* indices, DWORD indexCount, const VertexProcessing& processing,
                                 const D3DVIEWPORT7& viewport, bool flat) {
  // Project reads viewport_, so it must be set before anything is projected.
  viewport_ = viewport;
  clip_.resize(count);
  const D3DMATRIX& m = processing.worldView;
  const D3DMATRIX& p = processing.projection;
  const NormalMatrix normals(m);
  unsigned anyOutside = 0;
  for (DWORD i = 0; i < count; ++i) {
    const float x = v.Float(v.position, i, 0), y = v.Float(v.position, i, 1), z = v.Float(v.position, i, 2);
    // The camera-space position is kept apart from the clip position because Light works in camera
    // space.
    const float ex = x * m._11 + y * m._21 + z * m._31 + m._41;
    const float ey = x * m._12 + y * m._22 + z * m._32 + m._42;
    const float ez = x * m._13 + y * m._23 + z * m._33 + m._43;
    const float ew = x * m._14 + y * m._24 + z * m._34 + m._44;
    ClipVertex& c = clip_[i];
    c.x = ex * p._11 + ey * p._21 + ez * p._31 + ew * p._41;
    c.y = ex * p._12 + ey * p._22 + ez * p._32 + ew * p._42;
    c.z = ex * p._13 + ey * p._23 + ez * p._33 + ew * p._43;
    c.w = ex * p._14 + ey * p._24 + ez * p._34 + ew * p._44;
    if (processing.lighting) {
      // A vertex without a normal takes no light from a direction: ambient and emissive only.
      Vec3 normal;
      if (v.normal.data)
        normal = normals.Apply({v.Float(v.normal, i, 0), v.Float(v.normal, i, 1), v.Float(v.normal, i, 2)});
      // Copied to locals so that their addresses can be passed. Light gets null for a missing
      // colour and falls back to the material; the default from Diffuse, opaque white, would
      // otherwise replace it.
      const D3DCOLOR diffuse = v.Diffuse(i), specular = v.Specular(i);
      processing.lighting->Light({ex, ey, ez}, normal, v.diffuse.data ? &diffuse : nullptr,
                                 v.specular.data ? &specular : nullptr, c.diffuse, c.specular);
    } else {
      Channels(v.Diffuse(i), c.diffuse);
      Channels(v.Specular(i), c.specular);
    }
    c.u = v.U(i);
    c.v = v.V(i);
    c.outside = Outside(c);
    anyOutside |= c.outside;
  }
  // Both paths below append, so vertices of the previous call must go first.
  screen_.clear();
  if (!anyOutside) {
    for (const ClipVertex& c : clip_) screen_.push_back(Project(c));
    return Prepared{type, screen_.data(), count, indices, indexCount};
  }

  const DWORD n = indices ? indexCount : count;
  auto at = [&](DWORD i) -> const ClipVertex* {
    const DWORD k = indices ? indices[i] : i;
    // An index past the vertices yields null, and the primitive using it is dropped.
    return k < count ? &clip_[k] : nullptr;
  };
  // Corners in the order the rasterizer takes them, and the vertex whose colours flat shading uses.
  auto triangle = [&](DWORD i, DWORD j, DWORD k, DWORD provoking) {
    const ClipVertex* corners[3] = {at(i), at(j), at(k)};
    const ClipVertex* source = at(provoking);
    if (!corners[0] || !corners[1] || !corners[2] || !source) return;
    // Dropped only when all three corners are beyond the same plane; corners beyond different
    // planes may still span the view.
    if (corners[0]->outside & corners[1]->outside & corners[2]->outside) return;
    Polygon(corners, 3, flat ? source : nullptr);
  };
  auto line = [&](DWORD i, DWORD j) {
    const ClipVertex *a = at(i), *b = at(j);
    if (a && b && !(a->outside & b->outside)) Segment(*a, *b, flat);
  };
  // Strips and fans come out as lists too, since their cut pieces no longer share vertices in a
  // regular way.
  D3DPRIMITIVETYPE listType = D3DPT_TRIANGLELIST;
  switch (type) {
    case D3DPT_POINTLIST:
      listType = D3DPT_POINTLIST;
      for (DWORD i = 0; i < n; ++i)
        if (const ClipVertex* c = at(i); c && !c->outside) screen_.push_back(Project(*c));
      break;
    case D3DPT_LINELIST:
      listType = D3DPT_LINELIST;
      // Testing i + 1 < n, not i < n - 1, matters for n = 0, where the unsigned subtraction would
      // wrap. An odd last vertex is left out.
      for (DWORD i = 0; i + 1 < n; i += 2) line(i, i + 1);
      break;
    case D3DPT_LINESTRIP:
      listType = D3DPT_LINELIST;
      for (DWORD i = 0; i + 1 < n; ++i) line(i, i + 1);
      break;
    case D3DPT_TRIANGLELIST:
      for (DWORD i = 0; i + 2 < n; i += 3) triangle(i, i + 1, i + 2, i);
      break;
    case D3DPT_TRIANGLESTRIP:
      // Every second triangle of a strip runs the other way, so its first two corners are swapped:
      // i = 1 gives 2, 1, 3. The flat colour still comes from vertex i.
      for (DWORD i = 0; i + 2 < n; ++i) (i & 1) ? triangle(i + 1, i, i + 2, i) : triangle(i, i + 1, i + 2, i);
      break;
    case D3DPT_TRIANGLEFAN:
      // Flat colour comes from vertex i, not from the centre, which all the triangles share.
      for (DWORD i = 1; i + 1 < n; ++i) triangle(0, i, i + 1, i);
      break;
    default:
      break;
  }
  return Prepared{listType, screen_.data(), DWORD(screen_.size()), nullptr, 0};
}

}  // namespace d3d
