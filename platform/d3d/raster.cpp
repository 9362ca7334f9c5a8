// raster.cpp -- the rasterizer: primitive assembly, triangle setup, scan conversion by Direct3D 7
// rules (pixel centres on integers, top-left fill convention) and the queue Flush runs.
#include "d3d/raster.h"

#include "d3d/span.h"
#include "d3d/workers.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace raster {

// ShaderFor reuses the newest shader when this returns true, so a field that influences drawing
// must be compared here; otherwise draws that differ only in it would share one setup. Of the
// viewport, only the rectangle takes part.
bool RenderState::operator==(const RenderState& o) const {
  return zEnable == o.zEnable && zWriteEnable == o.zWriteEnable && zFunc == o.zFunc &&
         fillMode == o.fillMode && shadeMode == o.shadeMode && cullMode == o.cullMode &&
         alphaBlendEnable == o.alphaBlendEnable && srcBlend == o.srcBlend && destBlend == o.destBlend &&
         alphaTestEnable == o.alphaTestEnable && alphaFunc == o.alphaFunc && alphaRef == o.alphaRef &&
         ditherEnable == o.ditherEnable && specularEnable == o.specularEnable &&
         texturePerspective == o.texturePerspective && colorKeyEnable == o.colorKeyEnable && stage0 == o.stage0 &&
         viewport.dwX == o.viewport.dwX &&
         viewport.dwY == o.viewport.dwY && viewport.dwWidth == o.viewport.dwWidth &&
         viewport.dwHeight == o.viewport.dwHeight;
}

namespace detail {
namespace {

constexpr int kSub = 16;            // sub-pixel positions per pixel
// Scaled by kSub, a coordinate stays within 2^24 and a difference within 2^25, so coordinates fit
// int32_t and the products in the area and edge formulas fit int64_t.
constexpr double kGuard = 1 << 20;  // farthest corner drawn, in pixels
constexpr size_t kQueueLimit = 8192;
// With more bands than threads, a thread that finishes sparse rows early can take another band.
constexpr int kBandsPerThread = 4;

// The CPUs this process may run on (its affinity), at least one.
int UsableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  // hardware_concurrency may return 0 when the count is unknown, hence the lower bound.
  return int(std::max(1u, std::thread::hardware_concurrency()));
}

// C++ division truncates towards zero, so an inexact quotient of operands with opposite signs is
// lowered by one: -7 / 2 gives -3, corrected to -4. CeilDiv negates twice to round up with the
// same code, so -7 and 2 give -3 there.
int64_t FloorDiv(int64_t n, int64_t d) {
  int64_t q = n / d;
  return (n % d != 0 && ((n < 0) != (d < 0))) ? q - 1 : q;
}
int64_t CeilDiv(int64_t n, int64_t d) {
  return -FloorDiv(-n, d);
}

// A triangle edge walked down the rows: at each row, the first column whose
// centre is not left of the edge, exactly (x = q with the numerator q * d - e, 0 <= e < d).
struct Edge {
  int64_t q = 0, e = 0, d = 1, stepQ = 0, stepR = 0;

