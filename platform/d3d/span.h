// span.h -- what triangle setup hands the pixel pipeline: resolved states, attribute planes and
// the span functions that shade one row of a primitive.
#pragma once

#include "d3d/raster.h"

#include <cstdint>

namespace raster::detail {

// Texture addressing as the pipeline sees it: powers of two wrap with a mask.
enum class Address : uint8_t { WrapPow2, Wrap, Clamp };
// A stage argument after stage 0's rules: D3DTA_CURRENT is the diffuse colour there.
enum class Arg : uint8_t { Diffuse, Texture };
// A stage operation; D3DTOP_SELECTARG2 becomes Select of the second argument, D3DTOP_DISABLE
// Select of the diffuse colour.
enum class Op : uint8_t { Select, Modulate, Modulate2x, Add };

// Everything that decides which code a pixel runs through. Span functions specialised for a
// Config read it as constants; the general one reads it from the primitive.
struct Config {
  Format target = Format::R5G6B5;
  bool dither = false;
  bool zTest = false;
  D3DCMPFUNC zFunc = D3DCMP_ALWAYS;
  bool zWrite = false;
  bool textured = false;
  bool bilinear = false;
  Address addressU = Address::WrapPow2;
  Address addressV = Address::WrapPow2;
  bool colorKey = false;  // keyed texels drop the pixels they cover
  bool perspective = false;
  Op colorOp = Op::Select;
  Arg color1 = Arg::Diffuse;
  Arg color2 = Arg::Diffuse;
  Op alphaOp = Op::Select;
  Arg alpha1 = Arg::Diffuse;
  Arg alpha2 = Arg::Diffuse;
  bool specular = false;
  bool alphaTest = false;
  D3DCMPFUNC alphaFunc = D3DCMP_ALWAYS;
  DWORD alphaRef = 0;
  bool blend = false;
  D3DBLEND srcBlend = D3DBLEND_ONE;
  D3DBLEND destBlend = D3DBLEND_ZERO;

  bool operator==(const Config&) const = default;
};

// One render state as the queued primitives use it: the state, the memory it draws into and
// the clip rectangle (viewport, target and depth buffer intersected).
struct Shader {
  RenderState state;
  uint8_t* color = nullptr;
  int colorPitch = 0;
  Format colorFormat = Format::R5G6B5;
  uint8_t* depth = nullptr;
  int depthPitch = 0;
  int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
  const uint32_t* texels = nullptr;  // Texture::Texels for the addressing modes
  const uint8_t* keys = nullptr;     // Texture::Keys, with colour keying
  int texWidth = 0, texHeight = 0;
  bool texOpaque = false;  // every texel's alpha is 255
  Config base;             // what the state decides; each primitive adds filter, perspective and specular
};

// An attribute over the screen: value at pixel (x, y) = c + dx * x + dy * y.
struct Plane {
  double c = 0.0, dx = 0.0, dy = 0.0;
  double At(double x, double y) const { return c + dx * x + dy * y; }
};

enum class PrimKind : uint8_t { Triangle, Line, Point, Clear };

struct Prim;
// Shades pixels x0 <= x < x1 of row y, all of them inside the clip rectangle.
using SpanFn = void (*)(const Prim& prim, int y, int x0, int x1);

// Fixed-point scales of the affine steps.
constexpr int kZShift = 14;      // depth in 1/65535 units, with headroom below 2^31
constexpr int kColorShift = 16;  // colour channels 0 to 255
constexpr int kTexShift = 16;    // texel units

struct Prim {
  PrimKind kind = PrimKind::Triangle;
  const Shader* shader = nullptr;
  SpanFn span = nullptr;
  Config config;

  // Triangle: corners in 1/16 pixels sorted by y, and whether the long edge (corner 0 to 2) is
  // the left one. Line: end points in pixels. Point and clear: pixel or rectangle.
  int32_t x[3] = {}, y[3] = {};
  bool longEdgeLeft = false;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int left = 0, top = 0, right = 0, bottom = 0;

  // Attribute planes. Depth in 1/65535 units, colours 0 to 255 (blue, green, red, alpha),
  // texture coordinates in texels (already offset by half a texel when filtering bilinearly).
  // With perspective, `w` is the plane of rhw and the others are planes of value times rhw.
  Plane z, w, diffuse[4], specular[3], s, t;
  // Their steps per pixel along a row, fixed-point (the affine path).
  int32_t zStep = 0;
  int32_t diffuseStep[4] = {}, specularStep[3] = {};
  uint32_t sStep = 0, tStep = 0;

  // Clear: what and with which raw values.
  DWORD clearFlags = 0;
  uint32_t clearColor = 0;
  uint16_t clearZ = 0;
};

// The span function for a configuration: a specialised one where there is one, else the general.
SpanFn SelectSpan(const Config& config);
// Fills a row of a clear primitive.
void ClearSpan(const Prim& prim, int y, int x0, int x1);

}  // namespace raster::detail