  // Needs yb > ya, so that d is positive. An edge from (0, 0) to (16, 48) in sub-pixels, one pixel
  // across in three rows, has d = 768; at row 1, n = 256, which gives q = 1 and e = 512, with
  // stepQ = 0 and stepR = 256 for later rows.
  void Start(int32_t xa, int32_t ya, int32_t xb, int32_t yb, int row) {
    const int64_t dy = yb - ya, dx = xb - xa;
    d = dy * kSub;
    const int64_t n = int64_t(xa) * dy + (int64_t(row) * kSub - ya) * dx;
    q = CeilDiv(n, d);
    e = q * d - n;
    const int64_t s = kSub * dx;
    stepQ = FloorDiv(s, d);
    stepR = s - stepQ * d;
  }
  // Moves to the next row with additions only and without rounding drift. As 0 <= stepR < d, e can
  // fall below zero by less than d, so one correction restores 0 <= e < d.
  void Step() {
    q += stepQ;
    e -= stepR;
    if (e < 0) {
      e += d;
      ++q;
    }
  }
};

// Rows top <= y < bottom of a triangle.
void ScanTriangle(const Prim& p, int top, int bottom) {
  const Shader& sh = *p.shader;
  // Rounding both ends up includes a row centre lying exactly on the top corner and leaves out one
  // on the bottom corner. Corners at y = 8 and y = 32 sub-pixels cover row 1 only. The edges start
  // directly at the first row of the band, so a band needs nothing from the one above.
  int y = int(std::max<int64_t>({CeilDiv(p.y[0], kSub), sh.clipTop, top}));
  const int middle = int(CeilDiv(p.y[1], kSub));
  const int end = int(std::min<int64_t>({CeilDiv(p.y[2], kSub), sh.clipBottom, bottom}));
  // This return also keeps flat edges out of Edge::Start: a remaining row lies between the rounded
  // ends of whichever edge is started, so that edge has a height above zero.
  if (y >= end) return;
  Edge longEdge, shortEdge;
  longEdge.Start(p.x[0], p.y[0], p.x[2], p.y[2], y);
  bool upper = y < middle;
  if (upper)
    shortEdge.Start(p.x[0], p.y[0], p.x[1], p.y[1], y);
  else
    shortEdge.Start(p.x[1], p.y[1], p.x[2], p.y[2], y);
  for (; y < end; ++y) {
    if (upper && y >= middle) {
      upper = false;
      shortEdge.Start(p.x[1], p.y[1], p.x[2], p.y[2], y);
    }
    // The left column is drawn and the right one is not. Two triangles sharing an edge compute the
    // same column for it, so a pixel on the seam belongs to exactly one of them.
    const int64_t l = p.longEdgeLeft ? longEdge.q : shortEdge.q;
    const int64_t r = p.longEdgeLeft ? shortEdge.q : longEdge.q;
    const int x0 = int(std::max<int64_t>(l, sh.clipLeft));
    const int x1 = int(std::min<int64_t>(r, sh.clipRight));
    if (x0 < x1) p.span(p, y, x0, x1);
    longEdge.Step();
    shortEdge.Step();
  }
}

// Halves go up for negative values too: -1.5 becomes -1, where std::lround would give -2. Pixel
// spacing thus stays even across zero.
int Round(float v) {
  return int(std::floor(v + 0.5f));
}

// One pixel per step along the major axis, at the pixel whose centre is nearest the line; both
// end pixels are drawn. Only rows top <= y < bottom.
void ScanLine(const Prim& p, int top, int bottom) {
  const Shader& sh = *p.shader;
  const int rowFrom = std::max(sh.clipTop, top), rowEnd = std::min(sh.clipBottom, bottom);
  float x0 = p.x0, y0 = p.y0, x1 = p.x1, y1 = p.y1;
  const bool xMajor = std::fabs(x1 - x0) >= std::fabs(y1 - y0);
  // Only the walking direction changes here. The attributes come from planes over screen
  // positions, so swapping the ends does not swap the colours or depths.
  if (xMajor ? x1 < x0 : y1 < y0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  if (xMajor) {
    // Equal x on this branch means both ends coincide, and the line shrinks to a single pixel. The
    // other branch needs no such test, since there the y distance is strictly the larger one.
    const float slope = x1 != x0 ? (y1 - y0) / (x1 - x0) : 0.0f;
    const int from = std::max(Round(x0), sh.clipLeft), to = std::min(Round(x1), sh.clipRight - 1);
    for (int x = from; x <= to; ++x) {
      // Computed from the line's start for each column instead of accumulated, so that bands
      // walking the same line agree on the row and each draws just the pixels in its own rows.
      const int y = Round(y0 + (float(x) - x0) * slope);
      if (y >= rowFrom && y < rowEnd) p.span(p, y, x, x + 1);
    }
  } else {
    const float slope = (x1 - x0) / (y1 - y0);
    const int from = std::max(Round(y0), rowFrom);
    const int to = std::min(Round(y1), rowEnd - 1);
    for (int y = from; y <= to; ++y) {
      const int x = Round(x0 + (float(y) - y0) * slope);
      if (x >= sh.clipLeft && x < sh.clipRight) p.span(p, y, x, x + 1);
    }
  }
}

// The part of a primitive in rows top <= y < bottom.
void Rasterize(const Prim& p, int top, int bottom) {
  const Shader& sh = *p.shader;
  switch (p.kind) {
    case PrimKind::Triangle:
      ScanTriangle(p, top, bottom);
      break;
    case PrimKind::Line:
      ScanLine(p, top, bottom);
      break;
    case PrimKind::Point: {
      const int x = Round(p.x0), y = Round(p.y0);
      if (x >= sh.clipLeft && x < sh.clipRight && y >= sh.clipTop && y < sh.clipBottom && y >= top && y < bottom)
        p.span(p, y, x, x + 1);
      break;
    }
    case PrimKind::Clear:
      // Columns need no clipping here, because Rasterizer::Clear has already cut the rectangle to
      // the clip area.
      for (int y = std::max(p.top, top); y < std::min(p.bottom, bottom); ++y) p.span(p, y, p.left, p.right);
      break;
  }
}

// --- States -----------------------------------------------------------------------------------

D3DCMPFUNC CmpOr(D3DCMPFUNC f, D3DCMPFUNC otherwise) {
  // Replaces values outside the enumeration, so that later code meets only the eight defined
  // comparisons.
  return f >= D3DCMP_NEVER && f <= D3DCMP_ALWAYS ? f : otherwise;
}

// Whatever does not select the texture reads the diffuse colour. For stage 0 this covers
// D3DTA_CURRENT as well, which equals diffuse in the first stage.
Arg ArgFrom(DWORD a) {
  return (a & D3DTA_SELECTMASK) == D3DTA_TEXTURE ? Arg::Texture : Arg::Diffuse;
}

// A stage operation in canonical form: Select reads its first argument, commutative operations
// take the texture first.
void ResolveOp(D3DTEXTUREOP op, DWORD arg1, DWORD arg2, Op& out, Arg& a1, Arg& a2) {
  // Reducing equivalent settings to one form leaves fewer distinct configurations for SelectSpan.
  // Modulating diffuse by texture, for example, comes out as texture by diffuse.
  a1 = ArgFrom(arg1);
  a2 = ArgFrom(arg2);
  switch (op) {
    case D3DTOP_DISABLE:
      out = Op::Select;
      a1 = Arg::Diffuse;
      break;
    case D3DTOP_SELECTARG1:
      out = Op::Select;
      break;
    case D3DTOP_SELECTARG2:
      out = Op::Select;
      a1 = a2;
      break;
    case D3DTOP_MODULATE2X:
      out = Op::Modulate2x;
      break;
    case D3DTOP_ADD:
      out = Op::Add;
      break;
    case D3DTOP_MODULATE:
    default:
      out = Op::Modulate;
      break;
  }
  // An unused second argument must not still name the texture, or BaseConfig would treat the
  // primitive as textured.
  if (out == Op::Select) a2 = a1;
  if (out != Op::Select && a1 == Arg::Diffuse && a2 == Arg::Texture) std::swap(a1, a2);
}

// The accepted range ends before the two BOTH... factors, so BaseConfig has to translate those
// before calling this for the source.
D3DBLEND BlendOr(D3DBLEND b, D3DBLEND otherwise) {
  return b >= D3DBLEND_ZERO && b <= D3DBLEND_SRCALPHASAT ? b : otherwise;
}

// Derives what depends on the state and target alone. SetUp copies the result for each primitive
// and adds what depends on its corners. Settings without effect are folded to neutral values, so
// that equal behaviour gives equal configurations.
Config BaseConfig(const RenderState& s, Format target, bool hasDepth) {
  Config c;
  c.target = target;
  c.dither = s.ditherEnable && target != Format::X8R8G8B8;
  const bool z = hasDepth && s.zEnable != D3DZB_FALSE;
  c.zFunc = CmpOr(s.zFunc, D3DCMP_LESSEQUAL);
  // A comparison that always passes needs no test, but depth is still written if zWriteEnable asks
  // for it.
  c.zTest = z && c.zFunc != D3DCMP_ALWAYS;
  if (!c.zTest) c.zFunc = D3DCMP_ALWAYS;
  c.zWrite = z && s.zWriteEnable;

  const TextureStage& t = s.stage0;
  ResolveOp(t.colorOp, t.colorArg1, t.colorArg2, c.colorOp, c.color1, c.color2);
  // Disabling the colour operation ends the stage, so alpha passes through too, whatever alphaOp
  // says.
  if (t.colorOp == D3DTOP_DISABLE)
    ResolveOp(D3DTOP_DISABLE, 0, 0, c.alphaOp, c.alpha1, c.alpha2);
  else
    ResolveOp(t.alphaOp, t.alphaArg1, t.alphaArg2, c.alphaOp, c.alpha1, c.alpha2);
  // A stage without a texture passes the diffuse colour and alpha on, whatever it reads.
  if (!t.texture) {
    // Colour and alpha are checked separately: one may read the missing texture while the other
    // does not and keeps its operation.
    if (c.color1 == Arg::Texture || c.color2 == Arg::Texture) {
      c.colorOp = Op::Select;
      c.color1 = c.color2 = Arg::Diffuse;
    }
    if (c.alpha1 == Arg::Texture || c.alpha2 == Arg::Texture) {
      c.alphaOp = Op::Select;
      c.alpha1 = c.alpha2 = Arg::Diffuse;
    }
  }
  c.textured = c.color1 == Arg::Texture || c.color2 == Arg::Texture || c.alpha1 == Arg::Texture ||
               c.alpha2 == Arg::Texture;

  if (s.alphaTestEnable) {
    c.alphaFunc = CmpOr(s.alphaFunc, D3DCMP_ALWAYS);
    c.alphaRef = s.alphaRef & 255;
    c.alphaTest = c.alphaFunc != D3DCMP_ALWAYS;
  }
  if (!c.alphaTest) {
    c.alphaFunc = D3DCMP_ALWAYS;
    c.alphaRef = 0;
  }

  if (s.alphaBlendEnable) {
    D3DBLEND src = s.srcBlend, dst = BlendOr(s.destBlend, D3DBLEND_ZERO);
    // These source values set both factors and override destBlend.
    if (src == D3DBLEND_BOTHSRCALPHA) {
      src = D3DBLEND_SRCALPHA;
      dst = D3DBLEND_INVSRCALPHA;
    } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
      src = D3DBLEND_INVSRCALPHA;
      dst = D3DBLEND_SRCALPHA;
    }
    c.srcBlend = BlendOr(src, D3DBLEND_ONE);
    c.destBlend = dst;
    // One times the source plus zero times the destination is the source itself, so this pair is
    // drawn as unblended.
    c.blend = !(c.srcBlend == D3DBLEND_ONE && c.destBlend == D3DBLEND_ZERO);
  }
  if (!c.blend) {
    c.srcBlend = D3DBLEND_ONE;
    c.destBlend = D3DBLEND_ZERO;
  }
  return c;
}

// What the texture argument reads when stage 0's texture cannot be sampled.
const Texture& WhiteTexture() {
  // A function-local static is built once, even with concurrent first calls, and lives until the
  // program ends, so shaders can hold pointers into it. Modulating by white leaves the diffuse
  // colour as it is.
  static const Texture white = [] {
    Texture t;
    const uint32_t texel = 0xFFFFFFFF;
    t.Load(&texel, 4, 1, 1, Format::A8R8G8B8);
    for (bool u : {false, true})
      for (bool v : {false, true}) t.Texels(u, v);
    return t;
  }();
  return white;
}

// Clearing the lowest set bit leaves zero only for a single bit: 64 & 63 is 0, while 48 & 47 is
// 32. Zero itself passes too.
bool IsPow2(int v) {
  return (v & (v - 1)) == 0;
}

// Converts to fixed point modulo 2^32, so a negative step becomes a large unsigned one that moves
// backwards when added: -0.5 at scale 65536 gives 0xFFFF8000. The limits keep the conversion to
// int64_t defined; NaN fails the first comparison and takes the lower limit.
uint32_t Modular(double v, double scale) {
  double f = v * scale;
  f = f >= -4.0e18 ? f : -4.0e18;
  f = f <= 4.0e18 ? f : 4.0e18;
  return uint32_t(uint64_t(int64_t(f)));
}

// Written so that NaN fails the first comparison and yields lo.
double Clamped(double v, double lo, double hi) {
  return v >= lo ? (v <= hi ? v : hi) : lo;
}
double Finite(double v) {
  return std::isfinite(v) ? v : 0.0;
}

// Keeps the high bits of each channel. 0xFF8040 becomes 0xFC08 in R5G6B5 and 0x7E08 in X1R5G5B5;
// 32-bit targets lose the alpha byte.
uint32_t PackColor(D3DCOLOR c, Format f) {
  const uint32_t r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
  switch (f) {
    case Format::R5G6B5:
      return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    case Format::X1R5G5B5:
      return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    default:
      return c & 0xFFFFFF;
  }
}

}  // namespace
}  // namespace detail

using namespace detail;

Rasterizer::Rasterizer() : workers_(std::make_unique<Workers>(1)) {}
// Defined here, where workers.h has made Workers a complete type, as unique_ptr requires for
// deleting it. Primitives still queued are not drawn on destruction.
Rasterizer::~Rasterizer() = default;

void Rasterizer::SetThreads(int count) {
  Flush();
  // Zero or less asks for one thread per usable CPU. The pool is rebuilt only when the count
  // really changes.
  if (count <= 0) count = UsableCpus();
  count = std::min(count, 64);
  if (count != workers_->Count()) workers_ = std::make_unique<Workers>(count);
}

int Rasterizer::Threads() const {
  return workers_->Count();
}

bool Rasterizer::SetTarget(const ColorBuffer& color, const DepthBuffer* depth) {
  // Queued primitives refer to the old buffers through their shaders, so they must be drawn before
  // the target changes.
  Flush();
  const bool colorOk = color.bits && color.width > 0 && color.height > 0 && color.width <= 8192 &&
                       color.height <= 8192 &&
                       (color.format == Format::R5G6B5 || color.format == Format::X1R5G5B5 ||
                        color.format == Format::X8R8G8B8);
  const int bpp = colorOk ? BytesPerPixel(color.format) : 1;
  // Rows must hold the full width, and both pitch and address must be multiples of the pixel size,
  // so that each pixel can be accessed as an aligned 16 or 32-bit value. Negative pitches fail the
  // width test.
  const bool colorLaidOut = colorOk && color.pitch >= color.width * bpp && color.pitch % bpp == 0 &&
                            reinterpret_cast<uintptr_t>(color.bits) % bpp == 0;
  const bool depthOk =
      !depth || (depth->bits && depth->width > 0 && depth->height > 0 && depth->pitch >= depth->width * 2 &&
                 depth->pitch % 2 == 0 && reinterpret_cast<uintptr_t>(depth->bits) % 2 == 0);
  if (!colorLaidOut || !depthOk) {
    // With null bits ShaderFor returns null, and Draw and Clear then do nothing until a valid
    // target is set.
    color_ = ColorBuffer{};
    hasDepth_ = false;
    return false;
  }
  color_ = color;
  hasDepth_ = depth != nullptr;
  depth_ = depth ? *depth : DepthBuffer{};
  return true;
}

const Shader* Rasterizer::ShaderFor(const RenderState& state) {
  if (!color_.bits) return nullptr;
  // Only the newest shader is compared, which catches runs of draws with one state; alternating
  // between two states builds a new shader each time. Each shader has its own allocation, so
  // growth of the vector does not move it.
  if (!shaders_.empty() && shaders_.back()->state == state) return shaders_.back().get();
  auto sh = std::make_unique<Shader>();
  sh->state = state;
  sh->color = static_cast<uint8_t*>(color_.bits);
  sh->colorPitch = color_.pitch;
  sh->colorFormat = color_.format;
  sh->depth = hasDepth_ ? static_cast<uint8_t*>(depth_.bits) : nullptr;
  sh->depthPitch = depth_.pitch;
  // Summed in 64 bits because two DWORDs may overflow 32. A viewport from 600 with width 100 on a
  // 640-pixel target ends at 640; a smaller depth buffer narrows it further.
  int64_t right = std::min<int64_t>(int64_t(state.viewport.dwX) + state.viewport.dwWidth, color_.width);
  int64_t bottom = std::min<int64_t>(int64_t(state.viewport.dwY) + state.viewport.dwHeight, color_.height);
  if (hasDepth_) {
    right = std::min<int64_t>(right, depth_.width);
    bottom = std::min<int64_t>(bottom, depth_.height);
  }
  // Limiting the start to the end turns a viewport wholly outside the target into an empty range.
  sh->clipLeft = int(std::min<int64_t>(state.viewport.dwX, right));
  sh->clipTop = int(std::min<int64_t>(state.viewport.dwY, bottom));
  sh->clipRight = int(right);
  sh->clipBottom = int(bottom);
  sh->base = BaseConfig(state, color_.format, hasDepth_);
  if (sh->base.textured) {
    const TextureStage& t = state.stage0;
    // A texture object without any size is sampled as white. A null texture does not get this far
    // as textured, since BaseConfig switches it to diffuse.
    const Texture* tex = t.texture && t.texture->Width() > 0 ? t.texture : &WhiteTexture();
    const bool clampU = t.addressU == D3DTADDRESS_CLAMP, clampV = t.addressV == D3DTADDRESS_CLAMP;
    sh->base.colorKey = state.colorKeyEnable && tex->Keyed();
    sh->texels = tex->Texels(clampU, clampV, sh->base.colorKey);
    if (sh->base.colorKey) sh->keys = tex->Keys(clampU, clampV);
    sh->texWidth = tex->Width();
    sh->texHeight = tex->Height();
    sh->texOpaque = tex->Opaque() && !sh->base.colorKey;
    // Power-of-two sizes divide 2^32, so a fixed-point coordinate can overflow and still wrap to
    // the right texel. SetUp relies on this distinction.
    sh->base.addressU = clampU ? Address::Clamp : IsPow2(tex->Width()) ? Address::WrapPow2 : Address::Wrap;
    sh->base.addressV = clampV ? Address::Clamp : IsPow2(tex->Height()) ? Address::WrapPow2 : Address::Wrap;
  }
  shaders_.push_back(std::move(sh));
  return shaders_.back().get();
}

void Rasterizer::Queue(const Prim& prim) {
  prims_.push_back(prim);
  if (prims_.size() >= kQueueLimit) Flush();
}

void Rasterizer::Clear(DWORD flags, DWORD rectCount, const D3DRECT* rects, const D3DVIEWPORT7& viewport,
                       D3DCOLOR color, float z) {
  // A default state suffices, as clearing needs only the clip rectangle and buffers from the
  // shader.
  RenderState s;
  s.viewport = viewport;
  const Shader* sh = ShaderFor(s);
  if (!sh || !(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER))) return;
  Prim p;
  p.kind = PrimKind::Clear;
  p.shader = sh;
  p.span = ClearSpan;
  p.clearFlags = flags;
  p.clearColor = PackColor(color, color_.format);
  // Maps 0 to 1 onto the full 16-bit range, with halves rounded up: 0.5 becomes 32768. NaN and
  // infinity are cleared as 0.
  p.clearZ = uint16_t(std::lround(Clamped(Finite(z), 0.0, 1.0) * 65535.0));
  const D3DRECT whole = {{sh->clipLeft}, {sh->clipTop}, {sh->clipRight}, {sh->clipBottom}};
  // A null pointer means the whole viewport, whatever the count says. The loop below then runs
  // once with `whole`.
  if (!rects) rectCount = 0;
  for (DWORD i = 0; i < std::max<DWORD>(rectCount, 1); ++i) {
    const D3DRECT& r = rectCount ? rects[i] : whole;
    p.left = std::max<LONG>(r.x1, sh->clipLeft);
    p.top = std::max<LONG>(r.y1, sh->clipTop);
    p.right = std::min<LONG>(r.x2, sh->clipRight);
    p.bottom = std::min<LONG>(r.y2, sh->clipBottom);
    if (p.left < p.right && p.top < p.bottom) Queue(p);
  }
}

namespace {

// The attributes of one corner, in the units of the planes.
struct Corner {
  double x, y, z, w, diffuse[4], specular[3], s, t;
};

// Planes through the corners: three span a triangle; two a line, along whose major axis the
// values change; one a point.
struct Fitter {
  int count;
  double x0, y0, ex1, ey1, ex2, ey2, inv = 0.0;
  bool xMajor = true;

  Fitter(const Corner* k, int n) : count(n), x0(k[0].x), y0(k[0].y) {
    ex1 = n > 1 ? k[1].x - x0 : 0.0;
    ey1 = n > 1 ? k[1].y - y0 : 0.0;
    ex2 = n > 2 ? k[2].x - x0 : 0.0;
    ey2 = n > 2 ? k[2].y - y0 : 0.0;
    // The divisor is twice the signed area. Triangle rejects zero area on the same snapped
    // positions before calling SetUp, so it cannot be zero here.
    if (n == 3) inv = 1.0 / (ex1 * ey2 - ex2 * ey1);
    if (n == 2) {
      xMajor = std::fabs(ex1) >= std::fabs(ey1);
      const double run = xMajor ? ex1 : ey1;
      // Coincident ends give a slope of zero, and the line takes the first corner's values.
      inv = run != 0.0 ? 1.0 / run : 0.0;
    }
  }
  // From the values at the corners.
  Plane Fit(const double* a) const {
    // Solves for value = c + dx * x + dy * y. Corners (0, 0), (4, 0) and (0, 2) with values 10, 30
    // and 20 give inv = 1/8, dx = 5, dy = 5 and c = 10.
    Plane p;
    if (count == 3) {
      const double d1 = a[1] - a[0], d2 = a[2] - a[0];
      p.dx = (d1 * ey2 - d2 * ey1) * inv;
      p.dy = (d2 * ex1 - d1 * ex2) * inv;
    } else if (count == 2) {
      (xMajor ? p.dx : p.dy) = (a[1] - a[0]) * inv;
    }
    p.c = a[0] - p.dx * x0 - p.dy * y0;
    return p;
  }
};

// Lowest byte first: blue, green, red, alpha. With n = 3 alpha is left out.
void Channels(D3DCOLOR c, double* out, int n) {
  for (int ch = 0; ch < n; ++ch) out[ch] = double((c >> (8 * ch)) & 255);
}

// Sets a primitive up over `count` corners (positions xs, ys): its configuration, filter and path,
// and the planes and steps of its attributes.
void SetUp(Prim& p, const Shader& sh, const D3DTLVERTEX* const* v, int count, const D3DTLVERTEX& flat,
           const double* xs, const double* ys) {
  const RenderState& st = sh.state;
  Config& c = p.config;
  c = sh.base;
  const bool flatShade = st.shadeMode == D3DSHADE_FLAT;
  Corner k[3];
  bool rhwUsable = true, rhwEqual = true, specular = false;
  for (int i = 0; i < count; ++i) {
    const D3DTLVERTEX& src = *v[i];
    const D3DTLVERTEX& colors = flatShade ? flat : src;
    k[i].x = xs[i];
    k[i].y = ys[i];
    k[i].z = Clamped(Finite(src.sz), 0.0, 1.0) * 65535.0;
    k[i].w = src.rhw;
    rhwUsable = rhwUsable && std::isfinite(src.rhw) && src.rhw > 0.0f;
    rhwEqual = rhwEqual && src.rhw == v[0]->rhw;
    Channels(colors.color, k[i].diffuse, 4);
    Channels(colors.specular, k[i].specular, 3);
    // Specular that is black at all corners adds nothing, so the cheaper path without it is
    // chosen. The alpha byte does not count as colour.
    specular = specular || (colors.specular & 0xFFFFFF) != 0;
    k[i].s = Finite(src.tu) * sh.texWidth;
    k[i].t = Finite(src.tv) * sh.texHeight;
  }
  c.specular = st.specularEnable && specular;
  // With equal rhw at all corners, plain linear interpolation is already exact and the division
  // per pixel can be saved.
  c.perspective = st.texturePerspective && rhwUsable && !rhwEqual;
  const Fitter fitter(k, count);
  auto fit = [&](auto value) {
    double a[3] = {};
    for (int i = 0; i < count; ++i) a[i] = value(k[i]);
    return fitter.Fit(a);
  };

  if (c.textured) {
    // Magnified or minified by the texels a pixel step crosses.
    const Plane s = fit([](const Corner&q) { return q.s; }), t = fit([](const Corner&q) { return q.t; });
    // This is a squared length, so comparing it with 1 needs no square root. 64 texels across 32
    // pixels give 2 texels per step and rho = 4, which selects the minification filter.
    const double rho = std::max(s.dx * s.dx + t.dx * t.dx, s.dy * s.dy + t.dy * t.dy);
    const TextureStage& ts = st.stage0;
    c.bilinear = rho > 1.0 ? (ts.minFilter == D3DTFN_LINEAR || ts.minFilter == D3DTFN_ANISOTROPIC)
                           : (ts.magFilter >= D3DTFG_LINEAR && ts.magFilter <= D3DTFG_ANISOTROPIC);
    // Bilinear filtering blends between texel centres, which lie at halves. Shifting by half a
    // texel puts them on whole numbers, so the fraction becomes the blend weight.
    const double half = c.bilinear ? 0.5 : 0.0;
    bool affineSafe = true;
    for (int axis = 0; axis < 2; ++axis) {
      const Address address = axis == 0 ? c.addressU : c.addressV;
      const double size = axis == 0 ? sh.texWidth : sh.texHeight;
      auto coord = [axis](Corner& q) -> double& { return axis == 0 ? q.s : q.t; };
      double lo = coord(k[0]) - half;
      for (int i = 0; i < count; ++i) {
        coord(k[i]) -= half;
        lo = std::min(lo, coord(k[i]));
      }
      // Wrapping repeats: move the corners by whole textures next to the origin.
      const double shift = address == Address::Clamp ? 0.0 : std::floor(lo / size) * size;
      // With size 64, corners at 130 and 200 shift by 128 to 2 and 72: the same texels, but small
      // numbers. All corners must move by the same amount, or the gradient would change.
      for (int i = 0; i < count; ++i) {
        coord(k[i]) -= shift;
        affineSafe = affineSafe && (address == Address::WrapPow2 || std::fabs(coord(k[i])) < 16384.0);
      }
    }
    // Coordinates too large for affine stepping take the perspective path instead. If rhw is
    // unusable, w = 1 everywhere makes its division change nothing.
    if (!affineSafe && !c.perspective) {
      c.perspective = true;
      if (!rhwUsable)
        for (auto& corner : k) corner.w = 1.0;
    }
  } else {
    // Addressing means nothing without a texture; one fixed value avoids needless variants.
    c.addressU = c.addressV = Address::WrapPow2;
  }
  // Must follow the last change to c, since the span function is chosen from the finished
  // configuration.
  p.span = SelectSpan(c);

  // Attributes times w are linear on the screen, the attributes themselves are not. With s = 0 and
  // 64 and w = 1 and 0.5, the middle has s * w = 16 and w = 0.75, so s is 21.3 and not 32. Depth
  // is left alone, being linear on the screen already.
  if (c.perspective) {
    for (int i = 0; i < count; ++i) {
      for (double& d : k[i].diffuse) d *= k[i].w;
      for (double& d : k[i].specular) d *= k[i].w;
      k[i].s *= k[i].w;
      k[i].t *= k[i].w;
    }
  }
  p.z = fit([](const Corner& q) { return q.z; });
  p.w = fit([](const Corner& q) { return q.w; });
  p.s = fit([](const Corner& q) { return q.s; });
  p.t = fit([](const Corner& q) { return q.t; });
  for (int ch = 0; ch < 4; ++ch) p.diffuse[ch] = fit([ch](const Corner& q) { return q.diffuse[ch]; });
  for (int ch = 0; ch < 3; ++ch) p.specular[ch] = fit([ch](const Corner& q) { return q.specular[ch]; });

  // Steps are for one pixel to the right, in the fixed-point scale of each attribute. Modular lets
  // falling values use the same addition as rising ones.
  p.zStep = int32_t(Modular(p.z.dx, 1 << kZShift));
  for (int ch = 0; ch < 4; ++ch) p.diffuseStep[ch] = int32_t(Modular(p.diffuse[ch].dx, 1 << kColorShift));
  for (int ch = 0; ch < 3; ++ch) p.specularStep[ch] = int32_t(Modular(p.specular[ch].dx, 1 << kColorShift));
  p.sStep = Modular(p.s.dx, 1 << kTexShift);
  p.tStep = Modular(p.t.dx, 1 << kTexShift);
}

// NaN fails both comparisons, so this rejects it along with infinities and far corners, and the
// conversions to integers stay in range.
bool InGuard(const D3DTLVERTEX& v) {
  return std::fabs(v.sx) <= kGuard && std::fabs(v.sy) <= kGuard;
}

}  // namespace

void Rasterizer::Triangle(const Shader& sh, const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c,
                          const D3DTLVERTEX& flat) {
  const D3DTLVERTEX* v[3] = {&a, &b, &c};
  int32_t sx[3], sy[3];
  double xs[3], ys[3];
  for (int i = 0; i < 3; ++i) {
    if (!InGuard(*v[i])) return;
    // Snaps to sixteenths: 10.3 becomes 165, or 10.3125. The planes are fitted to these snapped
    // positions, so that attributes and covered pixels agree.
    sx[i] = int32_t(std::lrint(double(v[i]->sx) * kSub));
    sy[i] = int32_t(std::lrint(double(v[i]->sy) * kSub));
    xs[i] = double(sx[i]) / kSub;
    ys[i] = double(sy[i]) / kSub;
  }
  // Positive: clockwise on the screen (y grows downwards).
  const int64_t area = int64_t(sx[1] - sx[0]) * (sy[2] - sy[0]) - int64_t(sx[2] - sx[0]) * (sy[1] - sy[0]);
  if (area == 0) return;
  const D3DCULL cull = sh.state.cullMode;
  // Any cull mode other than none and clockwise drops counter-clockwise triangles.
  if ((cull == D3DCULL_CW && area > 0) || (cull != D3DCULL_NONE && cull != D3DCULL_CW && area < 0)) return;

  Prim p;
  p.shader = &sh;
  SetUp(p, sh, v, 3, flat, xs, ys);

  // Outlines and corners reuse the planes of the whole triangle, so their colours and depths match
  // the filled form. In point mode each pass draws only the start of its edge, which gives every
  // corner once.
  if (sh.state.fillMode == D3DFILL_WIREFRAME || sh.state.fillMode == D3DFILL_POINT) {
    for (int i = 0; i < 3; ++i) {
      Prim q = p;
      q.x0 = float(xs[i]);
      q.y0 = float(ys[i]);
      q.x1 = float(xs[(i + 1) % 3]);
      q.y1 = float(ys[(i + 1) % 3]);
      q.kind = sh.state.fillMode == D3DFILL_POINT ? PrimKind::Point : PrimKind::Line;
      Queue(q);
    }
    return;
  }

  int order[3] = {0, 1, 2};
  // Breaking ties by index gives std::sort the strict ordering it needs and a repeatable result
  // for level corners.
  std::sort(order, order + 3, [&](int i, int j) { return sy[i] < sy[j] || (sy[i] == sy[j] && i < j); });
  for (int i = 0; i < 3; ++i) {
    p.x[i] = sx[order[i]];
    p.y[i] = sy[order[i]];
  }
  // The middle corner right of the long edge makes the long edge the left one.
  const int64_t side =
      int64_t(p.x[2] - p.x[0]) * (p.y[1] - p.y[0]) - int64_t(p.x[1] - p.x[0]) * (p.y[2] - p.y[0]);
  // Corners (0, 0), (32, 16) and (0, 32), sorted by y, give side = -1024: the middle corner is on
  // the right and the long edge on the left.
  p.longEdgeLeft = side < 0;
  Queue(p);
}

void Rasterizer::Line(const Shader& sh, const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& flat) {
  if (!InGuard(a) || !InGuard(b)) return;
  const D3DTLVERTEX* v[2] = {&a, &b};
  // Lines keep their exact float positions, as ScanLine rounds to whole pixels by itself.
  const double xs[2] = {a.sx, b.sx}, ys[2] = {a.sy, b.sy};
  Prim p;
  p.shader = &sh;
  p.kind = PrimKind::Line;
  SetUp(p, sh, v, 2, flat, xs, ys);
  p.x0 = a.sx;
  p.y0 = a.sy;
  p.x1 = b.sx;
  p.y1 = b.sy;
  Queue(p);
}

void Rasterizer::Point(const Shader& sh, const D3DTLVERTEX& a) {
  if (!InGuard(a)) return;
  const D3DTLVERTEX* v[1] = {&a};
  const double xs[1] = {a.sx}, ys[1] = {a.sy};
  Prim p;
  p.shader = &sh;
  p.kind = PrimKind::Point;
  // A point has one corner, so it also supplies the flat colour.
  SetUp(p, sh, v, 1, a, xs, ys);
  p.x0 = a.sx;
  p.y0 = a.sy;
  Queue(p);
}

void Rasterizer::Draw(const RenderState& state, D3DPRIMITIVETYPE type, const D3DTLVERTEX* vertices,
                      DWORD vertexCount, const WORD* indices, DWORD indexCount) {
  const Shader* sh = ShaderFor(state);
  if (!sh || !vertices) return;
  const DWORD n = indices ? indexCount : vertexCount;
  auto at = [&](DWORD i) -> const D3DTLVERTEX* {
    const DWORD k = indices ? indices[i] : i;
    // An index beyond the vertices yields null, and the primitive that uses it is skipped while
    // the rest are drawn.
    return k < vertexCount ? &vertices[k] : nullptr;
  };
  auto tri = [&](DWORD i, DWORD j, DWORD k, DWORD flat) {
    const D3DTLVERTEX *a = at(i), *b = at(j), *c = at(k), *f = at(flat);
    if (a && b && c && f) Triangle(*sh, *a, *b, *c, *f);
  };
  auto line = [&](DWORD i, DWORD j) {
    const D3DTLVERTEX *a = at(i), *b = at(j);
    if (a && b) Line(*sh, *a, *b, *a);
  };
  switch (type) {
    case D3DPT_POINTLIST:
      for (DWORD i = 0; i < n; ++i)
        if (const D3DTLVERTEX* a = at(i)) Point(*sh, *a);
      break;
    case D3DPT_LINELIST:
      for (DWORD i = 0; i + 1 < n; i += 2) line(i, i + 1);
      break;
    case D3DPT_LINESTRIP:
      for (DWORD i = 0; i + 1 < n; ++i) line(i, i + 1);
      break;
    case D3DPT_TRIANGLELIST:
      // Testing i + 2 < n rather than subtracting from n avoids unsigned wrap-around for tiny
      // counts and ignores leftovers: five vertices make one triangle.
      for (DWORD i = 0; i + 2 < n; i += 3) tri(i, i + 1, i + 2, i);
      break;
    case D3DPT_TRIANGLESTRIP:
      // Every other triangle of a strip turns the other way round; keep them all one way.
      for (DWORD i = 0; i + 2 < n; ++i) (i & 1) ? tri(i + 1, i, i + 2, i) : tri(i, i + 1, i + 2, i);
      break;
    case D3DPT_TRIANGLEFAN:
      // The flat colour comes from the first outer corner, as the shared centre would give the
      // whole fan a single colour.
      for (DWORD i = 1; i + 1 < n; ++i) tri(0, i, i + 1, i);
      break;
    default:
      break;
  }
}

void Rasterizer::Flush() {
  if (!prims_.empty()) {
    // Bands of rows, a few per thread, taken by whichever thread is free: each row is drawn by
    // one thread, in the order of the queue.
    const std::vector<Prim>& prims = prims_;
    const int rows = color_.height;
    const int bands = workers_->Count() == 1 ? 1 : std::min(rows, workers_->Count() * kBandsPerThread);
    // Rounded up so that the bands cover all rows. 100 rows in 16 bands make 7 rows each; the
    // fifteenth band gets the last 2, and the sixteenth starts past the end and draws nothing.
    const int bandRows = (rows + bands - 1) / bands;
    workers_->Run(bands, [&](int band) {
      const int top = band * bandRows, bottom = std::min(rows, top + bandRows);
      for (const Prim& p : prims) Rasterize(p, top, bottom);
    });
  }
  prims_.clear();
  shaders_.clear();
}

}  // namespace raster
